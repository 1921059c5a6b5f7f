// LW statement workbooks: an LW statement of N transactions over N/10 card members with their
// summary rows. The detailed-expense and spending-summary workbooks are written through the code
// the report window calls and, in the same run, by a raw baseline: the same query stepped with a
// prepared statement and the same cells written straight to libxlsxwriter with formats made once.
// Each run is a child process, so that each peak memory figure is that run's alone; a run of a
// tenth of the transactions gives the memory the size adds.
//
//   bench_lw_workbooks [transactions=1000000]
#include "bench/BenchSupport.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "reports/Queries.h"
#include "reports/Workbooks.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

using namespace qor;

namespace {

// Builds two statement databases, one full and one a tenth of its size, and times six workbook
// runs on them by starting this program again with --child. Each child sets up its own process,
// writes one workbook and prints its seconds and peak megabytes, which the parent turns into
// rates, ratios and memory differences. The raw writers share one workbook wrapper and must use it
// in order: construct, frame, rows from top to bottom, totals, close. Both databases carry the
// file name below; only their folders differ.
const QString kFile = QStringLiteral("Vemla001_20240310_20240315101010_D_LW.DAT");

// The process's own high-water mark (the usage counters of a child carry its parent's over exec).
double peakMegabytes()
{
    // The line reads like "VmHWM: 131072 kB"; the first field after the label, divided by 1024,
    // gives 128.0 MB. Without /proc or such a line the result is 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One statement: card members with their company rows and summaries, ten transactions each.
void generate(const QString& path, int transactions)
{
    const int members = qMax(1, transactions / 10);
    // QFile::copy refuses an existing target and carries the source's permissions over, so the old
    // file goes first and write access is set before the copy is opened.
    QFile::remove(path);
    QFile::copy(core::modelDbPath(), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db::Database st = core::openStatement(path);
    db::Transaction tx(st);
    // Counts from 0 to %1 inclusive, hence the bounds of members - 1 and transactions - 1. The
    // bound is filled in before the rest of the SQL is appended, so the percent signs there are
    // not taken for place markers.
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    st.exec(n.arg(members - 1) +
            "INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto, "
            "CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc) SELECT i % 20 + 1, 376600000000000 + i, "
            "'CC' || (i % 300), 376600000000000 + i, i, printf('PORTADOR %06d', i), printf('F%06d', i) FROM n");
    st.exec(n.arg(members - 1) + "INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp) "
                                 "SELECT i % 20 + 1, 376600000000000 + i, 'EMPRESA ' || (i % 20 + 1) FROM n");
    // Transactions go round the cards by i modulo members, and the other divisors pick the cases
    // the writers must tell apart. With 1000 transactions and 100 members, i = 450 falls on card
    // 376600000000050, dated 2024-02-03, with sign '-', currency 0, amount 163551 and the payment
    // text. Every hundredth due date is '//', which is no date.
    st.exec(n.arg(transactions - 1) +
            "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, "
            "TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, Transaction_Number, TraDataVencimento) "
            "SELECT 376600000000000 + i % " +
            QString::number(members) +
            ", iif(i % 17 = 0, 1, 0), printf('2024-02-%02d 00:00:00', i % 28 + 1), iif(i % 9 = 0, '-', '+'), "
            "(i * 7919) % 200000 + 1, i % 40 + 1, iif(i % 50 = 0, 'PAGAMENTO RECEBIDO - OBRIGADO', "
            "printf('ESTABELECIMENTO %05d SAO PAULO', i % 5000)), printf('T%09d', i), "
            "iif(i % 100 = 0, '//', '10/03/2024') FROM n");
    // Amounts are text of 15 digits with leading zeros, in cents, with the sign in a column of its
    // own. Every fourth member takes the rate '523' and computed dollar amounts; the others have
    // an empty rate and zeros.
    st.exec(n.arg(members - 1) +
            "INSERT INTO TB_Transactions_Summary2 (BasicControlAccountNumber, CardMemberAccountNumber, SignIndicator3, "
            "CardmemberBalance, SignIndicator4, PreviousCardmemberBalance, CardmemberEmbossedName, EmployeeID, "
            "SignIndicator7, CardmemberBalanceof30days, SignIndicator8, CardmemberBalanceof60days, SignIndicator9, "
            "CardmemberBalanceof90days, SignIndicator10, CardmemberBalanceof120days, CardmemberStatusCode, "
            "CurrencyIndicator, DollarBalanceConversionRateCycleCut, SignIndicator11, CardmemberBalanceDolar, "
            "SignIndicator12, PreviousCardmemberBalanceDolar, CardmemberCredits, SomaPagamentos) "
            "SELECT printf('CC%04d', i % 300), printf('%015d', 376600000000000 + i), iif(i % 3 = 0, '-', '+'), "
            "printf('%015d', (i * 131) % 900000), '+', printf('%015d', (i * 71) % 500000), "
            "printf(' PORTADOR %06d ', i), printf('F%06d', i), '+', printf('%015d', (i * 7) % 30000), '+', "
            "printf('%015d', (i * 3) % 20000), '+', printf('%015d', i % 10000), '+', printf('%015d', i % 5000), "
            "iif(i % 7 = 0, 'C2', 'A2'), iif(i % 4 = 0, '840', '986'), iif(i % 4 = 0, '523', ''), "
            "iif(i % 5 = 0, '-', '+'), printf('%015d', iif(i % 4 = 0, (i * 17) % 300000, 0)), '+', "
            "printf('%015d', iif(i % 4 = 0, (i * 19) % 100000, 0)), printf('%015d', (i * 23) % 40000), "
            "printf('%015d', (i * 29) % 60000) FROM n");
    tx.commit();
}

core::ReportQuery expenseQuery()
{
    reports::QueryChoices c;
    c.statement = kFile;
    c.despesas = true;
    c.order = reports::Order::Nome;
    reports::BuiltQueries q;
    reports::BuildQueries(c, &q);
    return *q.despesasLW;
}

// ---- Raw baselines ----

struct Raw {
    // The workbook owns the sheet and the formats, and workbook_close frees them all, so none of
    // these pointers may be used after close(). No destructor does this: without close() no
    // finished file is written.
    lxw_workbook* wb = nullptr;
    lxw_worksheet* ws = nullptr;
    lxw_format* plain = nullptr;
    lxw_format* centred = nullptr;
    lxw_format* card = nullptr;
    lxw_format* right = nullptr;
    lxw_format* amount = nullptr;
    lxw_format* date = nullptr;
    lxw_format* header = nullptr;

    explicit Raw(const QString& path)
    {
        const QByteArray file = path.toLocal8Bit();
        const QByteArray dir = QFileInfo(path).absolutePath().toLocal8Bit();
        lxw_workbook_options options{};
        // In this mode libxlsxwriter holds only the current row and flushes it to a temporary file
        // when a later row begins, so rows must be written downwards; within a row the column
        // order is free. The temporary file goes in the output's own folder.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(dir.constData());
        wb = workbook_new_opt(file.constData(), &options);
        ws = workbook_add_worksheet(wb, "Planilha1");
        auto boxed = [this](uint8_t align) {
            lxw_format* f = workbook_add_format(wb);
            for (auto set : {format_set_left, format_set_top, format_set_right, format_set_bottom})
                set(f, LXW_BORDER_THIN);
            format_set_text_wrap(f);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            if (align)
                format_set_align(f, align);
            return f;
        };
        plain = boxed(0);
        centred = boxed(LXW_ALIGN_CENTER);
        card = boxed(LXW_ALIGN_CENTER);
        format_set_num_format(card, "000000000000000");
        right = boxed(LXW_ALIGN_RIGHT);
        amount = boxed(LXW_ALIGN_RIGHT);
        format_set_num_format_index(amount, 4);
        date = boxed(LXW_ALIGN_CENTER);
        format_set_num_format(date, "dd/mm/yyyy");
        header = boxed(LXW_ALIGN_CENTER);
        format_set_bold(header);
        format_set_font_name(header, "VERDANA");
        format_set_font_size(header, 8);
        format_set_pattern(header, LXW_PATTERN_SOLID);
        format_set_bg_color(header, 0xFFFF99);
    }
    void frame(const char* title, const std::vector<const char*>& headers)
    {
        worksheet_write_string(ws, 0, 0, title, nullptr);
        // An empty string without a format writes nothing, so the merge keeps the title put in the
        // first cell just before.
        worksheet_merge_range(ws, 0, 0, 0, 10, "", nullptr);
        for (size_t c = 0; c < headers.size(); ++c) {
            worksheet_write_string(ws, 2, lxw_col_t(c), headers[c], header);
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 18.4, nullptr);
        }
    }
    int close()
    {
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
        return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
    }
};

// Text of a column, trimmed, into `out`; false for Null.
bool trimmed(sqlite3_stmt* st, int col, std::string& out)
{
    // The text belongs to sqlite and does not outlast the next step, so it is copied out. On Null
    // `out` keeps what it held, so callers that ignore the result count on a filled column.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    if (!t)
        return false;
    size_t b = 0, e = std::strlen(t);
    while (b < e && t[b] == ' ')
        ++b;
    while (e > b && t[e - 1] == ' ')
        --e;
    out.assign(t + b, e - b);
    return true;
}

double serial(int y, int m, int d)
{
    // Excel day numbers count from this date for days from March 1900 on: 2024-02-03 becomes
    // 45325.
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(QDate(y, m, d)));
}

bool day(const std::string& t, double* out)
{
    int y, m, d;
    // Takes a year-first date, with or without a time after it, or a day-first date of exactly ten
    // characters; the length is tested before the separator is indexed. '2024-02-03 00:00:00' and
    // '10/03/2024' pass, while '//' gives false and leaves *out alone.
    if (t.size() >= 10 && t[4] == '-' && std::sscanf(t.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3)
        return *out = serial(y, m, d), true;
    if (t.size() == 10 && t[2] == '/' && std::sscanf(t.c_str(), "%2d/%2d/%4d", &d, &m, &y) == 3)
        return *out = serial(y, m, d), true;
    return false;
}

sqlite3_stmt* prepare(db::Database& d, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.handle(), sql.toUtf8().constData(), -1, &st, nullptr);
    return st;
}

// Streams the query into the sheet in one pass, keeping no rows and adding up the three amount
// columns on the way, so that the totals are ready for the last line.
int rawExpenses(const QString& statement, const QString& out)
{
    const core::ReportQuery q = expenseQuery();
    db::Database d = core::openStatement(statement, db::Mode::ReadOnly);
    sqlite3_stmt* st = prepare(d, q.sql);
    Raw r(out);
    r.frame("Despesas detalhadas",
            {"Nº do Cartão", "Nome", "Nome da Empresa", "Data", "Descriçao", "Centro de Custo", "Matrícula",
             "Valor em Reais", "Valor em Moeda Extrangeira", "Pagamentos", "Data Vencimento"});
    int col[11];
    // Positions 0 to 6 and 10 are also the sheet's column numbers; 7, 8 and 9 are amount, sign and
    // currency, which help to fill sheet columns 7 to 9. Each name must be in the query's result,
    // as col has no other starting value.
    const char* names[11] = {"CMR_NumCartaoGasto", "CMR_NomePortador",  "EMP_NomeComp",     "TRA_DtTransa",
                             "TRA_DescTransa",     "CMR_CentroDeCusto", "CMR_RegFunc",      "TRA_ValTransa",
                             "TRA_SinalTransa",    "TRA_CodMoeda",      "TraDataVencimento"};
    for (int k = 0; k < 11; ++k)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (strcasecmp(sqlite3_column_name(st, i), names[k]) == 0)
                col[k] = i;
    std::string s, up;
    double sums[3] = {0, 0, 0};
    lxw_row_t row = 3;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // A record with neither amount nor sign is passed over without advancing `row`, so it
        // leaves no gap in the sheet.
        if (sqlite3_column_type(st, col[7]) == SQLITE_NULL && sqlite3_column_type(st, col[8]) == SQLITE_NULL)
            continue;
        // Card numbers of 15 digits are below 2^53, so a double holds them exactly, and the card
        // format shows every digit.
        if (trimmed(st, col[0], s))
            worksheet_write_number(r.ws, row, 0, std::strtod(s.c_str(), nullptr), r.card);
        for (int k : {1, 2, 4, 5, 6})
            if (trimmed(st, col[k], s))
                worksheet_write_string(r.ws, row, lxw_col_t(k), s.c_str(), r.centred);
        double serialDay;
        if (trimmed(st, col[3], s) && day(s, &serialDay))
            worksheet_write_number(r.ws, row, 3, serialDay, r.date);
        trimmed(st, col[4], up);
        // The cast matters: toupper is undefined for negative char values, which the bytes of
        // accented UTF-8 letters can be. The phrases sought below are plain ASCII.
        for (char& c : up)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const bool payment = up.find("PAGAMENTO RECEBIDO - OBRIGADO") != std::string::npos ||
                             up.find("ALOCACAO DE PAGAMENTOS") != std::string::npos ||
                             up.find("X23 CREDITO REFERENTE") != std::string::npos ||
                             up.find("PAGAMENTO ATRAVES DE DEBITO") != std::string::npos;
        trimmed(st, col[8], s);
        // Cents become units, negative only for '-': 163551 with '-' gives -1635.51.
        const double value = double(sqlite3_column_int64(st, col[7])) / 100.0 * (s == "-" ? -1 : 1);
        // The type is asked for before the value is read, because a conversion by sqlite can make
        // it meaningless. A Null currency counts as foreign, not as 0.
        const bool reais = sqlite3_column_type(st, col[9]) != SQLITE_NULL && sqlite3_column_int64(st, col[9]) == 0;
        // A payment goes to column 9 whatever its currency; otherwise currency 0 goes to 7 and the
        // rest to 8. The sums keep the same order, shifted by 7.
        const int target = payment ? 9 : reais ? 7 : 8;
        sums[target - 7] += value;
        worksheet_write_number(r.ws, row, lxw_col_t(target), value, r.amount);
        // The two other amount cells still need a blank with the format, or their borders would be
        // missing.
        for (int c = 7; c <= 9; ++c)
            if (c != target)
                worksheet_write_blank(r.ws, row, lxw_col_t(c), r.amount);
        if (trimmed(st, col[10], s)) {
            if (day(s, &serialDay))
                worksheet_write_number(r.ws, row, 10, serialDay, r.date);
            else
                worksheet_write_string(r.ws, row, 10, s.c_str(), r.right);
        }
        ++row;
    }
    sqlite3_finalize(st);
    // `row` is now the first free index and row + 1 its Excel number, so the range takes in one
    // empty line and stops above the total. After 1000 records row is 1003: the sums cover 4 to
    // 1004 and the total stands in Excel row 1005.
    const std::string last = std::to_string(row + 1);
    ++row;
    worksheet_write_string(r.ws, row, 0, "Total", r.plain);
    // libxlsxwriter does not calculate formulas, so the running sum is stored as the cell's value
    // for programs that do not recalculate.
    worksheet_write_formula_num(r.ws, row, 7, ("=SUM(H4:H" + last + ")").c_str(), r.amount, sums[0]);
    worksheet_write_formula_num(r.ws, row, 8, ("=SUM(I4:I" + last + ")").c_str(), r.amount, sums[1]);
    worksheet_write_formula_num(r.ws, row, 9, ("=SUM(J4:J" + last + ")").c_str(), r.amount, sums[2]);
    return r.close();
}

int rawSummary(const QString& statement, const QString& out)
{
    db::Database d = core::openStatement(statement, db::Mode::ReadOnly);
    sqlite3_stmt* st = prepare(d, "SELECT A.* FROM TB_Transactions_Summary2 AS A");
    Raw r(out);
    r.frame("Sumário de gastos - Sintético",
            {"Nome do associado", "Número do cartão", "Matricula", "Centro de custo", "Status", "Saldo",
             "Débitos em Dólar", "Conversão Saldo", "Pagamentos", "Reais", "Dólar", "Créditos", "30 dias", "60 dias",
             "90 dias", "120 dias", "Reais", "Dolár", "Taxa do dólar"});
    // Ignores case because the spellings here and in the table differ, as in cardMemberBalance and
    // CardmemberBalance. The lookups are done once, before the loop, not for each row.
    auto index = [st](const char* name) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (strcasecmp(sqlite3_column_name(st, i), name) == 0)
                return i;
        return -1;
    };
    const int name = index("CardMemberEmbossedName"), card = index("CardMemberAccountNumber"),
              employee = index("EmployeeID"), centre = index("BasicControlAccountNumber"),
              status = index("CardmemberStatusCode"), balance = index("cardMemberBalance"),
              dollar = index("cardMemberBalancedolar"), dollarSign = index("SignIndicator11"),
              rate = index("DollarBalanceConversionRateCycleCut"), payments = index("SomaPagamentos"),
              previous = index("previousCardMemberBalance"), previousSign = index("SignIndicator4"),
              previousDollar = index("previousCardMemberBalanceDolar"), previousDollarSign = index("SignIndicator12"),
              credits = index("CardMemberCredits");
    const int late[4] = {index("CardmemberBalanceof30days"), index("CardmemberBalanceof60days"),
                         index("CardmemberBalanceof90days"), index("CardmemberBalanceof120days")};
    const int lateSign[4] = {index("SignIndicator7"), index("SignIndicator8"), index("SignIndicator9"),
                             index("SignIndicator10")};
    std::string s, sign;
    double sums[19] = {};
    lxw_row_t row = 3;
    // Writes a cell and adds to its column's total in one step, so the two cannot drift apart;
    // `sums` is indexed by sheet column.
    auto amountCell = [&](int c, double v) {
        sums[c] += v;
        worksheet_write_number(r.ws, row, lxw_col_t(c), v, r.amount);
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (trimmed(st, name, s))
            worksheet_write_string(r.ws, row, 0, s.c_str(), r.plain);
        if (trimmed(st, card, s))
            worksheet_write_number(r.ws, row, 1, std::strtod(s.c_str(), nullptr), r.card);
        if (trimmed(st, employee, s))
            worksheet_write_string(r.ws, row, 2, s.c_str(), r.centred);
        if (trimmed(st, centre, s))
            worksheet_write_string(r.ws, row, 3, s.c_str(), r.centred);
        // Only A2 and C2 have a label; another code or Null leaves the cell unwritten.
        const char* code = reinterpret_cast<const char*>(sqlite3_column_text(st, status));
        if (code && strcasecmp(code, "A2") == 0)
            worksheet_write_string(r.ws, row, 4, "Ativo", r.centred);
        else if (code && strcasecmp(code, "C2") == 0)
            worksheet_write_string(r.ws, row, 4, "Cancelado", r.centred);
        // The balance and the four late amounts, each taken as 0 if negative. Member i = 1000 has
        // 131000 + 7000 + 3000 + 1000 + 1000 = 143000 cents, so 1430.00. The direct atoll needs
        // non-Null text, which generate gives in each row.
        long long total = 0;
        for (int c : {balance, late[0], late[1], late[2], late[3]})
            total += std::max(0LL, std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        amountCell(5, total / 100.0);
        const long long dollars = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, dollar)));
        trimmed(st, rate, s);
        const long long rateValue = std::atoll(s.c_str());
        trimmed(st, dollarSign, sign);
        const double dollarFactor = sign == "-" ? -1 : 1;
        if (dollars > 0) {
            amountCell(6, dollars / 100.0 * dollarFactor);
            // Cents times a rate in hundredths gives ten-thousandths; adding 50 before the
            // division rounds half up to whole cents. For 68 at 523, (35564 + 50) / 100 is 356, so
            // 3.56.
            if (rateValue > 0)
                amountCell(7, double((dollars * rateValue + 50) / 100) / 100.0 * dollarFactor);
        }
        const double paid = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, payments))) / 100.0;
        amountCell(8, paid);
        const long long prev = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, previous)));
        trimmed(st, previousSign, sign);
        // Stays 0 when no cell is written, which matches how the row formula reads an empty J.
        double j = 0;
        if (prev > 0)
            amountCell(9, j = prev / 100.0 * (sign == "-" ? -1 : 1));
        const long long prevDollar = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, previousDollar)));
        trimmed(st, previousDollarSign, sign);
        if (prevDollar > 0)
            amountCell(10, prevDollar / 100.0 * (sign == "-" ? -1 : 1));
        const double credit = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, credits))) / 100.0;
        amountCell(11, credit);
        for (int k = 0; k < 4; ++k) {
            const long long v = std::atoll(reinterpret_cast<const char*>(sqlite3_column_text(st, late[k])));
            trimmed(st, lateSign[k], sign);
            if (v > 0)
                amountCell(12 + k, v / 100.0 * (sign == "-" ? -1 : 1));
        }
        // The formula needs Excel's row number, one above the index, and q adds the same four
        // parts so that the stored value agrees: for member i = 1000, 1430 + 710 + 230 + 290 =
        // 2660.00. As a formula cell it bypasses amountCell, so its total is added by hand.
        const std::string rn = std::to_string(row + 1);
        const double q = total / 100.0 + j + credit + paid;
        sums[16] += q;
        worksheet_write_formula_num(r.ws, row, 16, ("=F" + rn + "+J" + rn + "+L" + rn + "+I" + rn).c_str(), r.amount,
                                    q);
        if (prevDollar > 0)
            amountCell(17, prevDollar / 100.0);
        if (rateValue > 0)
            worksheet_write_number(r.ws, row, 18, rateValue / 100.0, r.amount);
        ++row;
    }
    sqlite3_finalize(st);
    const std::string last = std::to_string(row + 1);
    ++row;
    worksheet_write_string(r.ws, row, 0, "Total", r.plain);
    // Columns 5 to 17 are F to R, so a single letter is enough; that holds up to column 25, Z.
    for (int c = 5; c <= 17; ++c) {
        const std::string letter(1, char('A' + c));
        worksheet_write_formula_num(r.ws, row, lxw_col_t(c), ("=SUM(" + letter + "4:" + letter + last + ")").c_str(),
                                    r.amount, sums[c]);
    }
    return r.close();
}

// ---- Runs ----

struct Result {
    // False until the child has exited with 0 and both figures have arrived, so each early return
    // counts as a failure.
    bool ok = false;
    double seconds = 0, peak = 0;
    qint64 rows = 0;
};

// Runs one workbook in a new process and waits for it without a time limit. The argument order is
// a contract: main knows a child by seven arguments, the program's name included, and runChild
// reads them by position.
Result child(const QString& kind, const QString& statement, const QString& dir)
{
    QProcess p;
    // Messages go through to the terminal while standard output stays captured, so that it holds
    // just the figures to be parsed.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {"--child", kind, statement, dir, core::gstrAppPath(), QString::number(qint64(0))});
    Result r;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (f.size() < 2)
        return r;
    r.ok = true;
    r.seconds = f[0].toDouble();
    r.peak = f[1].toDouble();
    return r;
}

// A new process has none of the parent's settings in memory, so the installation and the import
// folder are set here before the report code runs.
int runChild(const QStringList& args)
{
    const QString kind = args[2], statement = args[3], dir = args[4];
    platform::setInstallation(args[5]);
    settings::resetInstallationSecrets();
    ui::testing::enable();
    core::ConfigValues folders;
    // The report calls below get only the bare file name, so the folder has to come from the
    // configuration.
    folders.importDirectory = QFileInfo(statement).absolutePath();
    core::config().set(folders);
    const QString file = QFileInfo(statement).fileName();
    const QString out = dir + '/' + kind + ".xlsx";
    // The clock starts after the set-up, so the seconds cover the query, the writing and the
    // saving, while the peak covers the whole process.
    QElapsedTimer t;
    t.start();
    int rc = 0;
    reports::WorkbookOptions o;
    o.path = out;
    if (kind == "despesas" || kind == "sumario") {
        const reports::WorkbookOutcome w = kind == "despesas"
                                               ? reports::DespesasDetalhadasWorkbook(file, expenseQuery(), o)
                                               : reports::SumarioGastosWorkbook(file, {}, o);
        if (w.kind != reports::WorkbookOutcome::Written) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(kind), qPrintable(w.message));
            rc = 1;
        }
    } else if (kind == "despesas-raw") {
        rc = rawExpenses(statement, out);
    } else {
        rc = rawSummary(statement, out);
    }
    std::printf("%.3f %.1f\n", t.nsecsElapsed() / 1e9, peakMegabytes());
    QFile::remove(out);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Must come before the set-up below, or each child would build statements and start children
    // in its turn.
    if (args.size() == 7 && args[1] == "--child")
        return runChild(args);

    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp;
    const QString appDir = bench::makeInstallation(tmp);
    if (appDir.isEmpty())
        return 1;
    const QString big = tmp.filePath(kFile);
    // The name has to stay the same, since expenseQuery asks for kFile; the folder tells the two
    // apart.
    const QString small = tmp.filePath("small/" + kFile);
    QDir().mkpath(tmp.filePath("small"));
    QElapsedTimer t;
    t.start();
    generate(big, transactions);
    generate(small, transactions / 10);
    std::printf("%d transactions over %d card members (generated in %.1f s)\n", transactions, transactions / 10,
                t.elapsed() / 1000.0);

    struct Line {
        // `rows` is the expected number of records and serves only to work out the rate: a summary
        // has one per member, a tenth of the transactions.
        const char* name;
        QString kind;
        QString statement;
        int rows;
    };
    // The closing figures pick results by position, so this order and those indexes must change
    // together: 0 and 3 are the small runs, 1 and 4 the full ones, 2 and 5 the raw ones.
    const Line lines[] = {
        {"detailed expenses, 1/10", "despesas", small, transactions / 10},
        {"detailed expenses", "despesas", big, transactions},
        {"detailed expenses, raw", "despesas-raw", big, transactions},
        {"spending summary, 1/10", "sumario", small, transactions / 100},
        {"spending summary", "sumario", big, transactions / 10},
        {"spending summary, raw", "sumario-raw", big, transactions / 10},
    };
    Result results[6];
    for (int i = 0; i < 6; ++i) {
        results[i] = child(lines[i].kind, lines[i].statement, tmp.path());
        if (!results[i].ok) {
            std::fprintf(stderr, "%s failed\n", lines[i].name);
            return 1;
        }
        std::printf("%-26s %9.0f rows/s  %7.2f s  peak %6.1f MB\n", lines[i].name, lines[i].rows / results[i].seconds,
                    results[i].seconds, results[i].peak);
    }
    // Raw time over report time, so higher is better: 6 s raw against 10 s gives 0.60.
    std::printf("ratio detailed expenses / raw: %.2f (target >= 0.60)\n", results[2].seconds / results[1].seconds);
    std::printf("ratio spending summary / raw:  %.2f (target >= 0.60)\n", results[5].seconds / results[4].seconds);
    // Taking away the small run's peak removes the fixed cost of the process and leaves what the
    // extra rows add.
    std::printf("peak detailed expenses: %.1f MB (target < 128), %.1f MB above the 1/10 run (target < 16)\n",
                results[1].peak, results[1].peak - results[0].peak);
    std::printf("peak spending summary:  %.1f MB, %.1f MB above the 1/10 run\n", results[4].peak,
                results[4].peak - results[3].peak);
    return 0;
}
