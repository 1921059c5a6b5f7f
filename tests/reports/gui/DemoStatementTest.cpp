#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "import/ImportRun.h"
#include "import/LwImport.h"
#include "platform/paths/Paths.h"
#include "platform/report/gui/Preview.h"
#include "platform/ui/Ui.h"
#include "reports/gui/frmParametroTOV.h"
#include "tests/platform/ReportSupport.h"
#include "tests/reports/WorkbookFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::reports;

// The demonstration statement imported as a user does it, then each previewed report of it.
TEST(DemoStatementTest, EveryReportOfTheImportedDemoPreviews)
{
    ui::testing::clear();
    test::TempInstall install;
    QProcess demo;
    demo.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", {install.app(), "--somente-arquivos"});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0);
    const import::ImportRunResult r = import::ImportaArquivos(
        import::SelecionaArquivosRecebidos(core::config().reload().orThrow().receivedDirectory).files);
    ASSERT_EQ(r.descricao, "") << r.descricao.toStdString();

    {
        db::Database st = core::openStatement(r.databasePath);
        // Dollars convert to whole cents at the statement's rate: the import's cut and a rounding
        // agree, so every statement of a card shows the same amount.
        EXPECT_GE(st.scalar("SELECT count(*) FROM EMP_Empresa WHERE EMP_SaldoPagarUSD > 0").toInt(), 3);
        EXPECT_EQ(st.scalar("SELECT count(*) FROM EMP_Empresa WHERE EMP_SaldoPagarUSD * EMP_TxConvUSDpR % 1000 <> 0 "
                            "OR EMP_SaldoUSDConvR * 1000 <> EMP_SaldoPagarUSD * EMP_TxConvUSDpR")
                      .toInt(),
                  0);
        // No card buys after its cancellation.
        const QString cancelled = "FROM CMR_CardMember c JOIN TRA_Transacao t ON t.TRA_NumCartaoGasto = "
                                  "c.CMR_NumCartaoGasto WHERE IFNULL(c.CMR_DtCancelamento, '') <> ''";
        EXPECT_GT(st.scalar("SELECT count(*) " + cancelled).toInt(), 0);
        EXPECT_EQ(st.scalar("SELECT count(*) " + cancelled + " AND t.TRA_DtTransa > c.CMR_DtCancelamento").toInt(), 0);
    }
    QTemporaryDir previews;
    report::testing::interceptPreviews(previews.path());
    report::testing::previews().clear();
    core::session().setStatementFile(QFileInfo(r.databasePath).fileName());
    core::session().setStatementIsLW(false);
    {
        frmParametroTOV w;
        w.PrepareForOpening();
        // A new statement has the model's expense types: the industry filter has its items.
        QStringList industries;
        for (int i = 0; i < w.lstIndustria->count(); ++i)
            industries << w.lstIndustria->text(i);
        EXPECT_GE(industries.size(), 7);
        EXPECT_TRUE(industries.contains("4 - HOTÉIS")) << industries.join('|').toStdString();
        for (QCheckBox* box : {w.ChkSumario, w.chkDespesasDetalhadas, w.chkExtratoConta, w.ChkCartaoCancelado}) {
            box->setChecked(true);
            if (box == w.ChkCartaoCancelado)
                w.optTodos->setChecked(true);
            ASSERT_TRUE(w.cmdPesquisa_Click());
        }
    }
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();
    const QStringList titles = {"Relatório Sumário de Gastos - Vidariziz", "Relatório Despesas Detalhadas - Vidariziz",
                                "Relatório de Extrato de Conta - Vidariziz",
                                "Relatório Portadores de Cartão - Vidariziz"};
    ASSERT_EQ(report::testing::previews().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& p = report::testing::previews()[i];
        EXPECT_EQ(p.title, titles[i]);
        EXPECT_EQ(p.error, "");
        EXPECT_GE(p.pages, 1);
        const QString text = test::pdfPages(p.pdfPath).join('\n');
        EXPECT_TRUE(text.contains("Página 1 de")) << p.title.toStdString();
        if (i == 0) { // holders by name as Portuguese readers order them
            EXPECT_GE(text.indexOf("JOÃO PEREIRA"), 0);
            EXPECT_LT(text.indexOf("JOÃO PEREIRA"), text.indexOf("JOSÉ DA SILVA"));
        }
        if (const QString dir = qEnvironmentVariable("QOR_SCREENSHOT_DIR"); !dir.isEmpty())
            QFile::copy(p.pdfPath, dir + "/demo-" + QString::number(i) + ".pdf");
    }
    report::testing::setPreviewHook({});
    core::session().setStatementFile({});
    test::setImportDirectory({});
}

// The demonstration as laid out for a first hour: its LW statement imported, with data in each
// LW workbook, and the two LW files that wait in the reception folder import.
TEST(DemoStatementTest, TheLwStatementFillsItsWorkbooksAndTheWaitingFilesImport)
{
    ui::testing::clear();
    test::TempInstall install;
    QProcess demo;
    demo.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", {install.app()});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    const core::ConfigValues config = core::config().reload().orThrow();
    const QStringList lw = paths::listFiles(config.importDirectory, {"*_LW.DAT"});
    ASSERT_EQ(lw.size(), 1);
    EXPECT_EQ(paths::listFiles(config.receivedDirectory), (QStringList{"LW_DEMO_2.txt", "LW_DEMO_3.txt"}));
    EXPECT_EQ(paths::listFiles(config.importDirectory, {"*tq.txt"}).size(), 4); // the TQ sample imported

    core::session().setStatementFile(lw.first());
    core::session().setStatementIsLW(true);
    {
        frmParametroTOV w;
        w.PrepareForOpening();
        // Each workbook of the statement as the user makes it, read back.
        const auto make = [&w](QCheckBox* box, const char* title) {
            box->setChecked(true);
            ui::testing::clear();
            ui::testing::queueOpenDocument(true);
            w.cmdPesquisa->click();
            box->setChecked(false);
            EXPECT_EQ(ui::testing::shown().size(), 1) << ui::testing::shownTexts().join('|').toStdString();
            if (ui::testing::shown().size() != 1 || ui::testing::shown()[0].kind != "document")
                return QVector<QStringList>();
            const test::XlsxReadBack x = test::readBack(ui::testing::shown()[0].text);
            EXPECT_EQ(test::valueAt(x, "A1"), QString::fromUtf8(title));
            QVector<QStringList> records; // rows 4.. up to the empty row before the totals
            for (int r = 4; !test::valueAt(x, QStringLiteral("A%1").arg(r)).isEmpty() &&
                            test::valueAt(x, QStringLiteral("A%1").arg(r)) != "<none>";
                 ++r)
                records << test::rowValues(x, r, 'S');
            return records;
        };
        const auto cents = [](const QString& v) { return qRound64(v.toDouble() * 100); };

        const QVector<QStringList> summary = make(w.ChkSumario, "Sumário de gastos - Sintético");
        const QVector<QStringList> overdue = make(w.chkValoreEmAtraso, "Valores em atraso - Sintético");
        const QVector<QStringList> expenses = make(w.chkDespesasDetalhadas, "Despesas detalhadas");
        const QVector<QStringList> centres = make(w.chkNewReport, "Sumário por Centro de Custo");
        ASSERT_EQ(summary.size(), 4);
        ASSERT_EQ(overdue.size(), 4);
        EXPECT_EQ(expenses.size(), 20);

        QSet<QString> accounts;
        QMap<QString, QPair<qint64, qint64>> late; // 30 and 60 days by cost centre
        for (const QStringList& row : summary) {
            accounts << row[1].mid(5, 6); // digits 6 to 11: one account per holder
            EXPECT_TRUE(row[4] == "Ativo" || row[4] == "Cancelado") << row.join('|').toStdString();
            EXPECT_EQ(cents(row[18]), 543) << "the dollar rate: " << row.join('|').toStdString();
        }
        EXPECT_EQ(accounts.size(), 4);
        for (const QStringList& row : overdue) {
            late[row[3]].first += cents(row[7]);
            late[row[3]].second += cents(row[8]);
        }
        // The control accounts are the cost centres: their overdue amounts are the cards'.
        ASSERT_EQ(centres.size(), late.size());
        for (const QStringList& row : centres) {
            ASSERT_TRUE(late.contains(row[0])) << row[0].toStdString();
            EXPECT_EQ(cents(row[1]), late[row[0]].first) << row[0].toStdString();
            EXPECT_EQ(cents(row[2]), late[row[0]].second) << row[0].toStdString();
        }
        EXPECT_GT(late.value("CC02").first, 0);

        // One cost centre ticked: its control account alone.
        for (int i = 0; i < w.lstCc->count(); ++i)
            w.lstCc->setChecked(i, w.lstCc->text(i).startsWith("CC02"));
        const QVector<QStringList> one = make(w.chkNewReport, "Sumário por Centro de Custo");
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0][0], "CC02");
        w.lstCc->setAllChecked(false);

        // Names listed as Portuguese readers order them.
        QStringList names;
        for (int i = 0; i < w.lstNome->count(); ++i)
            names << w.lstNome->text(i);
        EXPECT_EQ(names, (QStringList{"ALBERTO NUNES", "ÁLVARO MENDES", "JOÃO PEREIRA", "JOSÉ DA SILVA"}));

        // One holder ticked: that holder's card alone.
        ASSERT_GT(w.lstNome->count(), 0);
        w.lstNome->setChecked(0, true);
        const QVector<QStringList> mine = make(w.chkDespesasDetalhadas, "Despesas detalhadas");
        ASSERT_EQ(mine.size(), 5);
        for (const QStringList& row : mine)
            EXPECT_EQ(row[0], mine[0][0]);
        EXPECT_EQ(make(w.ChkSumario, "Sumário de gastos - Sintético").size(), 1);
        w.lstNome->setChecked(0, false);
    }

    const import::LwBatchResult r = import::ImportaArquivosLW();
    EXPECT_EQ(r.descricao, "");
    EXPECT_EQ(r.imported.size(), 2);
    EXPECT_TRUE(paths::listFiles(config.receivedDirectory).isEmpty());
    // One file joined the imported statement; the other, due on another day, made its own.
    EXPECT_EQ(paths::listFiles(config.importDirectory, {"*_LW.DAT"}).size(), 2);
    core::session().setStatementFile({});
    test::setImportDirectory({});
}
