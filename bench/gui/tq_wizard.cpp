// The TQ import through the import wizard, offscreen: the wizard's import step (its bar, file
// caption and animation, the shared progress window, the register update's fixed pauses at their
// real length) against the same run without a window (the wizard's import run given no view: reading,
// writing, archiving, history and the same pauses), in the same process. Prints both times, their ratio and the peak
// memory of the process after the wizard's import.
//
//   bench_tq_wizard [transactions=1000000] [card members=100000]
#include "bench/BenchSupport.h"
#include "bench/TqGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/gui/Host.h"
#include "import/ImportRun.h"
#include "import/gui/frmImport.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "shell/gui/frmProgressStatus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

using namespace qor;

namespace {

// The main window reduced to its MDI area.
class Host : public core::Host {
public:
    Host() { core::SetHost(this); }
    ~Host() override { core::SetHost(nullptr); }
    void addChild(QWidget* window, Qt::WindowFlags flags) override { core::AddChildWindow(&area, window, flags); }
    QWidget* dialogParent() override { return &area; }
    QMdiArea area;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    // The fixed pauses at their real length, in both imports.
    qputenv("QOR_PAUSE_SCALE", "1");
    QApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 100000;

    QTemporaryDir installation;
    if (bench::makeInstallation(installation).isEmpty())
        return 1;
    const QString received = installation.filePath("recebidos");
    const QString importDir = installation.filePath("Qor_Corp/IMPORTADOS");
    bench::configureImport(received, importDir);
    core::ConfigValues folders;
    folders.importDirectory = importDir;
    core::config().set(folders);
    settings::SaveSetting("Settings", "ShowFirstScreen", "0");
    // Two statements of other companies, so that neither is refused as imported already.
    const bench::tq::Paths wizardFiles = bench::tq::writeLargeStatement(received, transactions, cards, "000777");
    const bench::tq::Paths headlessFiles =
        bench::tq::writeLargeStatement(installation.filePath("headless"), transactions, cards, "000778");
    std::printf("%d transactions over %d card members; idle process %.0f MB\n", transactions, cards,
                bench::peakMegabytes());

    Host host;
    host.area.resize(1024, 768);
    host.area.show();
    shell::InstallProgressWindow();
    import::frmImport* w = import::frmImport::showWindow();
    w->cmdNext->click(); // the files step, filled from the reception folder
    if (w->txtArqTransa->text() != wizardFiles.ga) {
        std::fprintf(stderr, "wizard: the transaction file was not selected\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    w->cmdNext->click(); // the import step, up to "Concluir"
    const double wizardSeconds = t.elapsed() / 1e3;
    const double wizardPeak = bench::peakMegabytes();
    if (w->cmdNext->text() != QStringLiteral("Concluir") ||
        !w->lblDescription[3]->text().startsWith(QStringLiteral("Parabéns"))) {
        std::fprintf(stderr, "wizard: %s | %s\n", qPrintable(w->lblDescription[3]->text()),
                     qPrintable(ui::testing::shownTexts().join(" | ")));
        return 1;
    }
    delete w;

    // The same run without a window: reading, writing, archiving and history.
    import::ImportSelection selection;
    selection.empresa = headlessFiles.em;
    selection.centroCusto = headlessFiles.cu;
    selection.cardMember = headlessFiles.me;
    selection.transacoes = headlessFiles.ga;
    t.restart();
    const import::ImportRunResult headless = import::ImportaArquivos(selection);
    const double headlessSeconds = t.elapsed() / 1e3;
    if (!headless.descricao.isEmpty()) {
        std::fprintf(stderr, "headless: %s | %s\n", qPrintable(headless.descricao),
                     qPrintable(ui::testing::shownTexts().join(" | ")));
        return 1;
    }

    std::printf("wizard:   %.2f s to \"Concluir\"; peak memory of the process %.0f MB (target < 256)\n", wizardSeconds,
                wizardPeak);
    std::printf("headless: %.2f s (the same run without a window, the same fixed pauses)\n", headlessSeconds);
    std::printf("ratio:    %.2f (wizard / headless, target <= 1.20)\n", wizardSeconds / headlessSeconds);
    return 0;
}
