#include "core/Config.h"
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
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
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

    QTemporaryDir previews;
    report::testing::interceptPreviews(previews.path());
    report::testing::previews().clear();
    core::session().setStatementFile(QFileInfo(r.databasePath).fileName());
    core::session().setStatementIsLW(false);
    {
        frmParametroTOV w;
        w.PrepareForOpening();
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
        const struct {
            QCheckBox* box;
            const char* title;
            int records; // at least
        } cases[] = {{w.ChkSumario, "Sumário de gastos - Sintético", 4},
                     {w.chkValoreEmAtraso, "Valores em atraso - Sintético", 2},
                     {w.chkDespesasDetalhadas, "Despesas detalhadas", 20},
                     {w.chkNewReport, "Sumário por Centro de Custo", 2}};
        for (const auto& c : cases) {
            c.box->setChecked(true);
            ui::testing::clear();
            ui::testing::queueOpenDocument(true);
            w.cmdPesquisa->click();
            ASSERT_EQ(ui::testing::shown().size(), 1) << ui::testing::shownTexts().join('|').toStdString();
            ASSERT_EQ(ui::testing::shown()[0].kind, "document") << ui::testing::shownTexts().join('|').toStdString();
            const test::XlsxReadBack x = test::readBack(ui::testing::shown()[0].text);
            EXPECT_EQ(test::valueAt(x, "A1"), QString::fromUtf8(c.title));
            // Rows 1 to 3 the headings, then the records, an empty row and the totals.
            EXPECT_GE(x.sheet().maxRow, 3 + c.records + 2) << c.title;
            c.box->setChecked(false);
        }
    }

    const import::LwBatchResult r = import::ImportaArquivosLW();
    EXPECT_EQ(r.descricao, "");
    EXPECT_EQ(r.imported.size(), 2);
    EXPECT_TRUE(paths::listFiles(config.receivedDirectory).isEmpty());
    core::session().setStatementFile({});
    test::setImportDirectory({});
}
