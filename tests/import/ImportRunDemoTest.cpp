#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/ImportRun.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace qor;

namespace {

int runDemo(const QString& app, const QStringList& options = {})
{
    QProcess p;
    p.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", QStringList{app} + options);
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(ImportRunDemoTest, DemoDataIsReadyForAFirstImportAndIsNotOfferedTwice)
{
    test::TempInstall install;
    ASSERT_EQ(runDemo(install.app(), {"--somente-arquivos"}), 0);
    const core::ConfigValues config = core::config().reload().orThrow();
    EXPECT_EQ(QFileInfo(config.receivedDirectory).canonicalFilePath(),
              QFileInfo(install.path("Recebimento")).canonicalFilePath());
    EXPECT_EQ(QFileInfo(config.importDirectory).canonicalFilePath(),
              QFileInfo(install.path("IMPORTADOS")).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(config.bkpDirectory).isDir());

    const import::AutoSelection selection = import::SelecionaArquivosRecebidos(config.receivedDirectory);
    ASSERT_TRUE(selection.usable);
    const import::ImportRunResult r = ImportaArquivos(selection.files);
    ASSERT_EQ(r.descricao, "");
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join('\n').toStdString();
    {
        db::Database d = core::openStatement(r.databasePath, db::Mode::ReadOnly);
        // Per holder a payment and six purchases, every other one a purchase in dollars; the
        // renewed holder's old card has none.
        EXPECT_EQ(d.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), 45);
        EXPECT_EQ(d.scalar("SELECT count(*) FROM CMR_CardMember").toInt(), 7);
        EXPECT_EQ(d.scalar("SELECT count(*) FROM TRA_Transacao WHERE TRA_CodMoeda = 1").toInt(), 3);
        EXPECT_EQ(d.scalar("SELECT EMP_NomeComp FROM EMP_Empresa").toString().trimmed(), "DEMONSTRAÇÃO COMERCIAL");
    }

    // Run again: the folders stay and the imported sample is not put back to be refused.
    ASSERT_EQ(runDemo(install.app(), {"--somente-arquivos"}), 0);
    EXPECT_TRUE(paths::listFiles(config.receivedDirectory).isEmpty());
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    EXPECT_EQ(index.scalar("SELECT count(*) FROM cfg_config").toInt(), 1);
}

// Without the option the demo imports its TQ sample and the cycles of the year, imports one LW
// statement and leaves two LW files; a second run adds nothing.
TEST(ImportRunDemoTest, TheFullDemoImportsItsSamplesOnce)
{
    test::TempInstall install;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(runDemo(install.app()), 0) << run;
        const core::ConfigValues config = core::config().reload().orThrow();
        EXPECT_EQ(paths::listFiles(config.receivedDirectory), (QStringList{"LW_DEMO_2.txt", "LW_DEMO_3.txt"}));
        EXPECT_EQ(paths::listFiles(config.importDirectory, {"*.DAT"}).size(), 2) << run;
        EXPECT_TRUE(paths::listFiles(install.path("CICLOS")).isEmpty());
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        EXPECT_EQ(
            index.scalar("SELECT count(*) FROM Cycles WHERE cycle_year = ?", {QString::number(Clock::today().year())})
                .toInt(),
            120);
    }
}
