/*
 * Builds a one-sheet .xlsx through libxlsxwriter under a temporary name and gives it its final
 * name only once it is complete. An open call makes a fresh Impl, the cell writers then feed the
 * library row by row in ascending order, and close() checks, syncs and renames the result. The
 * first error is kept in Impl: from then on the cell writers refuse to work and close() drops the
 * file. Named targets replace an existing file, while hand-over files take the first free name in
 * a folder that is swept at each opening.
 */
#include "platform/sheet/SheetWriter.h"

#include "platform/clock/Clock.h"
#include "platform/failure/Failure.h"
#include "platform/paths/TempFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVector>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qor::sheet {

// Hashes the same fields that the defaulted operator== of Style compares. A hash over a field that
// equality ignored would let equal styles land in different buckets, and ids would then register
// them twice.
size_t qHash(const Style& s, size_t seed) noexcept
{
    return qHashMulti(seed, s.fontName, s.fontSize, s.bold, s.fill, int(s.left), int(s.top), int(s.right),
                      int(s.bottom), int(s.hAlign), int(s.vAlign), s.wrap, s.numFormat);
}

namespace {

// Tag of the temporary files: with the writer's process id, so the sweep knows a dead run's leftover.
const QString kTempTag = QStringLiteral("planilha-");
// In seconds, since the sweep compares it with the age of a file's last change: 7 * 24 * 3600 =
// 604,800.
constexpr qint64 kKeepSeconds = 7 * 24 * 3600;
// A temporary file whose run is alive but older than this is a leftover all the same.
constexpr qint64 kTempKeepSeconds = 24 * 3600;

// Column letters have no zero digit, so 1 is taken off before each division by 26. Column 28 gives
// 27 % 26 = 1, "B", then 27 / 26 = 1, which gives "A": "AB". Column 26 gives "Z" and stops, as 25
// / 26 is 0.
QString cellName(qint32 row, int col)
{
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row);
}

QString systemError(int err)
{
    return SystemErrorText(err);
}

QString cannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("Não foi possível gravar a planilha \"%1\": %2").arg(QDir::toNativeSeparators(path), why);
}

// UTF-16 to UTF-8 into a buffer that is reused from cell to cell.
void toUtf8(const QString& s, std::string& out)
{
    out.clear();
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        // A high surrogate followed by a low one forms a single code point, and ++i consumes the
        // second unit. D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        // The branches write the lead byte and any middle bytes; the line after them adds the low
        // six bits for all of them. U+00E9 is written as C3 (0xC0 | 3) and then A9 (0x80 | 0x29).
        if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Serial day number of the 1900 date system, whose day 60 is the 29th of February 1900 that
// never was: dates from March 1900 on are days since 1899-12-30.
double serialOf(const QDate& d)
{
    // Counting from 1899-12-30 makes 1 March 1900 day 61. Earlier dates lose one day because the
    // false leap day has not passed yet: 1 January 1900 is 2 - 1 = 1, and 28 February 1900 is 60 -
    // 1 = 59.
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(d);
    return double(d < QDate(1900, 3, 1) ? days - 1 : days);
}

// Matches a leading dot, the tag, a process id and six letters or digits, and hands the process id
// back. begin() puts the tag and id into the name, so a change there has to be made here too, or
// the sweep stops recognising leftovers. An id too long for qint64 reads as 0, which
// processAlive() reports as not running.
bool isTempName(const QString& name, qint64* pid)
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.") + kTempTag +
                                       QStringLiteral("(\\d+)\\.[A-Za-z0-9]{6}$"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return false;
    *pid = m.captured(1).toLongLong();
    return true;
}

// Signal 0 delivers nothing and only tests whether the process exists. EPERM also means it exists,
// but belongs to another user. The range test comes first because kill() gives 0 and negative ids
// a meaning of their own (process groups), and a larger number would not fit pid_t.
bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

const QString kDiskFailure = QStringLiteral("falha de gravação no disco.");

// The library does not check its own writes of temporary files, so a full disk can leave a
// package whose parts are cut short. Every part is read back: each must pass its checksum and
// end with the closing tag of its root element.
bool packageComplete(const QByteArray& path)
{
    // ZIP_CHECKCONS makes libzip compare the archive's directory with its local headers when
    // opening, so a damaged structure is turned down before any part is read.
    int err = 0;
    zip_t* z = zip_open(path.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z)
        return false;
    bool ok = true;
    bool sawSheet = false;
    std::vector<char> buf(1 << 16);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        const char* name = zip_get_name(z, zip_uint64_t(i), 0);
        zip_file_t* f = name ? zip_fopen_index(z, zip_uint64_t(i), 0) : nullptr;
        if (!f) {
            ok = false;
            break;
        }
        // Only the start and the end of a part are kept, so a sheet of any length is checked in
        // little memory: the start gives the root element's name, the end must close it.
        std::string head, tail;
        zip_int64_t got;
        while ((got = zip_fread(f, buf.data(), buf.size())) > 0) {
            if (head.size() < 512)
                head.append(buf.data(), size_t(std::min<zip_int64_t>(got, 512)));
            // The end may be split over two reads, so the new bytes are joined to the old tail
            // before it is cut back to its last 256 bytes.
            tail.append(buf.data(), size_t(got));
            if (tail.size() > 256)
                tail.erase(0, tail.size() - 256);
        }
        // zip_fread returns 0 at the end of a part and a negative number on failure, including a
        // checksum mismatch, so anything but 0 here fails the package.
        ok = got == 0 && zip_fclose(f) == 0;
        if (!ok)
            break;
        const std::string_view nm(name);
        if (nm.size() < 4 || (nm.substr(nm.size() - 4) != ".xml" && nm.substr(nm.size() - 5) != ".rels"))
            continue;
        // A package that reads well but has no first sheet must still fail, so the sheet's
        // presence is remembered for the final result.
        sawSheet = sawSheet || nm == "xl/worksheets/sheet1.xml";
        // The root element is the first tag that is not a declaration or a comment.
        size_t at = 0;
        while ((at = head.find('<', at)) != std::string::npos && at + 1 < head.size() &&
               (head[at + 1] == '?' || head[at + 1] == '!'))
            ++at;
        // No opening tag in the bytes kept means an empty or truncated part, which is how a lost
        // write can look.
        if (at == std::string::npos) {
            ok = false;
            break;
        }
        // The name runs from after "<" to the first space, slash, ">" or line break. From
        // "<worksheet xmlns=" it takes "worksheet", so the part has to end with "</worksheet>",
        // trailing white space aside.
        const size_t end = head.find_first_of(" />\r\n\t", at + 1);
        const std::string closing = "</" + head.substr(at + 1, end - at - 1) + ">";
        while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())))
            tail.pop_back();
        ok = tail.size() >= closing.size() && tail.compare(tail.size() - closing.size(), closing.size(), closing) == 0;
    }
    zip_discard(z);
    return ok && sawSheet;
}

// Handed-over workbooks older than a week and temporary files of runs that died.
void sweepHandOverFolder(const QString& dir)
{
    // Follows the names that handOverName() builds, with or without the number at the end. The two
    // must change together, or old workbooks stay in the folder for good. Files matching neither
    // this nor the temporary pattern are left alone.
    static const QRegularExpression ours(QStringLiteral("^.+-\\d{8}-\\d{6}(-\\d+)?\\.xlsx$"));
    const QDateTime now = Clock::now();
    // Hidden entries have to be asked for, because the temporary names begin with a dot.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink() || !fi.isFile())
            continue;
        const qint64 age = fi.lastModified().secsTo(now);
        qint64 pid = 0;
        bool remove = false;
        // Files of this very process are spared whatever processAlive() says, since another Writer
        // here may still be filling one; only the one-day age limit removes them. A file dated in
        // the future has a negative age and is not removed for its age.
        if (isTempName(fi.fileName(), &pid))
            remove = (pid != qint64(::getpid()) && !processAlive(pid)) || age > kTempKeepSeconds;
        else if (ours.match(fi.fileName()).hasMatch())
            remove = age > kKeepSeconds;
        if (remove)
            QFile::remove(fi.filePath());
    }
}

// The folder exists, is a folder and, when `ownerOnly`, is reachable by its owner alone.
QString prepareFolder(const QString& dir, bool ownerOnly, bool tighten)
{
    const QFileInfo fi(dir);
    if (fi.exists() && !fi.isDir())
        return QStringLiteral("A pasta de planilhas \"%1\" não pode ser criada: existe um arquivo com esse nome.")
            .arg(QDir::toNativeSeparators(dir));
    // A folder made here is always tightened, even when the caller passed tighten as false: mkpath
    // leaves the mode to the umask, and there is no earlier mode of the user's to respect.
    if (!fi.exists()) {
        if (!QDir().mkpath(dir))
            return QStringLiteral("A pasta de planilhas \"%1\" não pode ser criada.")
                .arg(QDir::toNativeSeparators(dir));
        tighten = true;
    }
    if (ownerOnly && tighten && ::chmod(QFile::encodeName(dir).constData(), 0700) != 0)
        return QStringLiteral("A pasta de planilhas \"%1\" não pode ser protegida: %2")
            .arg(QDir::toNativeSeparators(dir), systemError(errno));
    return {};
}

} // namespace

QString handOverFolder()
{
    const QString env = qEnvironmentVariable("QOR_SHEET_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                           QStringLiteral("/planilhas"));
}

// n = 0 adds nothing, so the first file of a second has the plain name and the next ones end in
// "-1", "-2" and so on.
QString handOverName(const QString& stem, const QDateTime& when, int n)
{
    QString name = stem + '-' + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (n > 0)
        name += '-' + QString::number(n);
    return name + QStringLiteral(".xlsx");
}

// The state of one workbook, replaced as a whole by each open call, so no error, path or style id
// carries over. formats, dateVariant and styles are parallel lists indexed by StyleId, with entry
// 0 standing for the default format; a style must be added to all three at once.
struct Writer::Impl {
    // Null before opening and after close() or discard(); the other methods use it to tell whether
    // a workbook is open. The library's sheet and formats belong to it and die with it.
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    paths::TempFile tempFile; // made by us; the library writes it by its name
    QString temp;             // the file being written
    QString target;           // explicit target, or empty for the hand-over folder
    QString folder;           // folder of the temporary file and of the result
    QString stem;             // hand-over name parts
    QDateTime started;
    QString finalPath;
    // The first failure of this workbook. While it is set, no cell is written.
    QString error;
    qint32 row = 0; // the current row; earlier rows are on their way to disk
    std::vector<lxw_format*> formats{nullptr};
    // For each style, the id of its twin with kDateFormat, or -1 until a date first needs one.
    std::vector<int> dateVariant{-1};
    QVector<Style> styles{Style()};
    QHash<Style, StyleId> ids{{Style(), 0}};
    // Column ranges merged so far, by row, kept to detect overlaps. The entries of the current row
    // are dropped when the writer moves on, as merge() accepts no earlier row.
    QMultiHash<qint32, QPair<int, int>> merges;
    // Conversion buffer shared by the text and formula writers; its content lasts only until the
    // next conversion.
    std::string utf8;

    // Keeps only the first reason, since later errors tend to follow from it, and returns false so
    // that callers can return its result directly.
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    bool failLxw(lxw_error e, qint32 r, int c)
    {
        return fail(QStringLiteral("Erro ao gravar a célula %1 da planilha: %2")
                        .arg(cellName(r, c), QString::fromUtf8(lxw_strerror(e))));
    }

    // Checks a cell address and moves the current row.
    bool at(qint32 r, int c)
    {
        if (!error.isEmpty())
            return false;
        if (!workbook)
            return fail(QStringLiteral("A planilha não está aberta."));
        // Tested before the general range check so that an oversized report gets the message about
        // the row limit instead of the one about an invalid cell.
        if (r > kMaxRows)
            return fail(kRowLimitMessage);
        if (r < 1 || c < 1 || c > kMaxColumns)
            return fail(QStringLiteral("Célula fora dos limites de uma planilha: linha %1, coluna %2.").arg(r).arg(c));
        // In constant-memory mode the library keeps just the current row, so an earlier one can no
        // longer be changed. Equal rows are fine, and columns may come in any order.
        if (r < row)
            return fail(QStringLiteral("A linha %1 da planilha foi escrita depois da linha %2.").arg(r).arg(row));
        if (r > row) {
            merges.remove(row);
            row = r;
            // Rows go to a temporary file as the sheet moves on; its write failures show here.
            if (sheet->optimize_tmpfile && std::ferror(sheet->optimize_tmpfile))
                return fail(cannotWrite(target.isEmpty() ? folder : target, kDiskFailure));
        }
        return true;
    }

    // Id 0 gives null, which the library takes as its default format.
    lxw_format* format(StyleId id) const { return id > 0 && size_t(id) < formats.size() ? formats[id] : nullptr; }

    bool validStyle(StyleId id)
    {
        if (id >= 0 && size_t(id) < formats.size())
            return true;
        return fail(QStringLiteral("Estilo de célula desconhecido (%1).").arg(id));
    }

    // Shared by both open calls, which set target, folder and stem beforehand. Returns the error
    // text, and the caller stores it in error. The temporary file lies in the folder of the result
    // so that the final rename stays within one file system.
    QString begin(const QString& tempDir, const QString& sheetName)
    {
        // Hidden, owner-only and made exclusively beside the result: a link planted at the name is
        // never followed.
        tempFile = paths::TempFile(target.isEmpty() ? tempDir + '/' + stem + QStringLiteral(".xlsx") : target,
                                   kTempTag + QString::number(::getpid()));
        // The descriptor is closed because the library opens the file again by its name.
        if (!tempFile.isOpen() || !tempFile.closeFd())
            return cannotWrite(target.isEmpty() ? tempDir : target, systemError(tempFile.error()));
        temp = tempFile.path();
        const QByteArray tmpl = QFile::encodeName(temp);

        const QByteArray dir = QFile::encodeName(tempDir);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(dir.constData());
        workbook = workbook_new_opt(tmpl.constData(), &options);
        if (!workbook) {
            tempFile.discard();
            return cannotWrite(temp, QStringLiteral("memória insuficiente."));
        }
        std::string name;
        toUtf8(sheetName, name);
        if (workbook_validate_sheet_name(workbook, name.c_str()) != LXW_NO_ERROR ||
            !(sheet = workbook_add_worksheet(workbook, name.c_str()))) {
            discard();
            return QStringLiteral("Nome de planilha inválido: \"%1\".").arg(sheetName);
        }
        return {};
    }

    // Can be called repeatedly and at any stage. error is left as it is, so the reason can still
    // be read afterwards.
    void discard()
    {
        if (workbook) {
            // Frees without writing the package (which closing would do, a million rows or not).
            lxw_workbook_free(workbook);
            workbook = nullptr;
            sheet = nullptr;
        }
        tempFile.discard();
        temp.clear();
    }
};

Writer::Writer() : d(std::make_unique<Impl>()) {}

Writer::~Writer()
{
    if (d->workbook)
        d->discard();
}

// Whatever an earlier open left unfinished is dropped first, and its style ids must not be used
// again. The target is checked now because a folder of that name would otherwise fail only at the
// rename, after the whole report was written. Unlike the hand-over folder, a missing folder is not
// created.
QString Writer::open(const QString& path, const QString& sheetName)
{
    discard();
    d = std::make_unique<Impl>();
    const QFileInfo fi(path);
    if (path.isEmpty() || fi.fileName().isEmpty())
        return d->error = QStringLiteral("Nome de arquivo de planilha vazio.");
    if (fi.isDir())
        return d->error = cannotWrite(path, QStringLiteral("existe uma pasta com esse nome."));
    d->target = fi.absoluteFilePath();
    d->folder = fi.absolutePath();
    const QFileInfo folder(d->folder);
    if (!folder.isDir())
        return d->error = cannotWrite(path, QStringLiteral("a pasta não existe."));
    return d->error = d->begin(d->folder, sheetName);
}

// target stays empty, and that is how begin() and close() recognise a hand-over. The time is taken
// once here, so the name tells when the report began, not when it ended.
QString Writer::openHandOver(const QString& stem, const QString& sheetName)
{
    discard();
    d = std::make_unique<Impl>();
    d->folder = handOverFolder();
    // Only the default folder is ours to tighten; a folder named by QOR_SHEET_DIR keeps its mode.
    const bool ours = qEnvironmentVariableIsEmpty("QOR_SHEET_DIR");
    if (QString e = prepareFolder(d->folder, true, ours); !e.isEmpty())
        return d->error = e;
    sweepHandOverFolder(d->folder);
    d->stem = stem;
    d->started = Clock::now();
    return d->error = d->begin(d->folder, sheetName);
}

// Looks the style up before anything else, so the default style gives 0 even with no workbook
// open. Any other style asked for then also gives 0 and is not registered; it has to be requested
// again after opening.
StyleId Writer::style(const Style& s)
{
    if (const auto it = d->ids.constFind(s); it != d->ids.constEnd())
        return *it;
    if (!d->workbook)
        return 0;
    lxw_format* f = workbook_add_format(d->workbook);
    std::string buf;
    if (!s.fontName.isEmpty()) {
        toUtf8(s.fontName, buf);
        format_set_font_name(f, buf.c_str());
    }
    if (s.fontSize > 0)
        format_set_font_size(f, s.fontSize);
    if (s.bold)
        format_set_bold(f);
    // kNoFill is -1 and would pass the mask below as 0xFFFFFF, white, so it must be excluded
    // first.
    if (s.fill != kNoFill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(s.fill & 0xFFFFFF));
    }
    auto border = [](Line l) -> uint8_t {
        switch (l) {
        case Line::Thin:
            return LXW_BORDER_THIN;
        case Line::Medium:
            return LXW_BORDER_MEDIUM;
        case Line::Thick:
            return LXW_BORDER_THICK;
        case Line::None:
            break;
        }
        return LXW_BORDER_NONE;
    };
    if (s.left != Line::None)
        format_set_left(f, border(s.left));
    if (s.top != Line::None)
        format_set_top(f, border(s.top));
    if (s.right != Line::None)
        format_set_right(f, border(s.right));
    if (s.bottom != Line::None)
        format_set_bottom(f, border(s.bottom));
    switch (s.hAlign) {
    case HAlign::Left:
        format_set_align(f, LXW_ALIGN_LEFT);
        break;
    case HAlign::Center:
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
    case HAlign::Right:
        format_set_align(f, LXW_ALIGN_RIGHT);
        break;
    case HAlign::General:
        break;
    }
    if (s.vAlign == VAlign::Top)
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    else if (s.vAlign == VAlign::Center)
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.wrap)
        format_set_text_wrap(f);
    if (!s.numFormat.isEmpty()) {
        // Formats the spreadsheet programs know by number are stored by number, as they store them.
        static const QHash<QString, int> builtIn{{"0", 1},  {"0.00", 2},   {"#,##0", 3}, {"#,##0.00", 4},
                                                 {"0%", 9}, {"0.00%", 10}, {"@", 49}};
        // value() gives 0 for a format not in the table, which sends it to the branch that stores
        // the format's text.
        if (const int id = builtIn.value(s.numFormat); id > 0) {
            format_set_num_format_index(f, uint8_t(id));
        } else {
            toUtf8(s.numFormat, buf);
            format_set_num_format(f, buf.c_str());
        }
    }
    // The new id is the list's length before the push: with the default and two styles registered,
    // the next one gets 3.
    const StyleId id = StyleId(d->formats.size());
    d->formats.push_back(f);
    d->dateVariant.push_back(-1);
    d->styles.push_back(s);
    d->ids.insert(s, id);
    return id;
}

bool Writer::text(qint32 row, int col, const QString& value, StyleId style)
{
    if (!d->at(row, col) || !d->validStyle(style))
        return false;
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    if (value.size() > kMaxTextLength)
        return d->fail(QStringLiteral("O texto da célula %1 excede o limite de 32.767 caracteres de uma célula.")
                           .arg(cellName(row, col)));
    // The library writes control characters as "_xHHHH_"; a text holding that pattern itself keeps
    // it by escaping its underscore, as readers expect.
    if (value.contains(u"_x")) {
        // "_x0041_" goes out as "_x005F_x0041_": a reader turns "_x005F_" back into the underscore
        // and leaves the rest as text, instead of reading the whole as "A".
        static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        toUtf8(QString(value).replace(escape, QStringLiteral("_x005F_\\1")), d->utf8);
    } else {
        toUtf8(value, d->utf8);
    }
    const lxw_error e =
        worksheet_write_string(d->sheet, row - 1, lxw_col_t(col - 1), d->utf8.c_str(), d->format(style));
    return e == LXW_NO_ERROR || d->failLxw(e, row, col);
}

bool Writer::number(qint32 row, int col, double value, StyleId style)
{
    if (!d->at(row, col) || !d->validStyle(style))
        return false;
    // A cell has no way to hold infinity or NaN, so such a value fails the workbook before it
    // reaches the file.
    if (!std::isfinite(value))
        return d->fail(QStringLiteral("Valor numérico inválido na célula %1.").arg(cellName(row, col)));
    const lxw_error e = worksheet_write_number(d->sheet, row - 1, lxw_col_t(col - 1), value, d->format(style));
    return e == LXW_NO_ERROR || d->failLxw(e, row, col);
}

// Stores the date as a serial number; only the number format makes it show as a date, so a style
// without one is swapped for its date twin.
bool Writer::date(qint32 row, int col, const QDate& value, StyleId style)
{
    if (!d->at(row, col) || !d->validStyle(style))
        return false;
    if (!value.isValid() || value < QDate(1900, 1, 1) || value > QDate(9999, 12, 31))
        return d->fail(QStringLiteral("Data fora do intervalo de uma planilha na célula %1.").arg(cellName(row, col)));
    StyleId used = style;
    if (d->styles[style].numFormat.isEmpty()) {
        if (d->dateVariant[style] < 0) {
            // Works on a copy, and stores the id only after the call, because style() may grow the
            // lists and move their elements. If style 3 has no number format and five formats
            // exist, its first date registers style 5 and dateVariant[3] becomes 5; later dates in
            // style 3 reuse it.
            Style s = d->styles[style];
            s.numFormat = kDateFormat;
            const StyleId v = this->style(s);
            d->dateVariant[style] = v;
        }
        used = d->dateVariant[style];
    }
    const lxw_error e = worksheet_write_number(d->sheet, row - 1, lxw_col_t(col - 1), serialOf(value), d->format(used));
    return e == LXW_NO_ERROR || d->failLxw(e, row, col);
}

bool Writer::formula(qint32 row, int col, const QString& formula, double result, StyleId style)
{
    if (!d->at(row, col) || !d->validStyle(style))
        return false;
    // At least two characters are required, as "=" alone calculates nothing. The result must be
    // finite because it is stored beside the formula.
    if (formula.size() < 2 || !std::isfinite(result) || formula.size() > 8192)
        return d->fail(QStringLiteral("Fórmula inválida na célula %1.").arg(cellName(row, col)));
    toUtf8(formula, d->utf8);
    const lxw_error e =
        worksheet_write_formula_num(d->sheet, row - 1, lxw_col_t(col - 1), d->utf8.c_str(), d->format(style), result);
    return e == LXW_NO_ERROR || d->failLxw(e, row, col);
}

bool Writer::blank(qint32 row, int col, StyleId style)
{
    if (!d->at(row, col) || !d->validStyle(style))
        return false;
    // Comes after at(), so even a blank that writes nothing advances the current row and is held
    // to the row order.
    if (style == 0)
        return true;
    const lxw_error e = worksheet_write_blank(d->sheet, row - 1, lxw_col_t(col - 1), d->format(style));
    return e == LXW_NO_ERROR || d->failLxw(e, row, col);
}

bool Writer::merge(qint32 row, int firstCol, int lastCol)
{
    if (!d->error.isEmpty())
        return false;
    if (!d->workbook)
        return d->fail(QStringLiteral("A planilha não está aberta."));
    if (row > kMaxRows)
        return d->fail(kRowLimitMessage);
    // The row may lie ahead of the current one, and merging does not advance it. A range needs at
    // least two columns, so lastCol equal to firstCol is refused.
    if (row < d->row || row < 1 || firstCol < 1 || lastCol <= firstCol || lastCol > kMaxColumns)
        return d->fail(
            QStringLiteral("Mesclagem inválida: linha %1, colunas %2 a %3.").arg(row).arg(firstCol).arg(lastCol));
    // Two ranges overlap when each begins no later than the other ends: 2 to 5 and 5 to 7 share
    // column 5 and are refused, 2 to 4 and 5 to 7 are not.
    const auto taken = d->merges.values(row);
    for (const auto& m : taken)
        if (firstCol <= m.second && m.first <= lastCol)
            return d->fail(QStringLiteral("Mesclagens sobrepostas na linha %1.").arg(row));
    // An empty text without a format records the range and writes no cell: the caller's cells
    // keep their own values and formats.
    const lxw_error e =
        worksheet_merge_range(d->sheet, row - 1, lxw_col_t(firstCol - 1), row - 1, lxw_col_t(lastCol - 1), "", nullptr);
    if (e != LXW_NO_ERROR)
        return d->failLxw(e, row, firstCol);
    d->merges.insert(row, {firstCol, lastCol});
    return true;
}

bool Writer::columnWidth(int firstCol, int lastCol, double width)
{
    if (!d->error.isEmpty())
        return false;
    if (!d->workbook)
        return d->fail(QStringLiteral("A planilha não está aberta."));
    // The width test is written as a negated range so that NaN, for which every comparison is
    // false, is refused as well.
    if (firstCol < 1 || lastCol < firstCol || lastCol > kMaxColumns || !(width >= 0 && width <= 255))
        return d->fail(QStringLiteral("Largura de coluna inválida: colunas %1 a %2, largura %3.")
                           .arg(firstCol)
                           .arg(lastCol)
                           .arg(width));
    const lxw_error e = worksheet_set_column(d->sheet, lxw_col_t(firstCol - 1), lxw_col_t(lastCol - 1), width, nullptr);
    // A width has no row, so the message names the column's cell in row 1.
    return e == LXW_NO_ERROR || d->failLxw(e, 1, firstCol);
}

// Without an open sheet this does nothing and records no error.
void Writer::showGridLines(bool on)
{
    if (d->sheet)
        worksheet_gridlines(d->sheet, on ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
}

bool Writer::failed() const
{
    return !d->error.isEmpty();
}

QString Writer::error() const
{
    return d->error;
}

// Empty until close() succeeds; the next open call clears it again.
QString Writer::path() const
{
    return d->finalPath;
}

void Writer::discard()
{
    d->discard();
}

// Each step has to succeed before the next: flush the rows, build the package, read it back, sync
// it, rename it. A failure along the way discards the temporary file and leaves the reason in
// error.
QString Writer::close()
{
    // Reached when nothing was opened, when opening failed, or on a second close(). After a
    // successful close the finished file stays in place.
    if (!d->workbook) {
        d->discard();
        return d->error.isEmpty() ? QStringLiteral("A planilha não está aberta.") : d->error;
    }
    if (!d->error.isEmpty()) {
        d->discard();
        return d->error;
    }
    const QByteArray temp = QFile::encodeName(d->temp);
    const QString shown = d->target.isEmpty() ? d->folder : d->target;
    // Flushing forces buffered rows out now, so that a full disk shows before the package is built
    // from them.
    if (FILE* rows = d->sheet->optimize_tmpfile; rows && (std::fflush(rows) != 0 || std::ferror(rows))) {
        d->discard();
        return d->error = cannotWrite(shown, kDiskFailure);
    }
    // Cleared so that a non-zero value after the call stems from closing and not from something
    // earlier.
    errno = 0;
    const lxw_error e = workbook_close(d->workbook);
    // workbook_close frees the workbook even when it fails, so the pointers are cleared before
    // discard() could free it again.
    d->workbook = nullptr;
    d->sheet = nullptr;
    if (e != LXW_NO_ERROR) {
        const int err = errno;
        // The system's reason when there is one; the library's own words are English.
        const QString why = err ? systemError(err) : QString::fromUtf8(lxw_strerror(e));
        d->discard();
        return d->error = cannotWrite(shown, why);
    }
    if (!packageComplete(temp)) {
        d->discard();
        return d->error = cannotWrite(shown, kDiskFailure);
    }
    // On disk before it gets its name; the folder entry follows the rename below.
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved at once, as the calls that follow may change errno.
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        d->discard();
        return d->error = cannotWrite(shown, systemError(err));
    }
    // With a umask of 022 the mode becomes 0666 & ~022 = 0644.
    if (!d->target.isEmpty()) {
        // A file the user names gets the usual mode; handed-over ones stay owner-only.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    ::close(fd);

    if (!d->target.isEmpty()) {
        // rename() replaces an existing target in one step, so other programs see either the old
        // file or the complete new one.
        if (::rename(temp.constData(), QFile::encodeName(d->target).constData()) != 0) {
            const int err = errno;
            d->discard();
            return d->error = cannotWrite(d->target, systemError(err));
        }
        d->finalPath = d->target;
    } else {
        // The name is claimed by the rename itself, which refuses to replace a file, so two runs
        // in the same second cannot overwrite each other: the second gets EEXIST and tries "-1".
        // Any other error, or a clash at 9999, ends the attempts.
        for (int n = 0;; ++n) {
            const QString candidate = d->folder + '/' + handOverName(d->stem, d->started, n);
            const int err = paths::renameNoReplace(QFile::decodeName(temp), candidate);
            if (err == 0) {
                d->finalPath = candidate;
                break;
            }
            if (err != EEXIST || n >= 9999) {
                d->discard();
                return d->error = cannotWrite(candidate, systemError(err));
            }
        }
    }
    d->tempFile.keep(); // renamed already
    d->temp.clear();
    // Syncing the folder makes the new name itself durable. Its result does not affect close(),
    // since the finished file already has its name.
    if (const int dfd = ::open(QFile::encodeName(d->folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace qor::sheet
