// Every window of the program as a screen reader meets it: each control a user can reach says
// what it is, and no two controls of one window say the same.
#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "export/gui/ExportAssistantWindows.h"
#include "export/gui/ExportWindows.h"
#include "history/gui/HistoryWindows.h"
#include "import/ImportRun.h"
#include "import/gui/ImportWindows.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "platform/ui/Ui.h"
#include "reception/gui/Reception.h"
#include "reports/gui/frmParametroTOV.h"
#include "shell/gui/ShellWindows.h"
#include "shell/gui/frmLogin.h"
#include "shell/gui/frmProgressStatus.h"
#include "shell/gui/frmVemla.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/AreaHost.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>

using namespace qor;

namespace {

bool interactive(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w);
}

// Parts of another control (a combo box's editor, a tab bar's arrows, a sub-window's buttons) are
// announced by that control.
bool partOfAnother(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (interactive(p) || qobject_cast<const QMdiSubWindow*>(p))
            return true;
    return false;
}

// "<object name>: <fault>" for each control of `window` without a name of its own.
QStringList faults(QWidget* window)
{
    QStringList found;
    QMap<QString, QStringList> byName;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Qt's own extension arrows of menu and tool bars are named by Qt.
        if (!interactive(w) || partOfAnother(w, window) || w->isWindow() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        const QString id =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (name.isEmpty())
            found << id + ": sem nome acessível";
        else
            byName[name] << id;
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it.value().size() > 1)
            found << it.value().join(", ") + ": o mesmo nome \"" + it.key() + "\"";
    return found;
}

QString title(QWidget* w)
{
    return w->objectName() + " (" + w->windowTitle() + ")";
}

class AccessibilityTest : public test::UiTest {};

} // namespace

TEST_F(AccessibilityTest, EveryWindowNamesEachOfItsControlsOnce)
{
    test::TempInstall install;
    QProcess demo;
    demo.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", {install.app(), "--somente-arquivos"});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    const import::ImportRunResult imported = import::ImportaArquivos(
        import::SelecionaArquivosRecebidos(core::config().reload().orThrow().receivedDirectory).files);
    ASSERT_EQ(imported.descricao, "");
    core::session().setStatementFile(QFileInfo(imported.databasePath).fileName());
    core::session().setStatementIsLW(false);
    core::gstrUserId = "111";
    ui::testing::clear();

    test::AreaHost host;
    core::router() = core::Router();
    shell::RegisterShellWindows(core::router());
    import::RegisterImportWindows(core::router());
    history::RegisterHistoryWindows(core::router());
    masterdata::RegisterMasterdataWindows(core::router());
    reception::RegisterReceptionWindows(core::router());
    reports::RegisterReportsWindows(core::router());
    exporting::RegisterExportAssistant(core::router());
    exporting::RegisterExportWindows(core::router());

    QMap<QString, QStringList> found;
    QStringList walked;
    const auto walk = [&](QWidget* window) {
        walked << title(window);
        if (const QStringList f = faults(window); !f.isEmpty())
            found[title(window)] << f;
    };
    {
        shell::frmVemla main;
        walk(&main);
        shell::frmLogin login;
        walk(&login);
        shell::frmProgressStatus progress;
        walk(&progress);
    }
    // A dialog a window opens (a list's "Novo...", "Propriedades...") is walked as it waits.
    const auto walkDialogsOf = [&](QWidget* window) {
        for (const char* name : {"cmdNew", "cmdProperties"})
            if (auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name)); b && b->isEnabled()) {
                ui::testing::queueDialog([&](QDialog* d) {
                    walk(d);
                    return int(QDialog::Rejected);
                });
                b->click();
            }
    };

    for (int id = int(core::WindowId::Import); id <= int(core::WindowId::CycleImport); ++id) {
        const auto before = QApplication::topLevelWidgets();
        // Modal windows are walked where they would wait for the user, then cancelled.
        for (int i = 0; i < 4; ++i)
            ui::testing::queueDialog([&](QDialog* d) {
                walk(d);
                return int(QDialog::Rejected);
            });
        // The password change is refused to the administrator.
        core::gstrUserId = core::WindowId(id) == core::WindowId::ChangePassword ? "222" : "111";
        core::router().open(core::WindowId(id));
        for (QMdiSubWindow* sub : host.area.subWindowList()) {
            walk(sub->widget());
            walkDialogsOf(sub->widget());
            sub->close();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible()) {
                walk(w);
                walkDialogsOf(w);
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::testing::clear();
    }
    EXPECT_GE(walked.size(), 24) << walked.join('\n').toStdString();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        ADD_FAILURE() << it.key().toStdString() << ":\n  " << it.value().join("\n  ").toStdString();

    core::router() = core::Router();
    core::session().setStatementFile({});
    test::setImportDirectory({});
}
