// The export assistant's files: a statement of N transactions on N/100 cards (and as many card
// register rows). Each delimited layout (text variant) and the per-card statements are written
// through the code the assistant calls and, alternately, by a baseline of the same work through
// the C API and stdio alone: the same query stepped on a connection of its own, its own
// formatting, the same bytes written (the files are compared), each file synced once, renamed,
// the folder synced once. Prints per pair both times, their ratio, the median ratio and the peak
// memory of each.
//
//   bench_export_assistant [transactions=1000000] [pairs=3] [exports=all: a list such as holders,per-card]
//   QOR_BENCH_ONLY=<summary|statement|detailed|holders|per-card>[,base]: that export alone (for a profiler)
#include "bench/BenchSupport.h"
#include "bench/PlainQuery.h"
#include "bench/ReportGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/ReportQueries.h"
#include "export/CardStatements.h"
#include "export/DelimitedExport.h"
#include "reports/Queries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace qor;
using namespace qor::exporting;

namespace {

// Peak resident memory since the last resetPeak() (Linux: VmHWM, reset through clear_refs).
long peakMb()
{
    // Falls through to getrusage when the file can't be opened or has no VmHWM line. The line
    // reads like "VmHWM:   204800 kB": past the six-character label, trimmed and split at the
    // space, it gives 204800, and 204800 / 1024 = 200 MB.
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    // ru_maxrss is in kilobytes on Linux, hence the same division. It is a high-water mark for the
    // whole process, so in this fallback a figure may still hold an earlier step's peak.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void resetPeak()
{
    // Writing 5 drops the high-water mark to the memory resident now, not to zero, so a later peak
    // still includes what the process already holds. If the file can't be opened the old mark
    // stays.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Fills two databases, each in one transaction: the statement at `path` and the card register in
// the index. The register's company numbers (1 to 20) and centres (CC0 to CC299) stay within the
// 20 x 300 cost centres inserted first.
void generate(const QString& path, int transactions, int cards)
{
    db::Database st = core::openStatement(path);
    db::Transaction tx(st);
    db::Statement centre = st.prepare("INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc, "
                                      "CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES (?, ?, ?, ?)");
    for (int comp = 1; comp <= 20; ++comp)
        for (int c = 0; c < 300; ++c)
            centre.execute(
                {comp, 376600000000000LL, QStringLiteral("CC%1").arg(c), QStringLiteral("CENTRO %1").arg(c)});
    bench::writeReportStatement(st, transactions, cards, true);
    tx.commit();

    db::Database index = core::openIndex();
    db::Transaction itx(index);
    db::Statement reg = index.prepare("INSERT INTO Vidariziz (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, "
                                      "CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, "
                                      "CMR_DtRenovacao) VALUES (?, ?, ?, ?, ?, ?, ?, '2023-05-01 00:00:00')");
    for (int i = 0; i < cards; ++i) {
        // The card number serves as both principal and spending card. For i = 345 the row is
        // company 6, card 376600000034500, centre CC45, holder "PORTADOR, 000345", registration
        // F345. The comma in the name is not the text variant's separator, so it causes no
        // quoting.
        const qint64 card = 376600000000000LL + i * 100LL;
        reg.execute({i % 20 + 1, card, QStringLiteral("CC%1").arg(i % 300), card, i,
                     QStringLiteral("PORTADOR, %1").arg(i, 6, 10, QChar('0')), QStringLiteral("F%1").arg(i)});
    }
    itx.commit();
}

// ---- The baseline's own formatting (the bench's texts are ASCII; the captions are Windows-1252) ----

class Row {
public:
    // Borrows the query and caches its statement pointer, so the PlainQuery must outlive the Row.
    // The getters read whatever row the statement stands on now; nothing is kept between steps.
    explicit Row(const bench::PlainQuery& q) : q_(q), s_(q.get()) {}
    int col(const char* name) const { return q_.column(name); }
    // A negative index counts as null here, as empty text in text() and as 0 in integer(), so a
    // column the query lacks reads like an empty one.
    bool null(int c) const { return c < 0 || sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::string_view text(int c) const
    {
        if (c < 0)
            return {};
        // The text call must come before the bytes call, because it may convert the value and so
        // fix the length. The view points into SQLite's own memory and dies at the next step; what
        // must survive a row has to be copied.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return t ? std::string_view(t, size_t(sqlite3_column_bytes(s_, c))) : std::string_view();
    }
    long long integer(int c) const { return c < 0 ? 0 : sqlite3_column_int64(s_, c); }

private:
    const bench::PlainQuery& q_;
    sqlite3_stmt* s_;
};

std::string_view trim(std::string_view s)
{
    // Only spaces and tabs go; line ends stay. The result is a view into the argument, with the
    // same lifetime.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

void appendUnsigned(std::string& out, unsigned long long v)
{
    // Digits come out lowest first and are then appended in reverse. The largest 64-bit value has
    // 20 digits, so 24 places are enough, and the do-while makes zero print as "0".
    char b[24];
    int n = 0;
    do {
        b[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        out += b[--n];
}

// Units with `decimals` places, the fraction's trailing zeros dropped.
void plainDecimal(std::string& out, long long units, int decimals, char mark)
{
    // Any `decimals` other than 3 scales by 100, so callers must pass 2 or 3.
    const unsigned long long scale = decimals == 3 ? 1000 : 100;
    // Negating in unsigned arithmetic keeps the smallest long long defined, where a plain minus
    // would overflow.
    const unsigned long long m = units < 0 ? 0ULL - (unsigned long long)units : (unsigned long long)units;
    if (units < 0)
        out += '-';
    appendUnsigned(out, m / scale);
    unsigned long long f = m % scale;
    int places = decimals;
    // `places` shrinks along with the fraction so that leading zeros survive: 12305 with two
    // decimals gives "123,05", 12350 gives "123,5" and 12300 gives "123" with no mark at all.
    while (places > 0 && f % 10 == 0 && f != 0) {
        f /= 10;
        --places;
    }
    if (f != 0) {
        out += mark;
        char b[4];
        for (int i = places - 1; i >= 0; --i, f /= 10)
            b[i] = char('0' + f % 10);
        out.append(b, size_t(places));
    }
}

// Ten-thousandths as "1.234,56" (rounded half away from zero to cents).
std::string brazilian(long long tenThousandths)
{
    // Adding 50 before dividing by 100 rounds the magnitude to cents: 12345678 becomes 123457
    // cents and prints as "1.234,57".
    const bool minus = tenThousandths < 0;
    const unsigned long long m =
        ((minus ? 0ULL - (unsigned long long)tenThousandths : (unsigned long long)tenThousandths) + 50) / 100;
    std::string digits;
    appendUnsigned(digits, m / 100);
    // The minus is dropped when the value rounds to nothing: -49 prints "0,00", while -50 prints
    // "-0,01".
    std::string out = minus && m != 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in wherever a multiple of three digits is still to come, so "1234" gets it
        // before the 2.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    out += ',';
    out += char('0' + m % 100 / 10);
    out += char('0' + m % 10);
    return out;
}

// "yyyy-mm-dd..." as "dd/mm/yyyy" (or "dd/mm/yy"); anything else as it is.
void shortDate(std::string& out, std::string_view t, bool twoDigitYear = false)
{
    // Only the length and the two dashes are checked, not the digits. "2023-05-01 00:00:00" gives
    // "01/05/2023", or "01/05/23" with the short year.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') {
        out.append(t);
        return;
    }
    out.append(t.substr(8, 2)).append("/").append(t.substr(5, 2)).append("/");
    out.append(twoDigitYear ? t.substr(2, 2) : t.substr(0, 4));
}

void cleanDescription(std::string& out, std::string_view t)
{
    // Semicolons vanish and commas become dots, so "PAO, 1;2" turns into "PAO. 12" and the text
    // variant's separator can't occur in a description. A quote or line end still passes through
    // and is left to Fields.
    for (const char c : t)
        if (c != ';')
            out += c == ',' ? '.' : c;
}

bool minusSign(const Row& r, int c)
{
    // Null is not a minus, and blanks around the sign are ignored.
    return !r.null(c) && trim(r.text(c)) == "-";
}

long long signedCents(const Row& r, int value, int sign)
{
    // A null value counts as 0, whatever its sign column says.
    return minusSign(r, sign) ? -r.integer(value) : r.integer(value);
}

// A line of fields: a field holding the separator, a quote or a line end is quoted.
class Fields {
public:
    // Construction clears the caller's line, so one Fields object stands for one output row and
    // the string's memory is reused from row to row. `joint` is what is written between fields and
    // may be longer than `separator`, the character that forces quoting.
    Fields(std::string& line, char separator, std::string_view joint) : line_(line), sep_(separator), joint_(joint)
    {
        line_.clear();
    }
    // The next field, built in place by `f` (appending to the line).
    template <class F> Fields& put(F&& f)
    {
        // The joint depends on any_, not on whether the line is empty, so an empty first field
        // still keeps its column.
        if (any_)
            line_.append(joint_);
        any_ = true;
        // Taken after the joint is written, so the joint's own separator is not mistaken for field
        // content.
        const size_t at = line_.size();
        f(line_);
        const std::string_view v(line_.data() + at, line_.size() - at);
        if (v.find_first_of(std::string{sep_, '"', '\r', '\n'}) != std::string_view::npos) {
            // The quoted copy is built in a string of its own because `v` points into line_, which
            // the replace below rewrites. Inner quotes are doubled: a"b becomes "a""b".
            std::string q = "\"";
            for (const char c : v) {
                q += c;
                if (c == '"')
                    q += '"';
            }
            q += '"';
            line_.replace(at, std::string::npos, q);
        }
        return *this;
    }
    Fields& text(std::string_view v)
    {
        return put([v](std::string& o) { o.append(v); });
    }

private:
    std::string& line_;
    char sep_;
    std::string joint_;
    bool any_ = false;
};

// A file written through stdio under a temporary name, synced once and renamed.
class PlainFile {
public:
    explicit PlainFile(const std::string& target) : target_(target), temp_(target + ".tmp")
    {
        // The temporary name lies in the target's own folder, so the later rename stays within one
        // file system. There is no destructor that closes the stream; close() has to be called.
        f_ = std::fopen(temp_.c_str(), "wb");
        if (f_)
            std::setvbuf(f_, nullptr, _IOFBF, 64 * 1024);
    }
    void line(std::string_view l)
    {
        // Line ends are written as CR LF by hand and the file is opened in binary mode, so the
        // bytes are exactly these.
        std::fwrite(l.data(), 1, l.size(), f_);
        std::fwrite("\r\n", 1, 2, f_);
    }
    // Flushed and synced; renamed by rename() (after the folder's other files, for the per-card run).
    bool close()
    {
        // The order matters: fflush hands stdio's buffer to the kernel, and only then can fsync
        // bring those bytes to disk. The && chain stops at the first failure, but the stream is
        // closed below either way.
        const bool ok = f_ && std::fflush(f_) == 0 && ::fsync(fileno(f_)) == 0;
        if (f_)
            std::fclose(f_);
        f_ = nullptr;
        return ok;
    }
    // To be called after close(), so that the final name never stands for a file whose data is not
    // yet synced.
    bool rename() const { return std::rename(temp_.c_str(), target_.c_str()) == 0; }

private:
    std::string target_, temp_;
    std::FILE* f_ = nullptr;
};

bool syncFolder(const std::string& folder)
{
    // A rename changes the folder, not the file, so the folder itself is synced to make the new
    // names last.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

std::string folderOf(const std::string& path)
{
    // Expects a path with a folder in it; without a slash the whole string would come back.
    return path.substr(0, path.rfind('/'));
}

// The literals are split after \xE9 because a following d or b would be read as another hex digit.
// The captions' spelling and stray blanks must stay as they are, since the files are compared byte
// for byte.
const char* const kSummaryHeader = "Cartao de Gasto;Nome Portador;Saldo Anterior R$;Cr\xE9"
                                   "ditos R$;D\xE9"
                                   "bitos R$;"
                                   "Saldo Antual R$;Saldo Anterior US$;Cr\xE9"
                                   "ditos US$;D\xE9"
                                   "bitos US$; Saldo Atual "
                                   "US$;Total a Pagar US$ Conv. R$; Total a Pagar R$";
const char* const kStatementHeader =
    "Cartao de Gasto;Cartao Principal;Centro de Custo;Codigo Moeda;Nome Portador;Valor Transacao;Industria Gasto;"
    "TRA_DescTransa;Taxa Conv USD para Real;Saldo USD Conv Real;Saldo Anterior Real;Saldo Pagar Real;Saldo Anterior "
    "USD;Saldo Pagar USD;Data Transacao;Data Vencimento";
const char* const kExpenseHeader = "Cartao de Gasto;Nome Portador;Company;Centro de Custo;Matricula;Industria Gasto;"
                                   "Data Transacao;TRA_DescTransa;Codigo Moeda;Valor Transacao;Taxa Conv USD para Real";
const char* const kHolderHeader = "Data Renovacao;Data Geracao;Company;Cartao Principal;Centro de Custo;Cartao de "
                                  "Gasto;Nome Portador;Registro Funcionario;Data Cancelamento";

// One delimited file of `type`, text variant (";" and ","); the rows read in *rows.
bool plainDelimited(ReportType type, const QString& database, const db::Key& key, const core::ReportQuery& query,
                    const std::string& target, qint64* rows)
{
    // Shared frame of the layouts: small factories turn a column into a function that appends its
    // text, Fields places and quotes it, and PlainFile takes the finished line. Column numbers are
    // looked up by name once, before stepping, to keep the lookup out of the row loop.
    bench::PlainQuery q(database, key, query);
    if (!q.ok())
        return false;
    sqlite3_stmt* s = q.get();
    const Row r(q);
    PlainFile out(target);
    std::string line;
    const char sep = ';', mark = ',';
    // The returned lambda refers to `r`, so it reads the row current when it is called, not when
    // it was made. Null leaves the field empty.
    const auto value = [&](int c, bool date = false) {
        return [&r, c, date](std::string& o) {
            if (r.null(c))
                return;
            if (date)
                shortDate(o, r.text(c));
            else
                o.append(r.text(c));
        };
    };
    // Merges a cents column and its sign column into one field with the minus behind the number:
    // 12350 with "-" gives "123,5-". A null value is left empty, or written as 0 when zeroWhenNull
    // is set, as for the transaction value.
    const auto amount = [&](int c, int sign, bool zeroWhenNull) {
        return [&r, c, sign, zeroWhenNull](std::string& o) {
            if (r.null(c) && !zeroWhenNull)
                return;
            plainDecimal(o, r.integer(c), 2, mark);
            if (minusSign(r, sign))
                o += '-';
        };
    };
    // Rates are held in thousandths, hence three places: 5250 gives "5,25".
    const auto rate = [&](int c) {
        return [&r, c](std::string& o) {
            if (!r.null(c))
                plainDecimal(o, r.integer(c), 3, mark);
        };
    };
    const auto description = [&](int c) {
        return [&r, c](std::string& o) {
            if (!r.null(c))
                cleanDescription(o, r.text(c));
        };
    };
    *rows = 0;
    switch (type) {
    case ReportType::CardHolders: {
        int c[9];
        const char* names[9] = {"CMR_DtRenovacao",    "CMR_DtGeracao",     "CMR_NumComp",
                                "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "CMR_NumCartaoGasto",
                                "CMR_NomePortador",   "CMR_RegFunc",       "CMR_DtCancelamento"};
        for (int i = 0; i < 9; ++i)
            c[i] = r.col(names[i]);
        out.line(kHolderHeader);
        out.line("");
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++*rows;
            Fields l(line, sep, ";");
            // Columns 0, 1 and 8 are the dates; the other six are copied as they stand.
            for (int i = 0; i < 9; ++i)
                l.put(value(c[i], i == 0 || i == 1 || i == 8));
            out.line(line);
        }
        break;
    }
    // Groups by control break: totals build up while the card stays the same and are written when
    // it changes. This needs the query to deliver a card's rows side by side; a card coming back
    // later would get a second line.
    case ReportType::Summary: {
        const int card = r.col("CMR_NumCartaoGasto"), name = r.col("CMR_NomePortador"), val = r.col("TRA_ValTransa"),
                  sign = r.col("TRA_SinalTransa"), currency = r.col("TRA_CodMoeda");
        const char* balanceNames[10] = {"EMP_SaldoAntR",        "EMP_SinalSaldoAntR",     "EMP_SaldoPagarR",
                                        "EMP_SinalSaldoPagarR", "EMP_SaldoAntUSD",        "EMP_SinalSaldoAntUSD",
                                        "EMP_SaldoPagarUSD",    "EMP_SinalSaldoPagarUSD", "EMP_SaldoUSDConvR",
                                        "EMP_SinalSaldoConvR"};
        int b[10];
        for (int i = 0; i < 10; ++i)
            b[i] = r.col(balanceNames[i]);
        out.line(kSummaryHeader);
        out.line("");
        bool started = false;
        std::string cardText, nameText, balances[5];
        long long creditsR = 0, debitsR = 0, creditsUsd = 0, debitsUsd = 0, signedBalances[5] = {};
        // Writes the card gathered so far and zeroes its sums, so it has to run before the next
        // card's first row is added. The joint here is "; ", unlike the other layouts.
        const auto writeCard = [&] {
            Fields l(line, sep, "; ");
            const auto dec = [](long long v) { return [v](std::string& o) { plainDecimal(o, v, 2, mark); }; };
            l.text(cardText).text(nameText).text(balances[0]).put(dec(creditsR)).put(dec(debitsR)).text(balances[1]);
            l.text(balances[2]).put(dec(creditsUsd)).put(dec(debitsUsd)).text(balances[3]).text(balances[4]);
            // The last column is the signed amount due in R$ plus the signed converted balance:
            // 10000 and 5025 cents give "150,25".
            l.put(dec(signedBalances[1] + signedBalances[4]));
            creditsR = debitsR = creditsUsd = debitsUsd = 0;
            out.line(line);
        };
        std::string cardKey;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++*rows;
            // The key is a copy and not a view, because it is compared with a card from earlier
            // rows. A null card becomes an empty key, which is why `started`, and not an empty
            // cardText, marks the first row.
            cardKey.assign(r.null(card) ? std::string_view() : r.text(card));
            if (started && cardKey != cardText)
                writeCard();
            started = true;
            // A minus row enters the sums as a negative number, so a credit of 1234 cents shows as
            // "-12,34", with the sign in front. Only a sign of exactly "+" counts as a debit.
            const long long a = signedCents(r, val, sign);
            const bool debit = !r.null(sign) && r.text(sign) == "+";
            // Text that isn't a number parses as 0 and so counts as reais; a null currency goes to
            // the US$ sums. The string copy gives strtod the terminating zero a view doesn't
            // promise.
            const bool reais =
                !r.null(currency) && std::strtod(std::string(trim(r.text(currency))).c_str(), nullptr) == 0;
            if (reais)
                (debit ? debitsR : creditsR) += a;
            else
                (debit ? debitsUsd : creditsUsd) += a;
            // balanceNames alternates value and sign, so pair k sits at 2k and 2k + 1. Balances
            // are overwritten on each row and not summed; the card's last row decides.
            for (int k = 0; k < 5; ++k) {
                balances[k].clear();
                amount(b[2 * k], b[2 * k + 1], false)(balances[k]);
                signedBalances[k] = signedCents(r, b[2 * k], b[2 * k + 1]);
            }
            cardText = cardKey;
            nameText.assign(r.null(name) ? std::string_view() : r.text(name));
        }
        // No later card triggers the write for the last one. With no rows at all the file keeps
        // only its header and the blank line.
        if (started)
            writeCard();
        break;
    }
    case ReportType::Statement: {
        const char* names[22] = {"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc",
                                 "CMR_CentroDeCusto",  "TRA_CodMoeda",
                                 "CMR_NomePortador",   "TRA_ValTransa",
                                 "TRA_SinalTransa",    "TRA_IndGasto",
                                 "TRA_DescTransa",     "EMP_TxConvUSDpR",
                                 "EMP_SaldoUSDConvR",  "EMP_SinalSaldoConvR",
                                 "EMP_SaldoAntR",      "EMP_SinalSaldoAntR",
                                 "EMP_SaldoPagarR",    "EMP_SinalSaldoPagarR",
                                 "EMP_SaldoAntUSD",    "EMP_SinalSaldoAntUSD",
                                 "EMP_SaldoPagarUSD",  "EMP_SinalSaldoPagarUSD",
                                 "TRA_DtTransa",       "EMP_DtVenc"};
        int c[22];
        for (int i = 0; i < 22; ++i)
            c[i] = r.col(names[i]);
        out.line(kStatementHeader);
        out.line("");
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++*rows;
            Fields l(line, sep, ";");
            l.put(value(c[0])).put(value(c[1])).put(value(c[2])).put(value(c[3])).put(value(c[4]));
            l.put(amount(c[5], c[6], true)).put(value(c[7])).put(description(c[8])).put(rate(c[9]));
            // Columns 10 to 19 are five value and sign pairs and give five fields, so the 22
            // columns fill the header's 16 captions.
            for (int k = 10; k < 20; k += 2)
                l.put(amount(c[k], c[k + 1], false));
            l.put(value(c[20], true)).put(value(c[21], true));
            out.line(line);
        }
        break;
    }
    case ReportType::DetailedExpenses: {
        const char* names[13] = {"CMR_NumCartaoGasto", "CMR_NomePortador", "EMP_NumComp",   "CMR_CentroDeCusto",
                                 "CCO_DescricaoCCO",   "CMR_RegFunc",      "TRA_IndGasto",  "TRA_DtTransa",
                                 "TRA_DescTransa",     "TRA_CodMoeda",     "TRA_ValTransa", "TRA_SinalTransa",
                                 "EMP_TxConvUSDpR"};
        int c[13];
        for (int i = 0; i < 13; ++i)
            c[i] = r.col(names[i]);
        // No blank line follows the header here, unlike in the other three layouts.
        out.line(kExpenseHeader);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++*rows;
            const bool dollar = !r.null(c[9]) && std::strtod(std::string(trim(r.text(c[9]))).c_str(), nullptr) == 1;
            Fields l(line, sep, ";");
            l.put(value(c[0])).put(value(c[1])).put(value(c[2]));
            // Two columns share one field, quoted as a whole if needed. The " - " is written even
            // when one or both of them are null.
            l.put([&](std::string& o) {
                value(c[3])(o);
                o.append(" - ");
                value(c[4])(o);
            });
            l.put(value(c[5])).put(value(c[6])).put(value(c[7], true)).put(description(c[8])).put(value(c[9]));
            l.put(amount(c[10], c[11], true));
            // The last separator is always written, so the rate's column exists on rows that
            // aren't in dollars too. The rate goes straight onto the line, past Fields, which is
            // fine because digits and a comma never need quoting with this separator.
            line += ';';
            if (dollar)
                rate(c[12])(line);
            out.line(line);
        }
        break;
    }
    }
    // Each step runs only if the one before it succeeded, so a file that failed to sync is never
    // given its final name.
    return out.close() && out.rename() && syncFolder(folderOf(target));
}

std::string padLeft(std::string_view t, size_t width)
{
    // Puts the text at the left of its column: blanks follow it, and text longer than the width is
    // cut.
    std::string s(t.substr(0, std::min(t.size(), width)));
    s.append(width - s.size(), ' ');
    return s;
}

std::string padRight(const std::string& t, size_t width)
{
    // Puts the text at the right of its column. A longer one is kept whole, so a large amount
    // shifts the line rather than losing digits.
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// The per-card statements: one file per card, each synced once, all renamed, the folder synced
// once; the files in *files.
bool plainPerCard(const QString& database, const db::Key& key, const core::ReportQuery& query,
                  const std::string& folder, const char* heading, qint64* rows, int* files)
{
    // The rate, in thousandths, comes from the first row of its own query; without a row it stays
    // 0 and the converted balance is 0. The inner block ends that query before the main one
    // starts.
    long long rate = 0;
    {
        bench::PlainQuery rq(database, key, {QStringLiteral("SELECT EMP_TxConvUSDpR FROM EMP_Empresa"), {}, {}});
        if (rq.ok() && sqlite3_step(rq.get()) == SQLITE_ROW)
            rate = sqlite3_column_int64(rq.get(), 0);
    }
    bench::PlainQuery q(database, key, query);
    if (!q.ok())
        return false;
    sqlite3_stmt* s = q.get();
    const Row r(q);
    const int cName = r.col("CMR_NomePortador"), cCard = r.col("CMR_NumCartaoGasto"),
              cCentre = r.col("CMR_CentroDeCusto"), cReg = r.col("CMR_RegFunc"), cDate = r.col("TRA_DtTransa"),
              cDesc = r.col("TRA_DescTransa"), cValue = r.col("TRA_ValTransa"), cSign = r.col("TRA_SinalTransa"),
              cCurrency = r.col("TRA_CodMoeda"), cIndustry = r.col("TRA_IndGasto"), cPrevR = r.col("EMP_SaldoAntR"),
              cPrevUsd = r.col("EMP_SaldoAntUSD"), cDueR = r.col("EMP_SaldoPagarR"),
              cDueUsd = r.col("EMP_SaldoPagarUSD"), cSPrevR = r.col("EMP_SinalSaldoAntR"),
              cSPrevUsd = r.col("EMP_SinalSaldoAntUSD"), cSDueR = r.col("EMP_SinalSaldoPagarR"),
              cSDueUsd = r.col("EMP_SinalSaldoPagarUSD");
    // Turns a balance into ten-thousandths, the unit brazilian() takes. Dropping the marks means
    // the text must be whole cents or have two decimals: "123456" and "1234.56" both give
    // 12345600, printed as "1.234,56".
    const auto balance = [&](int c) -> long long {
        if (r.null(c))
            return 0;
        std::string d;
        for (const char ch : r.text(c))
            if (ch != ',' && ch != '.')
                d += ch;
        return std::strtoll(d.c_str(), nullptr, 10) * 100;
    };
    // The current row's value in ten-thousandths. A null sign counts as plus; a sign that is
    // neither "+" nor "-" makes the amount 0.
    const auto amount = [&]() -> long long {
        const std::string_view sign = r.null(cSign) ? std::string_view("+") : trim(r.text(cSign));
        const long long v = r.integer(cValue) * 100;
        return sign == "-" ? -v : sign == "+" ? v : 0;
    };
    const std::string rule(68, '=');
    std::vector<PlainFile> done;
    // Points into `done`, whose elements may move when it grows, so it is set again after each
    // emplace_back.
    PlainFile* out = nullptr;
    std::string name, card, currency, line;
    long long creditsR = 0, debitsR = 0, totalR = 0, creditsUsd = 0, debitsUsd = 0, totalUsd = 0;
    long long previousR = 0, dueR = 0, previousUsd = 0, dueUsd = 0, converted = 0, toPay = 0;
    bool mPrevR = false, mDueR = false, mPrevUsd = false, mDueUsd = false;
    // 9 + 45 + 2 + 12 characters make 68, the width of the rule and of the transaction lines (9 +
    // 46 + 13), so the totals stand under the values.
    const auto totalLine = [&](bool real) {
        out->line(std::string(9, ' ') + padLeft(real ? "Total em R$" : "Total em US$", 45) + "  " +
                  padRight(brazilian(real ? totalR : totalUsd), 12));
    };
    int counter = 0;
    *rows = 0;
    // The loop works one row ahead: the next step is taken at the bottom, so the code there knows
    // whether the card ends before it closes the file. Stepping invalidates views into the row,
    // which is why name, card and currency are kept as strings.
    bool have = sqlite3_step(s) == SQLITE_ROW, first = true;
    while (have) {
        ++*rows;
        const std::string_view n = trim(r.text(cName)), c = trim(r.text(cCard));
        const std::string_view cur = r.null(cCurrency) ? std::string_view("0") : trim(r.text(cCurrency));
        // A new file starts when either name or card changes, so rows must come grouped by both.
        // `first` covers a first row whose name and card are empty and would equal the initial
        // strings.
        if (first || n != name || c != card) {
            ++counter;
            creditsR = debitsR = totalR = creditsUsd = debitsUsd = totalUsd = 0;
            char number[16];
            std::snprintf(number, sizeof number, "%03d", counter);
            // Up to five characters of the name, the last five of the card and the counter:
            // "PORTADOR, 000345" with card 376600000034500 as the first file gives
            // PORTA34500001.TXT. The counter keeps names apart when the other two parts coincide.
            const std::string file = std::string(n.substr(0, 5)) +
                                     std::string(c.substr(c.size() - std::min<size_t>(5, c.size()))) + number + ".TXT";
            done.emplace_back(folder + "/" + file);
            out = &done.back();
            out->line("");
            out->line(std::string("\t\t\t") + heading);
            out->line("\t\t\t");
            out->line("Descri\xE7\xE3o de Despesas   ");
            out->line("\t\t\t");
            out->line("");
            out->line("N\xBA do Cart\xE3o          Nome                      CC         Matricula");
            out->line("");
            out->line(padLeft(c, 22) + padLeft(n, 26) + padLeft(trim(r.text(cCentre)), 11) +
                      std::string(trim(r.text(cReg))));
            out->line("");
            out->line("Data     Descri\xE7\xE3o                                         Valor");
            out->line("");
            name = n;
            card = c;
            currency = cur;
            first = false;
        } else if (cur != currency) {
            // Closes the currency group that just ended, so it must run before `currency` is
            // replaced. The totals aren't reset here, hence a card's rows need to be grouped by
            // currency as well.
            totalLine(currency == "0");
            if (currency == "0")
                out->line("");
            currency = cur;
        }
        // A row with a null currency or industry code is left out of the sums but is still printed
        // below.
        if (!r.null(cCurrency) && !r.null(cIndustry)) {
            // The magnitude only; `credit` decides the direction.
            const long long a = std::llabs(amount());
            const bool real = trim(r.text(cCurrency)) == "0";
            const double code = std::strtod(std::string(trim(r.text(cIndustry))).c_str(), nullptr);
            // Codes 11, 13 and 14 are added to the credits whatever their sign and don't enter the
            // currency totals. 14 goes to R$, 11 follows the row's currency, and 13 goes to US$.
            // Any other code becomes 0 and is booked by sign.
            const int industry = code == 11 || code == 13 || code == 14 ? int(code) : 0;
            const bool credit = !r.null(cSign) && r.text(cSign) == "-";
            if (industry == 0) {
                if (real) {
                    (credit ? creditsR : debitsR) += a;
                    totalR += credit ? -a : a;
                } else {
                    (credit ? creditsUsd : debitsUsd) += a;
                    totalUsd += credit ? -a : a;
                }
            } else if (industry == 14 || (industry == 11 && real)) {
                creditsR += a;
            } else {
                creditsUsd += a;
            }
        }
        line.clear();
        if (r.null(cDate))
            line = "01/01/00";
        else
            shortDate(line, r.text(cDate), true);
        std::string desc;
        if (r.null(cDesc))
            desc = " ";
        else
            cleanDescription(desc, r.text(cDesc));
        // The description is cut to 45 characters but padded to 46, which leaves at least one
        // blank before the value column.
        out->line(padLeft(line, 9) + padLeft(desc.substr(0, 45), 46) + padRight(brazilian(amount()), 13));
        // Taken from each row and overwritten, so the footer shows the values of the card's last
        // row. They are kept in variables because the footer is written after the step to the next
        // row.
        previousR = balance(cPrevR);
        dueR = balance(cDueR);
        previousUsd = balance(cPrevUsd);
        dueUsd = balance(cDueUsd);
        mPrevR = minusSign(r, cSPrevR);
        mDueR = minusSign(r, cSDueR);
        mPrevUsd = minusSign(r, cSPrevUsd);
        mDueUsd = minusSign(r, cSDueUsd);
        // Ten-thousandths times thousandths can exceed 64 bits, hence the wide type. Dividing by
        // 1000, rounded half away from zero, returns to ten-thousandths: US$ 100,00 is 1000000,
        // times 5250 and divided by 1000 gives 5250000, or R$ 525,00.
        const __int128 product = __int128(dueUsd) * rate;
        converted = product >= 0 ? (long long)((product + 500) / 1000) : -(long long)((-product + 500) / 1000);
        // The amount due is stored apart from its sign, so a minus means subtracting it: 525,00
        // converted and 200,00 with a minus leave 325,00 to pay.
        toPay = mDueR ? converted - dueR : dueR + converted;

        have = sqlite3_step(s) == SQLITE_ROW;
        // Compares the new row with the copied name and card; when the rows run out, `have` is
        // tested first and no column is read.
        if (!have || trim(r.text(cName)) != name || trim(r.text(cCard)) != card) {
            const bool real = currency == "0";
            totalLine(real);
            // Three blank lines when the card ends in reais and more rows follow, otherwise two.
            // The last file therefore always has two, and the byte comparison depends on it.
            for (int i = 0, k = real && have ? 3 : 2; i < k; ++i)
                out->line("");
            const auto field = [](bool minus, long long v) { return padRight((minus ? "-" : "") + brazilian(v), 13); };
            out->line(rule);
            out->line("S. Ant R$         Cred R$     Deb  R$   (1)S At.R$   (1+2)Tot Pag R$");
            out->line(field(mPrevR, previousR) + field(false, creditsR) + field(false, debitsR) + field(mDueR, dueR) +
                      field(false, toPay));
            out->line("");
            out->line("S. Ant US$       Cred US$     Deb US$      S At.US$   (2)US$ Conv R$");
            out->line(field(mPrevUsd, previousUsd) + field(false, creditsUsd) + field(false, debitsUsd) +
                      field(mDueUsd, dueUsd) + field(false, converted));
            out->line("");
            // Times ten turns thousandths into the unit brazilian() takes, which then rounds to
            // two places: 5255 prints as "5,26".
            out->line("Taxa de Convers\xE3o do US$          R$" + padRight(brazilian(rate * 10), 15));
            out->line(rule);
            if (!out->close())
                return false;
            // The file's descriptor and buffer go; its names stay for the rename.
        }
    }
    // Renaming starts only after all files are written and synced, so a failure while writing
    // leaves nothing but temporary names.
    for (const PlainFile& f : done)
        if (!f.rename())
            return false;
    *files = int(done.size());
    return syncFolder(folder);
}

bool sameFiles(const QString& a, const QString& b)
{
    // Hidden files are listed too, so a leftover on one side makes the folders differ. Sorting by
    // name lets the two lists be compared directly.
    const QStringList names = QDir(a).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (names != QDir(b).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        return false;
    for (const QString& n : names) {
        QFile x(a + "/" + n), y(b + "/" + n);
        if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly))
            return false;
        while (!x.atEnd())
            if (x.read(1 << 20) != y.read(1 << 20))
                return false;
        // Matters when the first file ends exactly at a block boundary, or is empty, while the
        // second goes on; other length differences already show as unequal blocks.
        if (!y.atEnd())
            return false;
    }
    return true;
}

struct Timed {
    // -1 marks a side that was not run or that failed; main tests for a negative value.
    double seconds = -1;
    long peak = 0;
};

template <class F> Timed timed(F&& f)
{
    // The peak is reset before the clock starts and read after it has stopped, so neither access
    // to /proc is part of the measured time.
    resetPeak();
    QElapsedTimer t;
    t.start();
    const bool ok = f();
    Timed r;
    r.seconds = ok ? t.nsecsElapsed() / 1e9 : -1;
    r.peak = peakMb();
    return r;
}

// Takes a copy because it sorts. An even count gives the mean of the two middle values; an empty
// list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Lets the program run without a display. It must be set before QGuiApplication is built,
    // which picks its platform plugin then; a value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QStringList exports = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',') : QStringList();
    const int cards = qMax(1, transactions / 100);
    // Holds the databases and both output folders, and removes them when main returns.
    QTemporaryDir tmp;
    if (bench::makeInstallation(tmp).isEmpty())
        return 1;
    core::ConfigValues folders;
    folders.importDirectory = tmp.filePath("Importados");
    core::config().set(folders);
    QDir().mkpath(core::config().importDirectory());
    const QString file = QStringLiteral("Vemla0011503202410101020240310.DAT");
    const QString path = QDir(core::config().importDirectory()).filePath(file);
    QFile::copy(core::modelDbPath(), path);
    // QFile::copy carries the source's permissions over, so a read-only model would give a copy
    // that generate() can't write to.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    core::session().setStatementFile(file);

    QElapsedTimer t;
    t.start();
    generate(path, transactions, cards);
    std::printf("statement: %d transactions on %d cards, generated in %.1f s, peak %ld MB\n", transactions, cards,
                t.elapsed() / 1000.0, peakMb());

    reports::QueryChoices c;
    c.statement = file;
    // The runs below dereference all four queries, so all four choices are switched on. The
    // companies added are the same 1 to 20 that generate() uses.
    c.cartoes = c.sumario = c.despesas = c.extrato = true;
    c.status = reports::StatusFilter::Todos;
    c.order = reports::Order::Nome;
    for (int comp = 1; comp <= 20; ++comp)
        c.companhiasTodas << comp;
    reports::BuiltQueries q;
    if (const reports::Refusal r = reports::BuildQueries(c, &q); r.refused()) {
        std::fprintf(stderr, "queries: %s\n", qPrintable(r.text));
        return 1;
    }

    struct Run {
        const char* name;
        ReportType type;
        core::ReportQuery query;
        // True reads the card register in the index with its key, false the generated statement
        // with the model's key.
        bool index;
        bool perCard;
        double goal; // the median ratio at least
    };
    // The per-card run uses the same query as the statement run; only the writing differs.
    const Run runs[] = {{"holders", ReportType::CardHolders, *q.portadores, true, false, 0.8},
                        {"summary", ReportType::Summary, *q.sumario, false, false, 0.7},
                        {"statement", ReportType::Statement, *q.extrato, false, false, 0.7},
                        {"detailed", ReportType::DetailedExpenses, *q.despesas, false, false, 0.7},
                        {"per-card", ReportType::Statement, *q.extrato, false, true, 0.7}};
    // The part before the comma names the export, and a ",base" at the end selects the baseline
    // side, so "holders,base" profiles that one alone.
    const QString only = qEnvironmentVariable("QOR_BENCH_ONLY");
    bool ok = true;
    for (const Run& r : runs) {
        if ((!only.isEmpty() && only.section(',', 0, 0) != QLatin1String(r.name)) ||
            (!exports.isEmpty() && !exports.contains(QLatin1String(r.name))))
            continue;
        const QString database = r.index ? core::indexDbPath() : path;
        const db::Key key = r.index ? core::indexKey() : core::modelKey();
        const QString baseDir = tmp.filePath("base"), progDir = tmp.filePath("prog");
        // One name for both sides, because sameFiles() compares names as well as contents.
        const QString name = DelimitedFileName(r.type, "10/03/2024", DelimitedVariant::Text);
        std::vector<double> ratios;
        qint64 rows = 0;
        int files = 0;
        bool same = true;
        for (int p = 0; p < pairs; ++p) {
            // Both folders are emptied before each pair, so files of an earlier pair or export
            // can't enter the comparison.
            for (const QString& d : {baseDir, progDir}) {
                QDir(d).removeRecursively();
                QDir().mkpath(d);
            }
            Timed base, prog;
            if (only.isEmpty() || only.endsWith(",base"))
                base = timed([&] {
                    return r.perCard ? plainPerCard(database, key, r.query, baseDir.toStdString(),
                                                    "DAVONIA CARTOES S.A.", &rows, &files)
                                     : plainDelimited(r.type, database, key, r.query,
                                                      (baseDir + "/" + name).toStdString(), &rows);
                });
            // With QOR_BENCH_ONLY set exactly one side runs, which keeps the other out of the
            // profile.
            if (only.isEmpty() || !only.endsWith(",base"))
                prog = timed([&] {
                    QString err;
                    if (r.perCard) {
                        CardStatementFiles f;
                        f.database = database;
                        f.key = key;
                        f.query = r.query;
                        f.folder = progDir + "/";
                        f.headings.line[0] = QStringLiteral("DAVONIA CARTOES S.A.");
                        err = WriteCardStatements(f);
                    } else {
                        DelimitedFile f;
                        f.type = r.type;
                        f.database = database;
                        f.key = key;
                        f.query = r.query;
                        f.target = progDir + "/" + name;
                        f.variant = DelimitedVariant::Text;
                        err = WriteDelimitedFile(f);
                    }
                    if (!err.isEmpty())
                        std::fprintf(stderr, "%s: %s\n", r.name, qPrintable(err));
                    return err.isEmpty();
                });
            // With one side alone there is nothing to compare; the side that was skipped prints as
            // -1.000 s.
            if (!only.isEmpty()) {
                std::printf("%s: baseline %.3f s, program %.3f s\n", r.name, base.seconds, prog.seconds);
                continue;
            }
            if (base.seconds < 0 || prog.seconds < 0)
                return 1;
            same = same && sameFiles(baseDir, progDir);
            // Above 1 the program is the faster one. A goal of 0.8 lets it take up to 1.25 times
            // the baseline's time.
            ratios.push_back(base.seconds / prog.seconds);
            std::printf("%-9s pair %d: baseline %.3f s (peak %ld MB), program %.3f s (peak %ld MB), ratio %.2f\n",
                        r.name, p + 1, base.seconds, base.peak, prog.seconds, prog.peak, ratios.back());
        }
        if (!only.isEmpty())
            continue;
        const double m = median(ratios);
        // Speed alone is not enough: a single pair with differing bytes fails the export, and one
        // failed export fails the whole run.
        ok = ok && m >= r.goal && same;
        std::printf("%-9s %lld rows%s, same bytes: %s; median ratio %.2f (goal >= %.1f)\n", r.name, rows,
                    r.perCard ? qPrintable(QStringLiteral(", %1 files").arg(files)) : "", same ? "yes" : "NO", m,
                    r.goal);
    }
    QDir(tmp.filePath("base")).removeRecursively();
    QDir(tmp.filePath("prog")).removeRecursively();
    if (only.isEmpty())
        std::printf("%s\n", ok ? "all goals met" : "GOALS MISSED");
    // Exit code 2 means a missed goal or differing files; 1, returned earlier, means the setup,
    // the queries or an export failed. A run under QOR_BENCH_ONLY checks no goals and leaves `ok`
    // true.
    return ok ? 0 : 2;
}
