// The report window's export buttons and the export assistant together, wired as the program
// wires them: the assistant runs the queries the window built.
#include "core/Config.h"
#include "core/SetupFolders.h"
#include "export/gui/ExportAssistantWindows.h"
#include "export/gui/frmExport.h"
#include "import/Cp1252.h"
#include "import/ImportRun.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "reports/gui/frmParametroTOV.h"
#include "tests/reports/ReportFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

using namespace qor;

namespace {

// A TQ statement due on 10/03/2024: its history row reads "10/03/2024".
const QString kTq = QStringLiteral("Vemla0011503202410101020240310.DAT");

// One ReportInstall serves the whole suite, while SetUp gives every test an emptied output folder
// and a newly registered assistant. Tests drive both windows through exportFrom, then read the
// results back with files() and text().
class ExportAssistantTest : public test::UiTest {
protected:
    static void SetUpTestSuite() { fx_ = new test::ReportInstall; }
    static void TearDownTestSuite()
    {
        delete fx_;
        fx_ = nullptr;
    }
    void SetUp() override
    {
        test::UiTest::SetUp();
        fx_->statement(kTq);
        test::ReportInstall::select(kTq);
        out_ = fx_->inst.app() + "/Exportados";
        // The folder is removed and made again so that files() lists only what the running test
        // wrote.
        QDir(out_).removeRecursively();
        QDir().mkpath(out_);
        // With "0" the assistant starts on its first screen, which is why exportFrom presses
        // cmdNext once before it picks a folder. The demo test below stores "1" and goes straight
        // to the folder.
        settings::SaveSetting("Settings", "ShowFirstScreenExp", "0");
        // As the program connects them.
        exporting::RegisterExportAssistant(core::router());
    }
    void TearDown() override
    {
        core::router().remove(core::WindowId::ExportAssistant);
        // A failed ASSERT in exportFrom returns before the assistant is finished and leaves it
        // open. After a normal run instance() is already null, and deleting null does nothing.
        delete exporting::frmExport::instance();
        test::UiTest::TearDown();
    }

    // Ticks a report type in the report window and presses an export button there; then runs
    // the assistant with the text variant into the output folder.
    void exportFrom(const std::function<void(reports::frmParametroTOV&)>& choose)
    {
        // The callback plays the user inside the report window, so it has to be queued before
        // OpenReportWindow. It holds `choose` by reference, which is enough because it runs while
        // exportFrom is still active.
        ui::testing::queueDialog([&choose](QDialog* d) {
            choose(*static_cast<reports::frmParametroTOV*>(d));
            return int(QDialog::Rejected);
        });
        reports::OpenReportWindow(nullptr);
        exporting::frmExport* w = exporting::frmExport::instance();
        ASSERT_NE(w, nullptr);
        // Copied now because the assistant is gone by the end of this function, while tests still
        // look at the selection afterwards.
        handed_ = w->request().selection;
        w->cmdNext->click();
        // The queued folder answers the file dialog that the next click opens, so the order of
        // these two lines matters.
        ui::testing::queueFile(out_);
        w->cmdZirqFileName->click();
        w->Optno->click();
        w->cmdNext->click();
        EXPECT_EQ(w->lblDescription[3]->text(), "A exportação de dados foi realizada com sucesso!\n");
        w->cmdNext->click();
        // A deleteLater() takes effect only when its event is delivered. Delivering it here lets
        // the next line check that the last cmdNext really ended the assistant.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(exporting::frmExport::instance(), nullptr);
    }
    QStringList files() const { return QDir(out_).entryList(QDir::Files, QDir::Name); }
    // Latin-1 turns each byte into one character, so byte E3 in a file matches "\xE3" in an
    // expected text.
    QString text(const QString& name) const { return QString::fromLatin1(test::readFile(QDir(out_).filePath(name))); }

    static test::ReportInstall* fx_;
    QString out_;
    core::ReportSelection handed_; // what the report window handed the assistant
};

test::ReportInstall* ExportAssistantTest::fx_ = nullptr;

} // namespace

TEST_F(ExportAssistantTest, EachReportTypeThroughTheReportWindow)
{
    struct Case {
        std::function<void(reports::frmParametroTOV&)> choose;
        QString file;
        QString line;
    };
    // The expected names end in the statement's date as year, month, day: 10/03/2024 gives 240310.
    // The amounts agree across the reports: 50 at a rate of 3,125 is 156,25, and 156,25 less 100
    // is 56,25. The minus sign is part of what is checked, leading in the summary's -123,45 and
    // trailing in the extract's 123,45-.
    const Case cases[] = {
        {[](reports::frmParametroTOV& w) {
             w.ChkCartaoCancelado->setChecked(true);
             w.optTodos->setChecked(true);
             w.cmdExportar->click();
         },
         "VemlaCartaoCancel240310.TXT", ";10;376612345678901;0012;376612345678901;ANA SOUZA;F001;\r\n"},
        {[](reports::frmParametroTOV& w) {
             w.ChkSumario->setChecked(true);
             w.cmdExportar->click();
         },
         "VemlaSumario240310.TXT",
         "376612345678901; ANA SOUZA; 100; -123,45; 0; 100-; 0; 0; 50; 50; 156,25; 56,25\r\n"},
        {[](reports::frmParametroTOV& w) {
             w.chkExtratoConta->setChecked(true);
             w.cmdExportar->click();
         },
         "VemlaExtrato240310.TXT",
         "376612345678901;376612345678901;0012;0;ANA SOUZA;123,45-;11;PAGAMENTO;3,125;156,25;100;100-;0;50;"
         "01/03/2024;10/03/2024\r\n"},
        {[](reports::frmParametroTOV& w) {
             w.chkDespesasDetalhadas->setChecked(true);
             w.cmdExportar->click();
         },
         "VemlaDesp240310.TXT",
         "376612345678901;ANA SOUZA;10;0012 - VENDAS;F001;13;02/03/2024;HOTEL NY;1;50;3,125\r\n"},
    };
    for (const Case& c : cases) {
        // SetUp empties the folder once per test, not per case. Without this the file of the
        // previous case would still be listed and the exact comparison of files() would fail. The
        // last case's file stays for the check after the loop.
        QDir(out_).removeRecursively();
        QDir().mkpath(out_);
        exportFrom(c.choose);
        EXPECT_EQ(files(), QStringList{c.file});
        // Only one row is looked for, so headings and other rows may surround it. The closing
        // "\r\n" makes sure nothing follows the last field.
        EXPECT_TRUE(text(c.file).contains(c.line)) << text(c.file).toStdString();
    }
    // The exception industry stays out of the detailed expenses, as in the report.
    EXPECT_FALSE(text("VemlaDesp240310.TXT").contains("LOJA ISENTA"));
}

TEST_F(ExportAssistantTest, OneStatementPerCardThroughTheReportWindow)
{
    exportFrom([](reports::frmParametroTOV& w) {
        w.chkExtratoConta->setChecked(true);
        w.cmdExtrato->click();
    });
    EXPECT_TRUE(handed_.gblnExportaEspecial);
    EXPECT_EQ(files().size(), 2);
    // The name joins the first five characters of the holder, the last five digits of the card and
    // a number: ANA SOUZA with 376612345678901 gives "ANA S", "78901" and 001 or 002. Either
    // number passes, so the test does not depend on the order of the cards.
    EXPECT_TRUE(files().contains("ANA S78901001.TXT") || files().contains("ANA S78901002.TXT"))
        << files().join(' ').toStdString();
    const QString ana = text(files().filter("ANA S").value(0));
    EXPECT_TRUE(ana.contains("01/03/24 PAGAMENTO"));
    // The per-card statement shows the rate with two decimals: the 3,125 of the plain extract
    // appears as 3,13.
    EXPECT_TRUE(ana.contains(QString::fromLatin1("Taxa de Convers\xE3o do US$          R$           3,13")));
}

// The demonstration installation brings the heading texts of the per-card statements.
TEST(ExportAssistantDemoTest, PerCardStatementsOfTheImportedDemo)
{
    // This test has no fixture, so it clears queued answers itself and undoes its registration and
    // session changes at the end.
    ui::testing::clear();
    test::TempInstall install;
    for (int run = 0; run < 2; ++run) {
        QProcess demo;
        demo.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", {install.app(), "--somente-arquivos"});
        ASSERT_TRUE(demo.waitForFinished(60000));
        ASSERT_EQ(demo.exitCode(), 0);
    }
    // A second run keeps the one section it wrote.
    EXPECT_EQ(test::readFile(paths::app(core::kSetupFileName)).count("[EXTRATO]"), 1);
    // The demo files come from another process, so the configuration is read again before its
    // reception folder is used.
    const import::ImportRunResult r = import::ImportaArquivos(
        import::SelecionaArquivosRecebidos(core::config().reload().orThrow().receivedDirectory).files);
    ASSERT_EQ(r.descricao, "");
    // The session takes the bare file name, whereas the import result carries the whole path.
    core::session().setStatementFile(QFileInfo(r.databasePath).fileName());
    core::session().setStatementIsLW(false);
    settings::SaveSetting("Settings", "ShowFirstScreenExp", "1");
    exporting::RegisterExportAssistant(core::router());
    ui::testing::queueDialog([](QDialog* d) {
        auto& w = *static_cast<reports::frmParametroTOV*>(d);
        w.chkExtratoConta->setChecked(true);
        w.cmdExtrato->click();
        return int(QDialog::Rejected);
    });
    reports::OpenReportWindow(nullptr);
    exporting::frmExport* w = exporting::frmExport::instance();
    ASSERT_NE(w, nullptr);
    const QString out = install.app() + "/EXPORTADOS";
    ui::testing::queueFile(out);
    w->cmdZirqFileName->click();
    w->cmdNext->click();
    EXPECT_EQ(w->lblDescription[3]->text(), "A exportação de dados foi realizada com sucesso!\n");
    w->cmdNext->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList files = QDir(out).entryList({"*.TXT"}, QDir::Files, QDir::Name);
    // One per card: six holders, one of them with her renewed card besides the new one.
    EXPECT_EQ(files.size(), 7) << files.join(' ').toStdString();
    // The files are compared as bytes. The expected heading is therefore encoded to code page 1252
    // first, where a letter such as Õ is one byte instead of the two it takes in UTF-8.
    for (const QString& f : files)
        EXPECT_TRUE(
            test::readFile(QDir(out).filePath(f))
                .startsWith(import::cp1252::encode("\r\n\t\t\tDAVONIA CARTÕES CORPORATIVOS S.A.\r\n\t\t\tAV. DAS "
                                                   "NAÇÕES UNIDAS, 12.901 - 10º ANDAR\r\nDescrição de Despesas   "
                                                   "BROOKLIN NOVO - SÃO PAULO - SP\r\n")))
            << f.toStdString();
    core::router().remove(core::WindowId::ExportAssistant);
    core::session().setStatementFile({});
    test::setImportDirectory({});
}
