/*
 * Builds a temporary installation with one statement database and an index, and fills the query
 * values the export assistant works from. reset() recreates the statement, the empty output
 * folder, the setup file and the query values; selectionFor() then hands a test a copy with the
 * report types it wants. AssistantTest shares one AssistantInstall through the static fx and
 * resets it before each test. The session's statement and the import directory are process-wide,
 * so the destructor clears them. FileSizeLimit and Cp1252Lines() serve tests of failing writes and
 * of file bytes.
 */
#pragma once
// A small statement for the export assistant's tests: three cards of one company, ordered by
// holder name: "ANA" with two dollar rows (one a payment), "JO/ÃO; ŁUK" without transactions,
// "SILVA, ANA" with three real rows (a payment, a description with ";" and ",", a code 13) and two
// dollar rows (a quote in the description, a credit). The query values are built as the report
// window builds them: SQL with bound values and the statement they were built for.
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/ReportQueries.h"
#include "core/Session.h"
#include "import/Cp1252.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <ostream>
#include <sys/resource.h>

// Placed in Qt's namespace so that GoogleTest finds it by argument-dependent lookup and prints a
// failing QString as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qor::test {

// A TQ statement due on 10/03/2024, imported on 15/03/2024 10:10:10.
inline const QString kAssistantStatement = QStringLiteral("Vemla0011503202410101020240310.DAT");
inline const QString kAssistantRowText = QStringLiteral("10/03/2024");

// The same numbers stand as literals in the SQL below, so change both together. Sorted by holder
// the cards come out as C, B, A.
inline constexpr qint64 kCardA = 376612345678901; // SILVA, ANA
inline constexpr qint64 kCardB = 376698765432109; // JO/ÃO; ŁUK
inline constexpr qint64 kCardC = 376655555512345; // ANA

class AssistantInstall {
public:
    AssistantInstall() : importDir(inst.app() + "/Importados"), outDir(inst.app() + "/Saida")
    {
        QDir().mkpath(importDir);
        setupFile_ = readFile(inst.path("DBConnect.ini"));
        // Runs once: reset() does not touch the index database, so a test's changes to it would
        // stay for the next.
        fillIndex();
        reset();
    }

    // Back to the installation as made: the statement, an empty output folder, the session's
    // statement, the query values and the setup file.
    void reset()
    {
        QDir(outDir).removeRecursively();
        QDir().mkpath(outDir);
        for (const QString& f : QDir(importDir).entryList(QDir::Files))
            QFile::remove(QDir(importDir).filePath(f));
        writeFile(inst.path("DBConnect.ini"), setupFile_);
        test::setImportDirectory(importDir);
        core::session().setStatementFile(kAssistantStatement);
        core::session().setStatementIsLW(false);
        selection = {};
        statement(kAssistantStatement);
        buildQueries();
    }
    ~AssistantInstall()
    {
        // Both settings name things inside inst, which is destroyed after this body has run.
        test::setImportDirectory({});
        core::session().setStatementFile({});
    }

    QString path(const QString& name) const { return QDir(importDir).filePath(name); }
    QString out(const QString& name) const { return QDir(outDir).filePath(name); }
    QString folder() const { return outDir + '/'; }

    // The statement database under `name`, with `extra` SQL run after the common rows.
    void statement(const QString& name, const QString& extra = {}) const
    {
        const QString p = path(name);
        // QFile::copy() does not overwrite, so an existing file of that name has to go first.
        QFile::remove(p);
        if (!QFile::copy(core::modelDbPath(), p))
            ADD_FAILURE() << "cannot copy the model";
        // The copy takes over the model's permissions; a read-only model would otherwise give a
        // database that refuses the inserts.
        QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db::Database st = core::openStatement(p);
        // Money is in integer cents with the sign in its own column, and the rate in thousandths:
        // 2845 is 2,845. EMP_NumCartaoPrinc holds the card itself here, which is what the queries
        // join on. Cost centre 'A-10' has no description row, so that card's description comes
        // back null. 'ANUIDADE' is a real row inserted after the dollar rows, so ordering by
        // currency moves it ahead of them.
        st.execScript(QStringLiteral(R"(
INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc, EMP_TxConvUSDpR,
  EMP_SinalSaldoConvR, EMP_SaldoUSDConvR, EMP_SinalSaldoAntR, EMP_SaldoAntR, EMP_SinalSaldoPagarR, EMP_SaldoPagarR,
  EMP_SinalSaldoAntUSD, EMP_SaldoAntUSD, EMP_SinalSaldoPagarUSD, EMP_SaldoPagarUSD) VALUES
 (10, 376612345678901, 'ACME', '2024-03-10 00:00:00', 2845, '+', 11238, '-', 1000, '+', 111111, '+', 0, '+', 3950),
 (10, 376698765432109, 'ACME', '2024-03-10 00:00:00', 2845, '+', 0, '+', 0, '+', 0, '+', 0, '+', 0),
 (10, 376655555512345, 'ACME', '2024-03-10 00:00:00', 2845, '+', 5690, '+', 0, '-', 250, '-', 100, '+', 2000);
INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc, CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES
 (10, 376600000000001, '0012', 'VENDAS');
INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,
  CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento) VALUES
 (10, 376600000000001, '0012', 376612345678901, 1, 'SILVA, ANA', 'F001', '2020-03-05 00:00:00', NULL),
 (10, 376600000000001, 'A-10', 376698765432109, 2, 'JO/ÃO; ŁUK', 'F002', NULL, '2024-02-29 00:00:00'),
 (10, 376600000000001, '0012', 376655555512345, 3, 'ANA', NULL, NULL, NULL);
INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, TRA_ValTransa,
  TRA_IndGasto, TRA_DescTransa) VALUES
 (376612345678901, 0, '2024-03-01 00:00:00', '-', 12345, 11, 'PAGAMENTO'),
 (376612345678901, 0, '2024-03-02 00:00:00', '+', 123456, 5, 'Hotel; Rio, RJ'),
 (376612345678901, 1, '2024-03-03 00:00:00', '+', 5000, 13, 'HOTEL "NY"'),
 (376612345678901, 1, '2024-03-04 00:00:00', '-', 1050, 7, 'REEMBOLSO'),
 (376612345678901, 0, '2024-03-07 00:00:00', '+', 700, 13, 'ANUIDADE'),
 (376655555512345, 1, '2024-03-05 00:00:00', '+', 2000, 14, 'PAG;TO 1,5'),
 (376655555512345, 1, '2024-03-06 00:00:00', '+', 300, 4, 'TAXI');
)") + extra);
    }

    static void fillIndex()
    {
        // ANA's card is left out of the index and a card of company 20 is added: a cardholder
        // query for company 10 yields JO/ÃO and then SILVA, so its result differs from the
        // statement's three cards.
        core::openIndex().execScript(QStringLiteral(R"(
INSERT INTO Vidariziz (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_ContaCliente,
  CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento, CMR_DtGeracao) VALUES
 (10, 376600000000001, '0012', 376612345678901, 1, 'SILVA, ANA', 'F001', '2020-03-05 00:00:00', NULL,
  '2024-03-15 10:10:10'),
 (10, 376600000000001, 'A-10', 376698765432109, 2, 'JO/ÃO; ŁUK', 'F002', NULL, '2024-02-29 00:00:00',
  '2024-03-15 10:10:10'),
 (20, 376600000000002, '0099', 376600000000099, 9, 'OUTRA EMPRESA', 'F099', NULL, NULL, '2024-03-15 10:10:10');
)"));
    }

    // The four query values, for company 10 (a bound list, as the report window binds it).
    void buildQueries(const QString& statementFile = kAssistantStatement)
    {
        // One JSON array fills the single placeholder of InList() in each query, however many
        // companies it lists.
        const db::Params company = {db::JsonList({10})};
        const QString where = " WHERE " + db::InList("CMR_CardMember.CMR_NumComp");
        // The LEFT JOIN keeps a card without transactions as one row with null TRA_ columns; the
        // INNER JOIN drops a card that has no EMP_Empresa row.
        const QString join = " FROM CMR_CardMember LEFT JOIN TRA_Transacao ON CMR_CardMember.CMR_NumCartaoGasto = "
                             "TRA_Transacao.TRA_NumCartaoGasto INNER JOIN EMP_Empresa ON "
                             "CMR_CardMember.CMR_NumCartaoGasto = EMP_Empresa.EMP_NumCartaoPrinc";
        const QString balances =
            "EMP_TxConvUSDpR, EMP_SinalSaldoConvR, EMP_SaldoUSDConvR, EMP_SinalSaldoAntR, EMP_SaldoAntR, "
            "EMP_SinalSaldoPagarR, EMP_SaldoPagarR, EMP_SinalSaldoAntUSD, EMP_SaldoAntUSD, EMP_SinalSaldoPagarUSD, "
            "EMP_SaldoPagarUSD";
        selection.gstrSqlPortadores = {"SELECT CMR_DtRenovacao, CMR_DtGeracao, CMR_NumComp, CMR_NumCartaoPrinc, "
                                       "CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_NomePortador, CMR_RegFunc, "
                                       "CMR_DtCancelamento FROM Vidariziz WHERE " +
                                           db::InList("CMR_NumComp") + " ORDER BY CMR_NomePortador",
                                       company, statementFile};
        selection.gstrSqlSumario = {
            "SELECT EMP_Empresa.EMP_DtVenc AS EMP_DtVenc, EMP_Empresa.EMP_NumComp AS EMP_NumComp, "
            "CMR_CardMember.CMR_NumCartaoGasto AS CMR_NumCartaoGasto, CMR_CardMember.CMR_NomePortador "
            "AS CMR_NomePortador, TRA_CodMoeda, TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, " +
                balances + join + where +
                " ORDER BY CMR_CardMember.CMR_NomePortador, EMP_NumComp, CMR_NumCartaoGasto, "
                "TRA_Transacao.TRA_Id;",
            company, statementFile};
        // Currency comes before date in the order, so a card's real rows form one block and its
        // dollar rows the next: for SILVA, PAGAMENTO, Hotel and ANUIDADE, then HOTEL "NY" and
        // REEMBOLSO.
        selection.gstrSqlExtrato = {
            "SELECT CMR_CardMember.CMR_RegFunc AS CMR_RegFunc, CMR_CardMember.CMR_NumCartaoGasto AS "
            "CMR_NumCartaoGasto, CMR_CardMember.CMR_NumCartaoPrinc AS CMR_NumCartaoPrinc, "
            "CMR_CardMember.CMR_CentroDeCusto AS CMR_CentroDeCusto, TRA_CodMoeda, "
            "CMR_CardMember.CMR_NomePortador AS CMR_NomePortador, TRA_SinalTransa, TRA_ValTransa, "
            "TRA_IndGasto, TRA_DescTransa, " +
                balances + ", TRA_DtTransa, EMP_DtVenc" + join + where +
                " ORDER BY CMR_CardMember.CMR_NomePortador, CMR_CardMember.CMR_NumCartaoGasto, "
                "TRA_CodMoeda, TRA_DtTransa, TRA_Id",
            company, statementFile};
        // Takes the rate but no balances. The added LEFT JOIN matches company and cost centre
        // code, so the card in 'A-10' stays in the result with a null CCO_DescricaoCCO.
        selection.gstrSqlDespesas = {
            "SELECT EMP_Empresa.EMP_NumComp AS EMP_NumComp, CMR_CardMember.CMR_CentroDeCusto AS "
            "CMR_CentroDeCusto, CMR_CardMember.CMR_NumCartaoGasto AS CMR_NumCartaoGasto, "
            "CMR_CardMember.CMR_NomePortador AS CMR_NomePortador, TRA_CodMoeda, TRA_DtTransa, "
            "TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, CMR_CardMember.CMR_RegFunc AS CMR_RegFunc, "
            "TRA_DescTransa, CCO_DescricaoCCO, EMP_TxConvUSDpR" +
                join +
                " LEFT JOIN CCO_CentroCusto ON CCO_CentroCusto.CCO_NumComp = "
                "CMR_CardMember.CMR_NumComp AND CCO_CentroCusto.CCO_CentroDeCusto = "
                "CMR_CardMember.CMR_CentroDeCusto" +
                where + " ORDER BY CMR_CardMember.CMR_NomePortador, TRA_CodMoeda, TRA_Id",
            company, statementFile};
    }

    // The report window's selection as the assistant is handed it, with `ticked` types.
    core::ReportSelection selectionFor(const core::ReportTypes& ticked) const
    {
        core::ReportSelection s = selection;
        s.statement = kAssistantStatement;
        s.ticked = ticked;
        return s;
    }

    // Declared ahead of the two folders, which the constructor initialises from its path; members
    // are initialised in this order.
    TempInstall inst;
    core::ReportSelection selection; // the four query values, no type ticked
    QString importDir;
    QString outDir;

private:
    QByteArray setupFile_;
};

// Tests sharing one installation (made once per suite), reset before each test.
class AssistantTest : public UiTest {
protected:
    static void SetUpTestSuite() { fx = new AssistantInstall; }
    static void TearDownTestSuite()
    {
        delete fx;
        fx = nullptr;
    }
    void SetUp() override
    {
        UiTest::SetUp();
        // After the base SetUp(), so the session and import directory a test starts with are those
        // reset() sets.
        fx->reset();
    }

    static QStringList outFiles()
    {
        // Hidden files are included so that a leftover temporary shows up in a test's comparison;
        // the name order makes the list stable.
        return QDir(fx->outDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QByteArray out(const QString& name) { return readFile(fx->out(name)); }

    static inline AssistantInstall* fx = nullptr;
};

// Limits the size of every file this process writes while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored before the
        // limit drops, it leaves the write to fail with an error the code under test can handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        // Lowers the soft limit and keeps the hard one, which lets an unprivileged process raise
        // it again in the destructor.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// Lines as CR LF text in Windows-1252.
inline QByteArray Cp1252Lines(const QStringList& lines)
{
    // The last line gets its CR LF too; an empty list gives no bytes.
    QByteArray out;
    for (const QString& l : lines)
        out += import::cp1252::encode(l) + "\r\n";
    return out;
}

} // namespace qor::test
