/*
 * Builds four kinds of report workbook from database queries, plus the account list that one of
 * them can be filtered by. A run refuses an empty selection, gathers conditions and bound values
 * side by side, opens the query on its first row, finds the needed columns by name and feeds a
 * FrameWriter one row per record. Missing columns and unusable stored values are thrown and become
 * the outcome at the end of the run, while sheet errors come back through finish(). The column
 * numbers in the row code must match the order of the frame's columns.
 */
#include "reports/Workbooks.h"

#include "core/Amount.h"
#include "core/Databases.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <array>

namespace qor::reports {

namespace {

using sheet::HAlign;

// ---- Frames ----

FrameColumn column(const QString& header, double width, const sheet::Style& body, const sheet::Style& total,
                   bool sum = false)
{
    return {header, width, body, total, sum};
}

// The style comes in by value, so a style shared by several columns keeps its own format.
sheet::Style withFormat(sheet::Style s, const QString& numFormat)
{
    s.numFormat = numFormat;
    return s;
}

// ---- Reading ----

// Who a row belongs to, put into words only when one of its values fails.
struct Who {
    enum Kind { Account, Member, Card };
    Kind kind;
    // Account and Card use only first; Member puts the name in first and the card in second.
    QString first, second;
    QString text() const
    {
        switch (kind) {
        case Account:
            return QStringLiteral("conta \"%1\"").arg(first);
        case Member:
            return QStringLiteral("associado \"%1\" (cartão %2)").arg(first, second);
        case Card:
            break;
        }
        return QStringLiteral("cartão %1").arg(first);
    }
};

// A failure of a stored value, told with its column and the row it belongs to.
Failure nullValue(const QString& column, const Who& who)
{
    return Failure(Failure::kInvalidNull,
                   QStringLiteral("Uso inválido de Null: a coluna %1 de %2 está vazia.").arg(column, who.text()));
}

Failure notNumber(const QString& column, const Who& who, const QString& value)
{
    QString shown = value;
    // At most 40 characters of the stored value are quoted, which keeps the message short when a
    // column holds a long text.
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return ConversionError(QStringLiteral("Tipos incompatíveis: a coluna %1 de %2 tem \"%3\", que não é um número.")
                               .arg(column, who.text(), shown));
}

// Columns of the running statement found once by name (letter case blind), values read from its
// current row.
class Fields {
public:
    // The statement is held by reference and must outlive this object; each step changes what the
    // readers below return.
    explicit Fields(db::Statement& st) : st_(st) {}

    // The runs call this before they open a sheet, so a missing column stops them before a file is
    // started.
    int need(const QString& name)
    {
        const int i = st_.columnIndex(name);
        if (i < 0)
            throw db::Error(QStringLiteral("Item não encontrado nesta coleção: ") + name, Failure::kItemNotFound);
        // names_ is indexed by column number and grows as needed: finding column 7 first makes
        // eight entries, seven of them empty. The readers that name a column in their failure need
        // an index that came from here.
        names_.resize(std::max<qsizetype>(names_.size(), i + 1));
        names_[i] = name;
        return i;
    }
    bool isNull(int i) const { return st_.columnIsNull(i); }
    // Null gives the null text.
    QString trimmed(int i) const { return isNull(i) ? QString() : st_.columnText(i).trimmed(); }
    // A text that must be there.
    QString required(int i, const Who& who) const
    {
        if (isNull(i))
            throw nullValue(names_[i], who);
        return st_.columnText(i).trimmed();
    }
    // An amount column compared with zero: Null or no number is a failure.
    core::Amount tested(int i, const Who& who) const
    {
        const QString t = required(i, who);
        const std::optional<core::Amount> v = ReadCents(t);
        if (!v)
            throw notNumber(names_[i], who, t);
        return *v;
    }
    // The signed amount of a positive amount column and its sign column.
    SignedAmount signedAmount(int amount, int sign, const Who& who) const
    {
        // Both columns are required, so a Null sign fails even beside a good amount.
        return SignedAmountOf(required(amount, who), required(sign, who));
    }
    const QString& name(int i) const { return names_[i]; }

private:
    db::Statement& st_;
    QVector<QString> names_;
};

// A list of values bound as one parameter.
struct Where {
    QStringList conditions;
    db::Params values;
    void add(const QString& condition, const QVariant& value)
    {
        // Condition and value are appended together, which keeps both lists in the order in which
        // the parameters are bound.
        conditions << condition;
        values << value;
    }
    void list(const QString& expression, const QVariantList& items)
    {
        // No items means no condition, so an empty choice lists everything rather than nothing.
        if (!items.isEmpty())
            add(db::InList(expression), db::JsonList(items));
    }
    QString text() const
    {
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
};

QVariantList trimmedTexts(const QStringList& texts)
{
    QVariantList out;
    for (const QString& t : texts)
        out << t.trimmed();
    return out;
}

// Card numbers compared as integers; a text that is none stays a text and matches nothing.
QVariantList cardNumbers(const QStringList& texts)
{
    QVariantList out;
    for (const QString& t : texts) {
        bool ok = false;
        // "000123" and "123" both become 123, just as the CAST on the column side of the condition
        // makes them equal.
        const qint64 n = t.trimmed().toLongLong(&ok);
        out << (ok ? QVariant(n) : QVariant(t.trimmed()));
    }
    return out;
}

// What a run needs besides its rows: the database, its statement, the first row found.
struct Source {
    // Declared before the statement, so that C++ destroys the statement first and the database it
    // runs on last.
    db::Database database;
    std::optional<db::Statement> statement;
    qint64 rows = 0; // what the query gives, for the progress window
};

// Opens read-only and steps to the first row; false when there is none.
// The progress window shows from the start: while the query runs it says so and its bar keeps
// moving; the writer then counts the rows on it. It closes here when nothing comes to write.
bool openAt(Source& s, const QString& title, const QString& path, const db::Key& key, const QString& sql,
            const db::Params& values, const WorkbookOptions& o)
{
    progress::IniciaProgressBar(0, 0);
    progress::ProgressStatus(QStringLiteral("Gerando Planilha ") + title);
    progress::ProgressFile(QStringLiteral("Lendo os dados... AGUARDE..."));
    bool rows = false;
    try {
        s.database = db::Database::open(path, key, db::Mode::ReadOnly, o.busyTimeoutMs);
        // Set before the count, so the window is served during that query as well as during the
        // first step.
        s.database.callDuringWork(&progress::Breathe);
        // The query becomes a subquery of the count, where an ending semicolon would be a syntax
        // error; the query itself is prepared below with its text unchanged. Both take the same
        // values, since the wrapping adds no parameter.
        QString counted = sql.trimmed();
        while (counted.endsWith(QLatin1Char(';')))
            counted.chop(1);
        s.rows = s.database.scalar(QStringLiteral("SELECT count(*) FROM (") + counted + QStringLiteral(")"), values)
                     .toLongLong();
        s.statement.emplace(s.database.prepareSingle(sql));
        s.statement->bindAll(values);
        // This step, not the count, decides whether there is data; the count only sizes the
        // progress bar.
        rows = s.statement->step();
    } catch (...) {
        // The window is already up and no writer exists yet to close it, so any failure closes it
        // here before going on to the caller.
        progress::FinalizarProgressBar();
        throw;
    }
    if (!rows)
        progress::FinalizarProgressBar();
    return rows;
}

// A day of "yyyy-mm-dd[ time]" or "dd/mm/yyyy" the sheet can hold; nothing for any other text.
std::optional<QDate> dayOf(const QString& t)
{
    // Takes exactly len digits and gives up at any other character or at the end of the text, so
    // signs and blanks are refused.
    auto num = [&t](qsizetype from, qsizetype len, int* out) {
        int v = 0;
        for (qsizetype i = from; i < from + len; ++i) {
            if (i >= t.size() || t[i] < '0' || t[i] > '9')
                return false;
            v = v * 10 + (t[i].unicode() - '0');
        }
        *out = v;
        return true;
    };
    int y = 0, m = 0, d = 0;
    bool ok = false;
    // The size is tested first, which keeps the index reads in range. What follows the blank or
    // the T is not read: "2024-05-07 13:45" gives 7 May 2024.
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && (t.size() == 10 || t[10] == ' ' || t[10] == 'T'))
        ok = num(0, 4, &y) && num(5, 2, &m) && num(8, 2, &d);
    else if (t.size() == 10 && t[2] == '/' && t[5] == '/')
        ok = num(0, 2, &d) && num(3, 2, &m) && num(6, 4, &y);
    if (!ok)
        return std::nullopt;
    // Digits alone do not make a day: 30/02/2024 is refused by isValid() and 31/12/1899 by the
    // year test. dayOrText() then writes the stored text instead.
    const QDate day(y, m, d);
    if (!day.isValid() || day.year() < 1900)
        return std::nullopt;
    return day;
}

void dayOrText(FrameWriter& w, int col, const QString& trimmed)
{
    // The cell is left unwritten, and nextRow() fills it with the column's styled blank.
    if (trimmed.isEmpty())
        return;
    if (const auto day = dayOf(trimmed))
        w.date(col, *day);
    else
        w.text(col, trimmed);
}

void textCell(FrameWriter& w, int col, const QString& trimmed)
{
    if (!trimmed.isEmpty())
        w.text(col, trimmed);
}

// "Ativo", "Cancelado" or nothing, from the code upper-cased but not trimmed.
void statusCell(FrameWriter& w, int col, const Fields& f, db::Statement& st, int status)
{
    if (f.isNull(status))
        return;
    // Read from the statement itself because Fields::trimmed() would cut blanks: "a2" counts as
    // Ativo, while "A2 " leaves the cell blank.
    const QString code = st.columnText(status).toUpper();
    if (code == QLatin1String("A2"))
        w.text(col, QStringLiteral("Ativo"));
    else if (code == QLatin1String("C2"))
        w.text(col, QStringLiteral("Cancelado"));
}

// The amount cell of a column tested for being positive.
void positiveAmount(FrameWriter& w, int col, const Fields& f, int amount, int sign, const Who& who)
{
    // The amount is tested first: zero or less leaves the cell blank without looking at the sign,
    // so a Null sign does not fail the run there. A Null amount still does.
    if (f.tested(amount, who) > core::Amount())
        w.amount(col, f.signedAmount(amount, sign, who));
}

// ---- Control-account summary ----

WorkbookOutcome controlAccountSheet(const QString& path, const db::Key& key, const QString& sql,
                                    const db::Params& values, const WorkbookOptions& o)
{
    try {
        Source s;
        if (!openAt(s, CentroCustoFrame().title, path, key, sql, values, o))
            return NoDataOutcome();
        db::Statement& st = *s.statement;
        Fields f(st);
        const int account = f.need(QStringLiteral("BasicControlAccountNumber"));
        // Balances and signs are paired by position: 30 days goes with SignIndicator5 and 120 days
        // with SignIndicator8.
        const std::array<int, 4> balances = {f.need(QStringLiteral("BasicControlAccountBalanceof30days")),
                                             f.need(QStringLiteral("BasicControlAccountBalanceof60days")),
                                             f.need(QStringLiteral("BasicControlAccountBalanceof90days")),
                                             f.need(QStringLiteral("BasicControlAccountBalanceof120days"))};
        const std::array<int, 4> signs = {
            f.need(QStringLiteral("SignIndicator5")), f.need(QStringLiteral("SignIndicator6")),
            f.need(QStringLiteral("SignIndicator7")), f.need(QStringLiteral("SignIndicator8"))};
        ui::WaitCursor wait;
        FrameWriter w(CentroCustoFrame(), o);
        // When begin() fails the rows are skipped, and finish() reports the failure the writer
        // kept.
        if (w.begin(s.rows).isEmpty()) {
            // The row is read before any step because openAt() has already moved to the first one.
            // nextRow() comes first in the condition, so a failed writer ends the loop without
            // another step.
            do {
                const QString code = f.trimmed(account);
                textCell(w, 1, code);
                const Who who{Who::Account, code, {}};
                for (int k = 0; k < 4; ++k)
                    positiveAmount(w, 2 + k, f, balances[k], signs[k], who);
            } while (w.nextRow() && st.step());
        }
        return w.finish();
    } catch (const Failure& e) {
        return FailureOutcome(e, path);
    }
}

// ---- LW statement summaries ----

// The filters the two summary workbooks share, in their order.
Where summaryFilters(const LwChoices& c)
{
    Where w;
    // These expressions name the table as A, so the query they are added to must use that alias.
    // The cards go through cardNumbers() because their column is cast to an integer; the other
    // three compare trimmed text without regard to letter case.
    w.list(QStringLiteral("TRIM(A.CardmemberEmbossedName) COLLATE NOCASE"), trimmedTexts(c.names));
    w.list(QStringLiteral("CAST(TRIM(A.CardmemberAccountNumber) AS INTEGER)"), cardNumbers(c.cards));
    w.list(QStringLiteral("TRIM(A.BasicControlAccountNumber) COLLATE NOCASE"), trimmedTexts(c.centres));
    w.list(QStringLiteral("TRIM(A.EmployeeID) COLLATE NOCASE"), trimmedTexts(c.registrations));
    return w;
}

// The columns A to E both summaries begin with; returns who the row belongs to.
struct MemberColumns {
    int name, card, employee, centre, status;
    explicit MemberColumns(Fields& f)
        : name(f.need(QStringLiteral("CardMemberEmbossedName"))),
          card(f.need(QStringLiteral("CardMemberAccountNumber"))), employee(f.need(QStringLiteral("EmployeeID"))),
          centre(f.need(QStringLiteral("BasicControlAccountNumber"))),
          status(f.need(QStringLiteral("CardmemberStatusCode")))
    {
    }
    Who write(FrameWriter& w, const Fields& f, db::Statement& st) const
    {
        // Built before the cells, from the same name and card that go into columns 1 and 2, so a
        // failure later in the row can name the member.
        Who who{Who::Member, f.trimmed(name), f.trimmed(card)};
        textCell(w, 1, who.first);
        w.card(2, who.second);
        textCell(w, 3, f.trimmed(employee));
        textCell(w, 4, f.trimmed(centre));
        statusCell(w, 5, f, st, status);
        return who;
    }
};

// The rate of a row in hundredths: nothing when empty or not above zero.
std::optional<qint64> usableRate(const Fields& f, int rate, const Who& who)
{
    // Null is read as empty here, unlike in the amount columns, so a row may lack its rate; a text
    // that is no number still fails the run.
    const QString t = f.trimmed(rate);
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<qint64> v = ReadHundredths(t);
    if (!v)
        throw notNumber(f.name(rate), who, t);
    return *v > 0 ? v : std::nullopt;
}

// Dollars times a rate in hundredths: reais, a half rounded to the even cent.
core::Amount converted(core::Amount dollars, qint64 rate, const Who& who)
{
    // 1010 cents times 525 is 530250, which over 100 gives 5302.5, and the half goes to the even
    // 5302: 10.10 dollars at 5.25 make 53.02 reais.
    const std::optional<core::Amount> reais = dollars.times(rate, 2, core::Rounding::HalfToEven);
    if (!reais)
        throw Failure(kOverflow,
                      QStringLiteral("Estouro de capacidade na conversão do saldo em dólar de %1.").arg(who.text()));
    return *reais;
}

} // namespace

// ---- Frames ----

const WorkbookFrame& CentroCustoFrame()
{
    // Built at the first call and kept until the program ends, which suits FrameWriter because it
    // holds the frame by reference. The other frames work the same way.
    static const WorkbookFrame frame = [] {
        WorkbookFrame f;
        f.stem = QStringLiteral("PlanilhaCentroCusto");
        f.title = QStringLiteral("Sumário por Centro de Custo");
        f.captions = {{2, 5, QStringLiteral("Débitos em atraso")}};
        sheet::Style caption = RowStyle(HAlign::Center);
        caption.fill = sheet::kPaletteLightGreen;
        f.captionStyle = caption;
        f.headerStyle = HeaderStyle();
        f.columns << column(QStringLiteral("Centro de Custo"), 19.5, RowStyle(HAlign::General, kTextFormat),
                            RowStyle());
        // These headers follow the order of the balances in controlAccountSheet(), which writes
        // them from column 2 on.
        for (const char* h : {"30 dias", "60 dias", "90 dias", "120 dias +"})
            f.columns << column(QString::fromUtf8(h), 15.4, RowStyle(HAlign::General, kAmountFormat),
                                RowStyle(HAlign::Right, kAmountFormat), true);
        return f;
    }();
    return frame;
}

const WorkbookFrame& ValoresEmAtrasoFrame()
{
    static const WorkbookFrame frame = [] {
        WorkbookFrame f;
        f.stem = QStringLiteral("PlanilhaValoresEmAtraso");
        f.title = QStringLiteral("Valores em atraso - Sintético");
        f.headerStyle = HeaderStyle();
        f.totalLabel = QStringLiteral("Total para o company");
        const sheet::Style centred = RowStyle(HAlign::Center);
        const sheet::Style amount = RowStyle(HAlign::Right, kAmountFormat);
        // The five columns that MemberColumns::write() fills. The card's record cells take the
        // 15-digit format, while its totals cell stays plain.
        f.columns << column(QStringLiteral("Nome do associado"), 29.4, RowStyle(), RowStyle())
                  << column(QStringLiteral("Número do cartão"), 18.4, withFormat(centred, kCardFormat), centred)
                  << column(QStringLiteral("Matricula"), 11.4, centred, centred)
                  << column(QStringLiteral("Centro de custo"), 18.4, centred, centred)
                  << column(QStringLiteral("Status do cartão"), 10.4, centred, centred);
        // Columns 6 to 11, in the order of the amounts array of ValoresEmAtrasoWorkbook().
        for (const char* h : {"Saldo Atual", "Saldo Em aberto", "Saldo a 30 dias", "Saldo a 60 dias", "Saldo a 90 dias",
                              "Saldo a 120 dias"})
            f.columns << column(QString::fromUtf8(h), 18.4, amount, amount, true);
        return f;
    }();
    return frame;
}

const WorkbookFrame& SumarioGastosFrame()
{
    static const WorkbookFrame frame = [] {
        WorkbookFrame f;
        f.stem = QStringLiteral("PlanilhaSumarioGastos");
        f.title = QStringLiteral("Sumário de gastos - Sintético");
        // Together the captions cover columns 1 to 18; column 19, the rate, has none.
        f.captions = {{1, 4, QStringLiteral("Dados Cadastrais")},
                      {5, 9, QStringLiteral("Mês Corrente")},
                      {10, 12, QStringLiteral("Próximo faturamento")},
                      {13, 16, QStringLiteral("Atrasos")},
                      {17, 18, QStringLiteral("Saldo atual")}};
        sheet::Style caption;
        caption.fill = sheet::kPaletteLightGreen;
        caption.hAlign = HAlign::Center;
        caption.vAlign = sheet::VAlign::Center;
        caption.box();
        f.captionStyle = caption;
        f.headerStyle = withFormat(HeaderStyle(), kAmountFormat);
        const sheet::Style centred = RowStyle(HAlign::Center);
        const sheet::Style amount = RowStyle(HAlign::Right, kAmountFormat);
        f.columns << column(QStringLiteral("Nome do associado"), 29.4, RowStyle(), RowStyle())
                  << column(QStringLiteral("Número do cartão"), 18.4, withFormat(centred, kCardFormat), centred)
                  << column(QStringLiteral("Matricula"), 11.4, centred, centred)
                  << column(QStringLiteral("Centro de custo"), 18.4, centred, centred)
                  << column(QStringLiteral("Status"), 10.4, centred, centred);
        // Columns 6 to 18. Reais and dollars come as a pair twice, in 10 and 11 for the next
        // billing and in 17 and 18 for the present balance, told apart by the captions of row 2.
        for (const char* h : {"Saldo", "Débitos em Dólar", "Conversão Saldo", "Pagamentos", "Reais", "Dólar",
                              "Créditos", "30 dias", "60 dias", "90 dias", "120 dias", "Reais", "Dolár"})
            f.columns << column(QString::fromUtf8(h), 18.4, amount, amount, true);
        // Not summed, since the rates of different rows do not add up to anything useful.
        f.columns << column(QStringLiteral("Taxa do dólar"), 18.4, amount, amount, false);
        return f;
    }();
    return frame;
}

const WorkbookFrame& DespesasDetalhadasFrame()
{
    static const WorkbookFrame frame = [] {
        WorkbookFrame f;
        f.stem = QStringLiteral("PlanilhaDespesasDetalhadas");
        f.title = QStringLiteral("Despesas detalhadas");
        f.headerStyle = HeaderStyle();
        const sheet::Style centred = RowStyle(HAlign::Center);
        const sheet::Style right = RowStyle(HAlign::Right);
        const sheet::Style amount = RowStyle(HAlign::Right, kAmountFormat);
        // A row's amount goes into column 8, 9 or 10, and those three are the summed ones. A new
        // column before them would shift the numbers used in the row code.
        f.columns << column(QStringLiteral("Nº do Cartão"), 19.5, withFormat(centred, kCardFormat), RowStyle())
                  << column(QStringLiteral("Nome"), 23.4, centred, centred)
                  << column(QStringLiteral("Nome da Empresa"), 20.4, centred, centred)
                  << column(QStringLiteral("Data"), 10.4, centred, centred)
                  << column(QStringLiteral("Descriçao"), 70.4, centred, centred)
                  << column(QStringLiteral("Centro de Custo"), 15.4, centred, amount)
                  << column(QStringLiteral("Matrícula"), 14.4, centred, amount)
                  << column(QStringLiteral("Valor em Reais"), 15.4, amount, amount, true)
                  << column(QStringLiteral("Valor em Moeda Extrangeira"), 15.4, amount, amount, true)
                  << column(QStringLiteral("Pagamentos"), 15.4, amount, amount, true)
                  << column(QStringLiteral("Data Vencimento"), 15.4, right, amount);
        return f;
    }();
    return frame;
}

bool IsPayment(const QString& description)
{
    // The phrases are compared with an upper-cased text, so an entry holding a small letter would
    // never match.
    static const QStringList payments = {QStringLiteral("PAGAMENTO RECEBIDO - OBRIGADO"),
                                         QStringLiteral("CREDITO REFERENTE A ALOCACAO DE PAGAMENTOS"),
                                         QStringLiteral("DEBITO REFERENTE A ALOCACAO DE PAGAMENTOS"),
                                         QStringLiteral("X23 CREDITO REFERENTE A CONVERSAO DO SALDO EM DOLAR"),
                                         QStringLiteral("PAGAMENTO ATRAVES DE DEBITO")};
    const QString up = description.trimmed().toUpper();
    // A phrase may stand anywhere in the text: "Pagamento recebido - Obrigado 05/03" is a payment.
    for (const QString& p : payments)
        if (up.contains(p))
            return true;
    return false;
}

// ---- Control-account summary ----

WorkbookOutcome CentroCustoWorkbook(const QString& file, const QStringList& accounts, const WorkbookOptions& options)
{
    if (file.trimmed().isEmpty())
        return NoSelectionOutcome();
    Where w;
    w.list(QStringLiteral("TRIM(BasicControlAccountNumber) COLLATE NOCASE"), trimmedTexts(accounts));
    // Added whether or not accounts are chosen, so rows with another currency code stay out of the
    // totals.
    w.add(QStringLiteral("TRIM(CurrencyIndicator) = ?"), QStringLiteral("986"));
    return controlAccountSheet(StatementPath(file), core::modelKey(),
                               QStringLiteral("SELECT * FROM TB_Account_Transactions_Summary3") + w.text(), w.values,
                               options);
}

WorkbookOutcome CentroCustoGeralWorkbook(const Selection& selection, const QStringList& accounts,
                                         const WorkbookOptions& options)
{
    // The file name alone is not enough here: company, month and year come from the group, so a
    // selection without one is refused.
    if (selection.file.trimmed().isEmpty() || !selection.group)
        return NoSelectionOutcome();
    const core::StatementGroup& g = *selection.group;
    Where w;
    if (!g.company.isEmpty())
        w.add(QStringLiteral("COALESCE(CompanyNumber, '') = ?"), g.company);
    w.list(QStringLiteral("TRIM(BasicControlAccountNumber) COLLATE NOCASE"), trimmedTexts(accounts));
    // The month and year of import as the history list reads them.
    w.add(QStringLiteral("CAST(strftime('%m', DataImportacaoArquivo) AS INTEGER) = ?"), g.month);
    // strftime gives text such as '03'; the CAST makes it 3, so month and year are compared as
    // numbers.
    w.add(QStringLiteral("CAST(strftime('%Y', DataImportacaoArquivo) AS INTEGER) = ?"), g.year);
    // These rows lie in the index database, not in a statement file, so its own path and key are
    // used.
    return controlAccountSheet(core::indexDbPath(), core::indexKey(),
                               QStringLiteral("SELECT * FROM TB_Account_Transactions_Summary3") + w.text(), w.values,
                               options);
}

// Returns nothing on success, with the list filled; a returned outcome is a message to show and
// goes with an empty list.
std::optional<WorkbookOutcome> ControlAccountItems(const Selection& selection, FilterItems* items,
                                                   const WorkbookOptions& options)
{
    items->clear();
    if (selection.file.trimmed().isEmpty() || !selection.group)
        return NoSelectionOutcome();
    const QString path = core::indexDbPath();
    try {
        db::Database d = db::Database::open(path, core::indexKey(), db::Mode::ReadOnly, options.busyTimeoutMs);
        // Grouping without regard to letter case gives one item per account, however many rows it
        // has. No month is asked for, so an account may be offered that the selected month lacks.
        db::Statement st = d.prepareSingle(
            QStringLiteral("SELECT TRIM(BasicControlAccountNumber) FROM TB_Account_Transactions_Summary3 "
                           "WHERE COALESCE(CompanyNumber, '') = ? AND BasicControlAccountNumber IS NOT NULL "
                           "GROUP BY TRIM(BasicControlAccountNumber) COLLATE NOCASE"));
        st.bindValues(selection.group->company);
        int n = 0;
        while (st.step()) {
            const QString account = st.columnText(0);
            // The code is set, so ItemCode() returns the whole account; cutting the text at its
            // first dash would turn account 12-A, shown as 12-A-12-A, into 12. The number is just
            // the item's place in the list, from 0.
            items->push_back({account + '-' + account, n++, account, false});
        }
    } catch (const Failure& e) {
        // Drops the accounts read before the failure, so that a part is not taken for the whole
        // list.
        items->clear();
        return FailureOutcome(e, path);
    }
    return std::nullopt;
}

// ---- Overdue balances ----

WorkbookOutcome ValoresEmAtrasoWorkbook(const QString& file, const LwChoices& choices, const WorkbookOptions& options)
{
    if (file.trimmed().isEmpty())
        return NoSelectionOutcome();
    const QString path = StatementPath(file);
    const Where where = summaryFilters(choices);
    try {
        Source s;
        if (!openAt(s, ValoresEmAtrasoFrame().title, path, core::modelKey(),
                    QStringLiteral("SELECT A.* FROM TB_Transactions_Summary2 AS A") + where.text(), where.values,
                    options))
            return NoDataOutcome();
        db::Statement& st = *s.statement;
        Fields f(st);
        const MemberColumns member(f);
        const std::array<int, 6> amounts = {
            f.need(QStringLiteral("cardMemberBalance")),         f.need(QStringLiteral("previousCardMemberBalance")),
            f.need(QStringLiteral("CardmemberBalanceof30days")), f.need(QStringLiteral("CardmemberBalanceof60days")),
            f.need(QStringLiteral("CardmemberBalanceof90days")), f.need(QStringLiteral("CardmemberBalanceof120days"))};
        // Each amount is read with the sign at the same position, so the two arrays must change
        // together.
        const std::array<int, 6> signs = {
            f.need(QStringLiteral("SignIndicator3")), f.need(QStringLiteral("SignIndicator4")),
            f.need(QStringLiteral("SignIndicator7")), f.need(QStringLiteral("SignIndicator8")),
            f.need(QStringLiteral("SignIndicator9")), f.need(QStringLiteral("SignIndicator10"))};
        ui::WaitCursor wait;
        FrameWriter w(ValoresEmAtrasoFrame(), options);
        if (w.begin(s.rows).isEmpty()) {
            do {
                const Who who = member.write(w, f, st);
                // Columns 6 to 11. A balance of zero stays blank and adds nothing to the totals.
                for (int k = 0; k < 6; ++k)
                    positiveAmount(w, 6 + k, f, amounts[k], signs[k], who);
            } while (w.nextRow() && st.step());
        }
        return w.finish();
    } catch (const Failure& e) {
        return FailureOutcome(e, path);
    }
}

// ---- Spending summary ----

WorkbookOutcome SumarioGastosWorkbook(const QString& file, const LwChoices& choices, const WorkbookOptions& options)
{
    if (file.trimmed().isEmpty())
        return NoSelectionOutcome();
    const QString path = StatementPath(file);
    Where where = summaryFilters(choices);
    // The currency letter before "_LW" (never the name's first character).
    const QString up = file.toUpper();
    // The search runs on the upper-cased name, so small letters count too. With neither marker in
    // the name no currency condition is set.
    if (up.indexOf(QLatin1String("U_LW"), 1) >= 0)
        where.add(QStringLiteral("TRIM(A.CurrencyIndicator) = ?"), QStringLiteral("840"));
    if (up.indexOf(QLatin1String("L_LW"), 1) >= 0)
        where.add(QStringLiteral("TRIM(A.CurrencyIndicator) = ?"), QStringLiteral("986"));
    // A summary row is listed once, however many card-member rows its card has.
    if (!choices.companies.isEmpty())
        where.add(QStringLiteral("EXISTS (SELECT 1 FROM CMR_CardMember AS B WHERE B.CMR_NumCartaoPrinc = "
                                 "CAST(TRIM(A.CardmemberAccountNumber) AS INTEGER) AND ") +
                      db::InList(QStringLiteral("B.CMR_NumComp")) + ')',
                  db::JsonList(choices.companies));
    try {
        Source s;
        if (!openAt(s, SumarioGastosFrame().title, path, core::modelKey(),
                    QStringLiteral("SELECT A.* FROM TB_Transactions_Summary2 AS A") + where.text(), where.values,
                    options))
            return NoDataOutcome();
        db::Statement& st = *s.statement;
        Fields f(st);
        const MemberColumns member(f);
        const int balance = f.need(QStringLiteral("cardMemberBalance"));
        const std::array<int, 4> late = {
            f.need(QStringLiteral("CardmemberBalanceof30days")), f.need(QStringLiteral("CardmemberBalanceof60days")),
            f.need(QStringLiteral("CardmemberBalanceof90days")), f.need(QStringLiteral("CardmemberBalanceof120days"))};
        // Paired with late by position. The late amounts serve twice in a row: in the total of
        // column 6 and, with these signs, in columns 13 to 16.
        const std::array<int, 4> lateSigns = {
            f.need(QStringLiteral("SignIndicator7")), f.need(QStringLiteral("SignIndicator8")),
            f.need(QStringLiteral("SignIndicator9")), f.need(QStringLiteral("SignIndicator10"))};
        const int dollar = f.need(QStringLiteral("cardMemberBalancedolar"));
        const int dollarSign = f.need(QStringLiteral("SignIndicator11"));
        const int rate = f.need(QStringLiteral("DollarBalanceConversionRateCycleCut"));
        const int payments = f.need(QStringLiteral("SomaPagamentos"));
        const int previous = f.need(QStringLiteral("previousCardMemberBalance"));
        const int previousSign = f.need(QStringLiteral("SignIndicator4"));
        const int previousDollar = f.need(QStringLiteral("previousCardMemberBalanceDolar"));
        const int previousDollarSign = f.need(QStringLiteral("SignIndicator12"));
        const int credits = f.need(QStringLiteral("CardMemberCredits"));

        ui::WaitCursor wait;
        FrameWriter w(SumarioGastosFrame(), options);
        if (w.begin(s.rows).isEmpty()) {
            do {
                const Who who = member.write(w, f, st);
                // F: the positive stored amounts added up, their signs left aside.
                std::optional<core::Amount> total = core::Amount();
                // Amounts of zero or less add nothing but are still read, so a Null among them
                // fails the run. A balance of 100.00 and 20.00 at 30 days give 120.00, even when a
                // sign column holds a minus.
                for (int column : {balance, late[0], late[1], late[2], late[3]}) {
                    const core::Amount v = f.tested(column, who);
                    // The assignment inside the test both keeps the new sum and catches an
                    // overflow, which leaves total empty.
                    if (v > core::Amount() && !(total = total->plus(v)))
                        throw Failure(kOverflow,
                                      QStringLiteral("Estouro de capacidade no saldo de %1.").arg(who.text()));
                }
                // Written even when zero, unlike the cells of positiveAmount(); the formula of
                // column 17 uses it.
                w.amount(6, *total);
                // Read before the dollars, so an unreadable rate fails the run even when the row
                // has nothing to convert.
                const std::optional<qint64> rateHundredths = usableRate(f, rate, who);
                const core::Amount dollars = f.tested(dollar, who);
                if (dollars > core::Amount()) {
                    const SignedAmount g = f.signedAmount(dollar, dollarSign, who);
                    w.amount(7, g);
                    if (rateHundredths) {
                        // The dollars are converted without their sign, which is put on
                        // afterwards: 10.10 dollars with "-" at 5.25 give -53.02. Without a usable
                        // rate column 8 stays blank, while column 7 is still written.
                        const core::Amount reais = converted(dollars, *rateHundredths, who);
                        w.amount(8, f.required(dollarSign, who) == QLatin1String("-") ? -reais : reais);
                    }
                }
                // No sign column is read for the payments, so a plus is passed; the credits in
                // column 12 are treated the same way. A Null in either fails the run.
                w.amount(9, SignedAmountOf(f.required(payments, who), QStringLiteral("+")));
                positiveAmount(w, 10, f, previous, previousSign, who);
                // Kept beyond its own cell because column 18 repeats it; it stays empty when
                // column 11 is left blank.
                std::optional<SignedAmount> nextDollar;
                if (f.tested(previousDollar, who) > core::Amount()) {
                    nextDollar = f.signedAmount(previousDollar, previousDollarSign, who);
                    w.amount(11, *nextDollar);
                }
                w.amount(12, SignedAmountOf(f.required(credits, who), QStringLiteral("+")));
                for (int k = 0; k < 4; ++k)
                    positiveAmount(w, 13 + k, f, late[k], lateSigns[k], who);
                const QString r = QString::number(w.row());
                // Has to come after columns 6, 9, 10 and 12, since valueOf() returns what this row
                // has written so far and 0 for a blank. In row 4 the formula is =F4+J4+L4+I4; with
                // 120.00, 30.00, 0.00 and 50.00 the stored result is 200.00.
                w.formula(17, QStringLiteral("=F%1+J%1+L%1+I%1").arg(r),
                          w.valueOf(6) + w.valueOf(10) + w.valueOf(12) + w.valueOf(9));
                if (nextDollar)
                    w.amount(18, *nextDollar);
                if (rateHundredths)
                    w.hundredths(19, *rateHundredths);
            } while (w.nextRow() && st.step());
        }
        return w.finish();
    } catch (const Failure& e) {
        return FailureOutcome(e, path);
    }
}

// ---- Detailed expenses ----

WorkbookOutcome DespesasDetalhadasWorkbook(const QString& file, const core::ReportQuery& query,
                                           const WorkbookOptions& options)
{
    if (file.trimmed().isEmpty())
        return NoSelectionOutcome();
    const QString path = StatementPath(file);
    try {
        Source s;
        // The caller supplies the query, which must yield the columns looked up below under those
        // names; need() fails the run otherwise.
        if (!openAt(s, DespesasDetalhadasFrame().title, path, core::modelKey(), query.sql, query.values, options))
            return NoDataOutcome();
        db::Statement& st = *s.statement;
        Fields f(st);
        const int card = f.need(QStringLiteral("CMR_NumCartaoGasto"));
        const int holder = f.need(QStringLiteral("CMR_NomePortador"));
        const int company = f.need(QStringLiteral("EMP_NomeComp"));
        const int day = f.need(QStringLiteral("TRA_DtTransa"));
        const int description = f.need(QStringLiteral("TRA_DescTransa"));
        const int centre = f.need(QStringLiteral("CMR_CentroDeCusto"));
        const int employee = f.need(QStringLiteral("CMR_RegFunc"));
        const int amount = f.need(QStringLiteral("TRA_ValTransa"));
        const int sign = f.need(QStringLiteral("TRA_SinalTransa"));
        const int currency = f.need(QStringLiteral("TRA_CodMoeda"));
        const int due = f.need(QStringLiteral("TraDataVencimento"));

        ui::WaitCursor wait;
        FrameWriter w(DespesasDetalhadasFrame(), options);
        if (w.begin(s.rows).isEmpty()) {
            // nextRow() is called inside the body, not in the loop condition, because a skipped
            // row goes by continue straight to st.step() and must take no sheet row. If all rows
            // are skipped the sheet still gets its totals, in row 5 below an empty row 4.
            do {
                // A card member without transactions has no line of its own.
                if (f.isNull(amount) && f.isNull(sign))
                    continue;
                const Who who{Who::Card, f.trimmed(card), {}};
                w.card(1, who.first);
                textCell(w, 2, f.trimmed(holder));
                textCell(w, 3, f.trimmed(company));
                dayOrText(w, 4, f.trimmed(day));
                const QString text = f.trimmed(description);
                textCell(w, 5, text);
                textCell(w, 6, f.trimmed(centre));
                textCell(w, 7, f.trimmed(employee));
                // A row is skipped only when amount and sign are both Null; with just one of them
                // Null this call fails the run.
                const SignedAmount a = f.signedAmount(amount, sign, who);
                bool reais = false;
                if (!f.isNull(currency)) {
                    bool ok = false;
                    // toLongLong() also gives 0 for a text that is no number, so ok must hold too:
                    // "000" is taken as reais, "abc" is not.
                    reais = st.columnText(currency).trimmed().toLongLong(&ok) == 0 && ok;
                }
                // A payment goes to column 10 whatever its currency; otherwise currency code zero
                // goes to column 8 and the rest to column 9, so an amount enters one total only.
                w.amount(IsPayment(text) ? 10 : reais ? 8 : 9, a);
                dayOrText(w, 11, f.trimmed(due));
                // A failed writer ends the loop here, and finish() then gives the reason.
                if (!w.nextRow())
                    break;
            } while (st.step());
        }
        return w.finish();
    } catch (const Failure& e) {
        return FailureOutcome(e, path);
    }
}

} // namespace qor::reports
