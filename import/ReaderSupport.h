#pragma once
// Shared pieces of the statement readers.
#include "import/StatementReaders.h"
#include "import/StatementRecords.h"
#include "import/TextLines.h"
#include "platform/ui/Ui.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor::import::readers {

// Events are let through as often as ui::DoEvents lets them, its clock read every 256 lines
// rather than per line.
class Breath {
public:
    void operator()()
    {
        if ((++calls_ & 255) == 0)
            ui::DoEvents();
    }

private:
    unsigned calls_ = 0;
};

// Length of a line without its leading and trailing blanks.
inline int trimmedLength(std::string_view line)
{
    size_t from = 0, to = line.size();
    while (from < to && line[from] == ' ')
        ++from;
    while (to > from && line[to - 1] == ' ')
        --to;
    return int(to - from);
}

// 1-based column of the first byte that has no place in a text file of the issuer (control
// characters other than tab, and the bytes Windows-1252 leaves undefined); 0 when there is none.
inline int invalidByteColumn(std::string_view line)
{
    // Printable ASCII (0x20 to 0x7E) needs no closer look: eight bytes at a time.
    constexpr uint64_t ones = ~uint64_t(0) / 255, highs = ones * 0x80;
    size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, line.data() + i, 8);
        const uint64_t below = (w - ones * 0x20) & ~w & highs;          // a byte under 0x20
        const uint64_t above = ((w + ones * (127 - 0x7E)) | w) & highs; // a byte over 0x7E
        if (below | above)
            break;
    }
    for (; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F || cp1252::isUndefined(c))
            return int(i) + 1;
    }
    return 0;
}

// Whether a line has anything but blanks after column `last`.
inline bool hasDataAfter(std::string_view line, int last)
{
    for (size_t i = size_t(last); i < line.size(); ++i)
        if (line[i] != ' ')
            return true;
    return false;
}

template <int N> bool digitsOrBlank(const Fixed<N>& f)
{
    for (char c : f.b)
        if (c != ' ' && (c < '0' || c > '9'))
            return false;
    return true;
}

// Checks of one line; the first failing check leaves its text in `error`.
struct LineCheck {
    explicit LineCheck(const QString& name) : fileName(name) {}
    QString fileName;
    qint64 line = 0; // number of the line being checked, from 1
    QString error;

    bool fail(const QString& text)
    {
        error = QStringLiteral("Arquivo %1, linha %2: %3").arg(fileName).arg(line).arg(text);
        return false;
    }
    // A text line: no control or undefined bytes.
    bool text(std::string_view l)
    {
        const int col = invalidByteColumn(l);
        return col == 0 || fail(QStringLiteral("caractere inválido na coluna %1 (o arquivo não é um arquivo texto "
                                               "do emissor).")
                                    .arg(col));
    }
    // A data line reaches column `minimum` and holds nothing after column `maximum`.
    bool length(std::string_view l, int minimum, int maximum)
    {
        if (int(l.size()) < minimum)
            return fail(QStringLiteral("linha incompleta, com %1 caracteres (o layout pede ao menos %2).")
                            .arg(l.size())
                            .arg(minimum));
        if (maximum > 0 && hasDataAfter(l, maximum))
            return fail(QStringLiteral("linha maior que o layout, com dados após a coluna %1.").arg(maximum));
        return true;
    }
    template <int N> bool digits(const Fixed<N>& f, int start, const char* what)
    {
        if (digitsOrBlank(f))
            return true;
        const QString cols = N == 1 ? QStringLiteral("coluna %1").arg(start)
                                    : QStringLiteral("colunas %1 a %2").arg(start).arg(start + N - 1);
        return fail(QStringLiteral("%1 (%2) com caracteres não numéricos.").arg(QString::fromUtf8(what), cols));
    }
};

// A header line: trimmed length under 7; its columns 1-6 are the reference date.
inline constexpr int kHeaderBelow = 7;

// The fields of a data line of the transaction file (columns 38 to 158), with their checks.
inline constexpr int kTransactionMinimum = 38, kTransactionMaximum = 158;
inline bool fillTransactionFields(GaTransactionLine& r, std::string_view l, LineCheck& c)
{
    r.TRA_NumCartaoGasto.cut(l, 1);
    r.TRA_CodMoeda.cut(l, 16);
    r.TRA_DtTransa.cut(l, 17);
    r.TRA_SinalTransa.cut(l, 23);
    r.TRA_ValTransa.cut(l, 24);
    r.TRA_IndGasto.cut(l, 37);
    r.TRA_DescTransa.cut(l, 39);
    return c.digits(r.TRA_NumCartaoGasto, 1, "número do cartão") && c.digits(r.TRA_CodMoeda, 16, "moeda") &&
           c.digits(r.TRA_DtTransa, 17, "data da transação") && c.digits(r.TRA_ValTransa, 24, "valor da transação") &&
           c.digits(r.TRA_IndGasto, 37, "código da indústria");
}

// A whole line of the transaction file as its reader takes it: a header's date, or a text line
// with the fields of a data line. False on a fault, its text in `check`.
inline bool fillTransaction(GaTransactionLine& r, std::string_view l, LineCheck& c)
{
    if (!c.text(l))
        return false;
    if (trimmedLength(l) < kHeaderBelow) {
        r.DataReferencia.cut(l, 1);
        return true;
    }
    return c.length(l, kTransactionMinimum, kTransactionMaximum) && fillTransactionFields(r, l, c);
}

inline QString changedWhileRead(const QString& fileName)
{
    return QStringLiteral("O arquivo %1 foi alterado durante a leitura.").arg(fileName);
}

// One pass over the lines of a file. Returns the text of a failure to open or read it, also of
// an ignored one: the read's result is then incomplete.
inline QString walk(const QString& path, const textfile::AskFn& ask, const textfile::LineFn& onLine)
{
    std::optional<Failure> failure;
    qint64 lines = 0;
    const textfile::WalkEnd end = textfile::forEachLine(
        path,
        [&](std::string_view line) {
            ++lines;
            return onLine(line);
        },
        ask, &failure);
    if (failure)
        return FormatFailure(*failure, FailureLayout::TextNumber);
    // A line past the cap is no end of the file: the rest would be lost without a word.
    if (end == textfile::WalkEnd::LineTooLong) {
        LineCheck check(ExtraiNomeArquivo(path));
        check.line = lines + 1;
        check.fail(QStringLiteral("linha com mais de %1 caracteres (o arquivo não é um arquivo texto do emissor).")
                       .arg(textfile::kMaxLineBytes));
        return check.error;
    }
    return {};
}

// A table holds one element per line of its file: the lines a file may have keep its table within
// this much memory.
inline constexpr qint64 kTableBudgetBytes = qint64(512) << 20;
template <class Rec> constexpr qint64 maxLines()
{
    return kTableBudgetBytes / qint64(sizeof(Rec));
}

// The first pass over a file, before its table is sized: counts its lines in *count and refuses a
// file that is no text file of the issuer (a line past the cap, a byte such a file never holds)
// or that has more than `most` lines, before any table is filled. `onLine` sees each line that
// passed. Returns an error text as walk() does.
inline QString survey(const QString& path, const textfile::AskFn& ask, qint64 most, qint64* count,
                      const textfile::LineFn& onLine = {})
{
    LineCheck check(ExtraiNomeArquivo(path));
    bool tooMany = false;
    std::optional<Failure> failure;
    const textfile::WalkEnd end = textfile::forEachLine(
        path,
        [&](std::string_view line) {
            if (++check.line > most) {
                tooMany = true;
                return false;
            }
            return check.text(line) && (!onLine || onLine(line));
        },
        ask, &failure);
    *count = check.line;
    if (failure)
        return FormatFailure(*failure, FailureLayout::TextNumber);
    if (end == textfile::WalkEnd::LineTooLong) {
        ++check.line;
        check.fail(QStringLiteral("linha com mais de %1 caracteres (o arquivo não é um arquivo texto do emissor).")
                       .arg(textfile::kMaxLineBytes));
    } else if (tooMany) {
        return QStringLiteral("O arquivo %1 é grande demais para ser importado: tem mais de %2 linhas.")
            .arg(check.fileName)
            .arg(most);
    }
    return check.error;
}

// The second pass: line i fills table[i - 1], the table being sized by the first pass. Every
// line must be text; `fill(element, line, check)` cuts its fields and returns false on a fault.
// Returns an error text; the table is emptied on any failure.
template <class Table, class Fill>
QString fillTable(const QString& path, const textfile::AskFn& ask, Table& table, ImportProgress* progress, Fill fill)
{
    LineCheck check(ExtraiNomeArquivo(path));
    const qint64 expected = qint64(table.size());
    QString error = walk(path, ask, [&](std::string_view line) {
        if (progress)
            progress->step();
        if (check.line >= expected) {
            check.error = changedWhileRead(check.fileName);
            return false;
        }
        auto& r = table[size_t(check.line++)];
        return check.text(line) && fill(r, line, check);
    });
    if (error.isEmpty())
        error = check.error;
    if (error.isEmpty() && check.line != expected)
        error = changedWhileRead(check.fileName);
    if (!error.isEmpty())
        table.clear();
    return error;
}

// The Abort / Retry / Ignore question for a failure to open or read a file.
textfile::AskFn askUser(const QString& prefix);

} // namespace qor::import::readers
