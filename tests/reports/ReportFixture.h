/*
 * Sets up the databases and session state that report tests run on, and reads back what a report
 * build wrote. Construction points the import directory and the session at a statement name, fills
 * the index database, then copies the model database to a statement file and inserts its rows. A
 * test runs the report code on that state and compares the outcome through table() and count(),
 * which open the report database anew on each call. The destructor clears the import directory and
 * the session again.
 */
#pragma once
// A small installation for the report tests: two companies, two cards, four transactions (one in
// dollars, one of an exception industry), rates, industries and a card register with a card
// cancelled by its flag alone.
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/ReportQueries.h"
#include "core/Session.h"
#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"
#include "reports/Session.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of
// QString, which is not the global one when Qt is built with its own namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qor::test {

inline const QString kStatement = QStringLiteral("Vemla001_20240310_20240315101010.DAT");
inline const QString kLwStatement = QStringLiteral("Vemla002_20240310_20240315101010_D_LW.DAT");
// select() would flag this name as LW too: it looks for "LW" anywhere in the text and finds it in
// "LW4410".
inline const QString kGroup = QStringLiteral("VemlaIndex,CONTA CONTROLE,3,2024,LW4410 - Real");

// The account is digits six to eleven of the card: 3766 1 234567 8901. Fifteen digits do not fit
// in 32 bits.
inline constexpr qint64 kCardA = 376612345678901; // account 234567
inline constexpr qint64 kCardB = 376698765432109; // account 876543

class ReportInstall {
public:
    // The argument decides just what the session has selected; the database is written under
    // kStatement whatever it is. A test that needs rows under another name calls statement() with
    // that name.
    explicit ReportInstall(const QString& file = kStatement) : importDir(inst.app() + "/Importados")
    {
        QDir().mkpath(importDir);
        test::setImportDirectory(importDir);
        select(file);
        fillIndex();
        statement(kStatement);
    }
    // The session is shared with code outside the fixture, so a selection left behind would reach
    // the next test.
    ~ReportInstall()
    {
        test::setImportDirectory({});
        core::session().setStatementFile({});
        core::session().setStatementIsLW(false);
    }

    static void select(const QString& file)
    {
        core::session().setStatementFile(file);
        core::session().setStatementIsLW(file.contains("LW"));
    }

    QString path(const QString& name) const { return QDir(importDir).filePath(name); }
    QString reportDb() const { return reports::ReportDatabasePath(); }

    // The statement database of the fixture under `name`.
    void statement(const QString& name) const
    {
        const QString p = path(name);
        // QFile::copy does not overwrite, so a second call for the same name needs the old file
        // gone first.
        QFile::remove(p);
        if (!QFile::copy(core::modelDbPath(), p))
            ADD_FAILURE() << "cannot copy the model";
        // The copy takes over the permissions of the model, and the inserts below need a writable
        // file.
        QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db::Database st = core::openStatement(p);
        // Amounts are whole cents with the sign in a column of its own: '-' and 10000 stand for
        // -100,00. The 5000 cents in dollars at rate 3125 (3.125) give the converted 15625.
        // Doubled quotes put an apostrophe into names. IGA_IndGasto is emptied first so that it
        // holds just these three rows.
        st.execScript(R"(
INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc, EMP_TxConvUSDpR,
  EMP_SinalSaldoConvR, EMP_SaldoUSDConvR, EMP_SinalSaldoAntR, EMP_SaldoAntR, EMP_SinalSaldoPagarR, EMP_SaldoPagarR,
  EMP_SinalSaldoAntUSD, EMP_SaldoAntUSD, EMP_SinalSaldoPagarUSD, EMP_SaldoPagarUSD) VALUES
 (10, 376612345678901, 'ACME', '2024-03-10 00:00:00', 3125, '+', 15625, '+', 10000, '-', 10000, '+', 0, '+', 5000),
 (20, 376698765432109, 'BETA D''OR', '2024-03-10 00:00:00', 0, '+', 0, '+', 500, '+', 251050, '+', 0, '+', 0);
INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc, CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES
 (10, 376612345678901, '0012', 'VENDAS'), (20, 376698765432109, 'A-10', 'COMPRAS');
INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,
  CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento) VALUES
 (10, 376612345678901, '0012', 376612345678901, 234567, 'ANA SOUZA', 'F001', '2020-03-05 00:00:00', NULL),
 (20, 376698765432109, 'A-10', 376698765432109, 876543, 'BRUNO D''AVILA', 'F002', '2021-06-30 00:00:00',
  '2024-02-29 00:00:00');
INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, TRA_ValTransa,
  TRA_IndGasto, TRA_DescTransa) VALUES
 (376612345678901, 0, '2024-03-01 00:00:00', '-', 12345, 11, 'PAGAMENTO'),
 (376612345678901, 1, '2024-03-02 00:00:00', '+', 5000, 13, 'HOTEL NY'),
 (376698765432109, 0, '2024-03-03 00:00:00', '+', 250050, 99, 'LOJA ISENTA'),
 (376698765432109, 0, '2024-03-04 00:00:00', '+', 1000, 11, 'TAXI''S');
INSERT INTO TAX_Juros VALUES ('01234', '00500', '00250', '00100', '00300', '00075');
DELETE FROM IGA_IndGasto;
INSERT INTO IGA_IndGasto VALUES (11, 'RESTAURANTES'), (13, 'HOTEIS'), (99, 'ISENTA');
)");
    }

    static void fillIndex()
    {
        // The two cancelled cards differ on purpose: 376698765432109 has the flag but no date,
        // 376611112222333 a date but no flag. Card 12345 covers a number shorter than fifteen
        // digits. The script inserts without clearing, so it is meant to run once per
        // installation.
        core::openIndex().execScript(R"(
INSERT INTO TOV_Industria (Codigo, Descricao, Excecao) VALUES (11, 'RESTAURANTES', 0), (13, 'HOTEIS', 0),
 (99, 'ISENTA', 1);
INSERT INTO Vidariziz (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_ContaCliente,
  CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento, CMR_Cancel) VALUES
 (10, 376612345678901, '0012', 376612345678901, 234567, 'ANA SOUZA', 'F001', '2020-03-05 00:00:00', NULL, 0),
 (20, 376698765432109, 'A-10', 376698765432109, 876543, 'BRUNO D''AVILA', 'F002', '2021-06-30 00:00:00', NULL, 1),
 (10, 376611112222333, '0012', 376611112222333, 111222, 'CARLA', NULL, NULL, '2023-05-01 00:00:00', 0),
 (10, 12345, '0012', 12345, 0, 'CURTO', 'F009', '2022-12-31 00:00:00', NULL, 0);
)");
    }

    // Rows of a report table as texts ("<null>" for Null), in the order they were written.
    QVector<QStringList> table(const QString& name, const QStringList& columns) const
    {
        db::Database d = db::Database::open(reportDb(), db::Key(), db::Mode::ReadOnly);
        // The quotes matter for columns such as "1" in SumarioGastos: unquoted, SELECT 1 would
        // return the number one instead of the column.
        QStringList quoted;
        for (const QString& c : columns)
            quoted << '"' + c + '"';
        db::RecordSet rs = d.query("SELECT " + quoted.join(", ") + " FROM " + name + " ORDER BY rowid");
        QVector<QStringList> out;
        for (int r = 0; r < rs.count(); ++r) {
            QStringList row;
            for (const QVariant& v : rs.row(r))
                row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << row;
        }
        return out;
    }
    // The name goes into the SQL as it stands, without quotes.
    int count(const QString& table) const
    {
        db::Database d = db::Database::open(reportDb(), db::Key(), db::Mode::ReadOnly);
        return d.scalar("SELECT count(*) FROM " + table).toInt();
    }

    // Must stay declared before importDir, whose initialiser calls inst.app(); members are built
    // in the order of declaration.
    TempInstall inst;
    QString importDir;
};

} // namespace qor::test
