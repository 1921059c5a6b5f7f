/*
 * Turns a spreadsheet file into sheets that can be looked up by cell address, and converts between
 * serial day numbers and dates. Workbook::open picks a reader from the file's leading bytes and
 * keeps it in source_; readSheet then lets that reader fill a Sheet and calls finish before
 * handing it over. Cells are held as a list of packed row-and-column keys, which has to be in
 * ascending order before cell can search it. Workbook methods report failure as a message text,
 * and an empty string means success.
 */
#include "platform/sheet/SheetReader.h"

#include "platform/failure/Failure.h"
#include "platform/sheet/SheetReadSupport.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace qor::sheet {

namespace {
// Day zero for serials from 61 on: 61 days later is 1 March 1900. Earlier serials need one day
// more.
const QDate kEpoch(1899, 12, 30);
} // namespace

QDate dateOfSerial(double serial)
{
    // Serial 2958465 is 31 December 9999, the last day accepted. Values below 1 are times without
    // a day and give an invalid date.
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466)
        return {};
    const qint64 day = qint64(std::floor(serial));
    if (day == 60)
        return {}; // the 29th of February 1900 that the 1900 system counts and the calendar lacks
    // Serial 1 becomes 1 January 1900 (two days after kEpoch) and 59 becomes 28 February; 61 needs
    // no extra day because the skipped 60 has used it up.
    return day < 60 ? kEpoch.addDays(day + 1) : kEpoch.addDays(day);
}

QDate Cell::date() const
{
    return type == CellType::Date ? dateOfSerial(number) : QDate();
}

QDateTime Cell::dateTime() const
{
    const QDate d = date();
    if (!d.isValid())
        return {};
    // Rounding absorbs the binary error of the fraction: 0.5 gives 43200000 ms. A fraction just
    // under 1 may round to a full 86400000, which addMSecs carries into the next day.
    const qint64 ms = std::llround((number - std::floor(number)) * 86400000.0);
    return QDateTime(d, QTime(0, 0)).addMSecs(ms);
}

namespace detail {

// Known format numbers decide first, without looking at the code; other numbers are judged by the
// letters in the code.
DateKind dateKind(int id, const QString& code)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Day;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DayAndTime;
    // Codes of the first section outside quotes, escapes and [colour] or [$-locale] brackets;
    // "[h]", "[mm]" and "[ss]" are elapsed time.
    const QString section = code.section(';', 0, 0);
    // An "m" is kept apart because it may mean month or minute, which is known only after the
    // whole section is scanned.
    bool quoted = false, day = false, time = false, month = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is literal, or a padding character
        } else if (c == '[') {
            const qsizetype end = section.indexOf(']', i);
            const QString inside = section.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's'))
                time = true;
            if (end < 0)
                break;
            i = end;
        } else {
            switch (c.toLower().unicode()) {
            case 'd':
            case 'y':
                day = true;
                break;
            case 'm':
                month = true;
                break;
            case 'h':
            case 's':
                time = true;
                break;
            default:
                break;
            }
        }
    }
    // Beside an hour or second, "m" counts as minutes, so "hh:mm" is Time while "mmm" alone is
    // Day. "dd/mm hh:mm" has both a day and a time and gives DayAndTime.
    if (time)
        return day ? DateKind::DayAndTime : DateKind::Time;
    return day || month ? DateKind::Day : DateKind::None;
}

// Inverse of dateOfSerial: 1 January 1900 is two days after kEpoch and gives 1, while 1 March
// gives 61. An invalid time counts as midnight; 18:00 adds 0.75.
double serialOf(const QDate& d, const QTime& t)
{
    const qint64 days = kEpoch.daysTo(d);
    const double day = double(d < QDate(1900, 3, 1) ? days - 1 : days);
    return day + (t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
}
} // namespace detail

// Binary search by key, so the cells must be in order: call finish first if they were added out of
// order. An absent or out-of-range address yields a shared empty cell, never a null.
const Cell& Sheet::cell(qint32 row, int col) const
{
    static const Cell empty;
    // The column has 16 bits in the key; a larger one would run into the row bits.
    if (row < 1 || col < 1 || col > 0xFFFF)
        return empty;
    const quint64 k = key(row, col);
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), k,
                                     [](const std::pair<quint64, Cell>& p, quint64 v) { return p.first < v; });
    return it != cells_.end() && it->first == k ? it->second : empty;
}

void Sheet::add(qint32 row, int col, Cell c)
{
    const quint64 k = key(row, col);
    // Equal keys also clear the flag, since finish removes duplicates only when it sorts.
    if (!cells_.empty() && cells_.back().first >= k)
        sorted_ = false;
    cells_.emplace_back(k, std::move(c));
    rows_ = std::max(rows_, row);
    cols_ = std::max(cols_, col);
}

// Records the flaw beside the cell list, so reading can go on and only a caller asking for that
// range gets the message.
void Sheet::markUnreadable(const QString& file, qint32 row, int col, Flaw flaw)
{
    file_ = file;
    unreadable_.emplace_back(key(row, col), flaw);
}

// Message for the first flawed cell within the inclusive range, or empty if there is none. After
// finish the order is by row, then column, so B2 is reported before A3.
QString Sheet::unreadable(qint32 firstRow, int firstCol, qint32 lastRow, int lastCol) const
{
    for (const auto& [k, flaw] : unreadable_) {
        const qint32 row = qint32(k >> 16);
        const int col = int(k & 0xFFFF);
        if (row < firstRow || row > lastRow || col < firstCol || col > lastCol)
            continue;
        if (flaw == Flaw::TextCut)
            return detail::textCut(file_, name, row, col);
        // The error code shown is the text stored in the cell itself, so the reader has to add
        // that cell as well as mark it.
        return detail::errorValue(file_, name, row, col, cell(row, col).text);
    }
    return {};
}

// Must run after the last add and before lookups; readSheet does this for every sheet it returns.
void Sheet::finish()
{
    std::stable_sort(unreadable_.begin(), unreadable_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!sorted_) {
        // A repeated address keeps the cell written last, as a spreadsheet program would.
        std::stable_sort(cells_.begin(), cells_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<quint64, Cell>> unique;
        unique.reserve(cells_.size());
        for (auto& c : cells_) {
            // Equal keys are now neighbours, and the stable sort kept them in the order written,
            // so overwriting the previous one leaves the latest.
            if (!unique.empty() && unique.back().first == c.first)
                unique.back() = std::move(c);
            else
                unique.push_back(std::move(c));
        }
        cells_.swap(unique);
        sorted_ = true;
    }
    cells_.shrink_to_fit();
}

// Constructor and destructor are defined here because Workbook::Source is complete here, which
// deleting source_ requires.
Workbook::Workbook() = default;
Workbook::~Workbook() = default;

void Workbook::close()
{
    source_.reset();
}

QString Workbook::open(const QString& path, const ReadLimits& limits)
{
    // Closing first means that a failed open leaves no workbook open, not the previous one.
    close();
    const QFileInfo fi(path);
    if (!fi.exists())
        return QStringLiteral("O arquivo \"%1\" não existe.").arg(detail::shown(path));
    if (!fi.isFile())
        return QStringLiteral("\"%1\" não é um arquivo.").arg(detail::shown(path));
    if (fi.size() > limits.fileBytes)
        return QStringLiteral("O arquivo \"%1\" excede o limite de %2 de uma planilha.")
            .arg(detail::shown(path), detail::megabytes(limits.fileBytes));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo \"%1\" não pode ser aberto: %2").arg(detail::shown(path), FileErrorText(f));
    // The content decides the format, not the extension: an .xlsx file renamed to .xls still goes
    // to openXlsx. A file too short to match either signature is rejected below.
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray cfb("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QString error;
    if (head == cfb)
        source_ = detail::openXls(path, limits, &error);
    else if (head.startsWith("PK\x03\x04"))
        source_ = detail::openXlsx(path, limits, &error);
    else
        return QStringLiteral("O arquivo \"%1\" não é uma planilha do Excel (.xls ou .xlsx).").arg(detail::shown(path));
    // A non-empty error outweighs any source returned with it. A reader that reports no error must
    // return a source, as the next check dereferences it.
    if (!error.isEmpty()) {
        source_.reset();
        return error;
    }
    if (source_->names.isEmpty()) {
        source_.reset();
        return QStringLiteral("O arquivo \"%1\" não tem nenhuma planilha.").arg(detail::shown(path));
    }
    return {};
}

int Workbook::sheetCount() const
{
    return source_ ? int(source_->names.size()) : 0;
}

QString Workbook::sheetName(int index) const
{
    return source_ && index >= 1 && index <= source_->names.size() ? source_->names[index - 1] : QString();
}

// Sheet numbers start at 1, here and in the reader's own read. The target is cleared at the start
// and again on failure, so old or half-read cells never remain in it.
QString Workbook::readSheet(int index, Sheet* sheet)
{
    *sheet = Sheet();
    if (!source_)
        return QStringLiteral("A pasta de trabalho não está aberta.");
    if (index < 1 || index > source_->names.size())
        return QStringLiteral("A pasta de trabalho não tem a planilha %1 (tem %2).")
            .arg(index)
            .arg(source_->names.size());
    sheet->name = source_->names[index - 1];
    QString e = source_->read(index, sheet);
    if (!e.isEmpty()) {
        *sheet = Sheet();
        return e;
    }
    // Puts cells and flaws in the order that cell and unreadable rely on.
    sheet->finish();
    return {};
}

} // namespace qor::sheet
