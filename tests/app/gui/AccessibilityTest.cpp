// Every window of the program as a screen reader meets it: each control a user can reach says
// what it is, and no two controls of one window say the same.
#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "export/gui/ExportAssistantWindows.h"
#include "export/gui/ExportWindows.h"
#include "export/gui/ExportWizard.h"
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
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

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

// A name a screen reader can say something of: more than punctuation ("...").
bool saysSomething(const QString& name)
{
    for (const QChar c : name)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// A window of its own as a screen reader finds it among the application's windows: by the role
// of a window (a frame or a dialog) and its caption.
bool foundAsWindow(QWidget* window)
{
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i) {
        QAccessibleInterface* c = app->child(i);
        if (c && (c->role() == QAccessible::Window || c->role() == QAccessible::Dialog) &&
            c->text(QAccessible::Name) == window->windowTitle() && c->object() == window)
            return true;
    }
    return false;
}

// "<object name>: <fault>" for each control of `window` without a name of its own, and each
// frame whose name another control of the window also has; a window of its own that is not
// announced as a window.
QStringList faults(QWidget* window)
{
    QStringList found;
    if (window->isWindow() && !foundAsWindow(window))
        found << window->objectName() + ": não anunciada como janela com o seu título";
    QMap<QString, QStringList> byName;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Qt's own extension arrows of menu and tool bars are named by Qt.
        const bool frame = qobject_cast<const QGroupBox*>(w) && !partOfAnother(w, window);
        if ((!interactive(w) && !frame) || partOfAnother(w, window) || w->isWindow() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        const QString id =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (name.isEmpty() && !frame)
            found << id + ": sem nome acessível";
        else if (!name.isEmpty() && !saysSomething(name))
            found << id + ": nome acessível só de pontuação \"" + name + "\"";
        else if (!name.isEmpty())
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

// Every window the router opens, each dialog it shows walked where it waits for the user, with
// the demo's statement current; `check` gives each window's faults. Returns the faults by window
// and the windows walked.
QPair<QMap<QString, QStringList>, QStringList> walkEveryWindow(const std::function<QStringList(QWidget*)>& check)
{
    QMap<QString, QStringList> found;
    QStringList walked;
    // The export window of an earlier walk: this one makes its own.
    delete exporting::ExportWizard::shared();
    test::TempInstall install;
    QProcess demo;
    demo.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", {install.app(), "--somente-arquivos"});
    if (!demo.waitForFinished(120000) || demo.exitCode() != 0) {
        ADD_FAILURE() << demo.readAllStandardError().toStdString();
        return {};
    }
    const import::ImportRunResult imported = import::ImportaArquivos(
        import::SelecionaArquivosRecebidos(core::config().reload().orThrow().receivedDirectory).files);
    if (!imported.descricao.isEmpty()) {
        ADD_FAILURE() << imported.descricao.toStdString();
        return {};
    }
    core::session().setStatementFile(QFileInfo(imported.databasePath).fileName());
    core::session().setStatementIsLW(false);
    core::gstrUserId = "111";
    ui::testing::clear();

    test::AreaHost host;
    // The area at the size of a main window on a common screen, shown as the user sees it.
    host.area.resize(1280, 860);
    host.area.show();
    core::router() = core::Router();
    shell::RegisterShellWindows(core::router());
    import::RegisterImportWindows(core::router());
    history::RegisterHistoryWindows(core::router());
    masterdata::RegisterMasterdataWindows(core::router());
    reception::RegisterReceptionWindows(core::router());
    reports::RegisterReportsWindows(core::router());
    exporting::RegisterExportAssistant(core::router());
    exporting::RegisterExportWindows(core::router());

    // Pictures of each window as walked when QOR_WINDOW_SHOTS names a folder.
    const QString shots = qEnvironmentVariable("QOR_WINDOW_SHOTS");
    const auto walk = [&](QWidget* window) {
        QCoreApplication::processEvents();
        if (!shots.isEmpty())
            window->grab().save(shots + "/window-" + window->objectName() + ".png");
        walked << title(window);
        if (const QStringList f = check(window); !f.isEmpty())
            found[title(window)] << f;
    };
    {
        shell::frmVemla main;
        main.show();
        walk(&main);
        shell::frmLogin login;
        login.show();
        walk(&login);
        shell::frmProgressStatus progress;
        progress.show();
        walk(&progress);
    }
    // A dialog a window opens (a list's "Novo...", "Propriedades...") is walked as it waits.
    const auto walkDialogsOf = [&](QWidget* window) {
        for (const char* name : {"cmdNew", "cmdProperties"})
            if (auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name)); b && b->isEnabled()) {
                ui::testing::queueDialog([&](QDialog* d) {
                    d->show();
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
                d->show();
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
    core::router() = core::Router();
    core::session().setStatementFile({});
    test::setImportDirectory({});
    return {found, walked};
}

// The labels, captions and headings of `window` whose text is wider than the room its control
// gives it (a word-wrapped label may take more lines; an elided or scrolled text is no caption).
QStringList cutTexts(QWidget* window)
{
    QStringList found;
    auto cut = [&](QWidget* w, const QString& text, int needed, int room) {
        if (needed > room)
            found << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
                         ": \"" + text + "\" " + QString::number(needed) + " > " + QString::number(room);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->textFormat() == Qt::RichText || l->text().contains('<') || !l->pixmap().isNull())
                continue;
            const QString text = l->text().remove(QLatin1Char('&'));
            for (const QString& line : text.split(QRegularExpression("\r\n|\n")))
                cut(l, line, fm.horizontalAdvance(line.trimmed()),
                    l->contentsRect().width() - 2 * l->margin() - l->indent());
        } else if (auto* p = qobject_cast<QPushButton*>(w); p && !p->text().isEmpty()) {
            const QString text = p->text().remove(QLatin1Char('&'));
            const int frame = p->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, p);
            cut(p, text, fm.horizontalAdvance(text) + 2 * frame, p->width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w);
                   b && !b->text().isEmpty() && !qobject_cast<QToolButton*>(w)) {
            cut(b, b->text(), b->sizeHint().width(), b->width());
        } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            // The rows' texts in their columns, as far as the first screenful.
            for (int r = 0; r < std::min(40, t->topLevelItemCount()); ++r) {
                QTreeWidgetItem* item = t->topLevelItem(r);
                for (int c = 0; c < t->columnCount(); ++c) {
                    if (t->isColumnHidden(c) || t->columnWidth(c) == 0 || item->text(c).isEmpty())
                        continue;
                    QStyleOptionViewItem o;
                    o.initFrom(t->viewport());
                    o.font = t->font();
                    o.fontMetrics = t->fontMetrics();
                    o.decorationSize = QSize(16, 16);
                    o.features |= QStyleOptionViewItem::HasDisplay;
                    const QModelIndex index = t->model()->index(r, c);
                    const int needed = t->itemDelegateForIndex(index)->sizeHint(o, index).width() +
                                       (c == 0 && t->rootIsDecorated() ? t->indentation() : 0);
                    if (needed > t->columnWidth(c)) {
                        cut(t, item->text(c), needed, t->columnWidth(c));
                        break;
                    }
                }
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
            cut(g, g->title(), fm.horizontalAdvance(g->title().remove(QLatin1Char('&'))) + 8, g->width());
        } else if (auto* h = qobject_cast<QHeaderView*>(w); h && h->orientation() == Qt::Horizontal && h->model()) {
            for (int c = 0; c < h->count(); ++c) {
                if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
                    continue;
                const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
                if (text.isEmpty())
                    continue;
                QStyleOptionHeader o;
                o.initFrom(h);
                o.text = text;
                o.section = c;
                const int needed = h->style()->sizeFromContents(QStyle::CT_HeaderSection, &o, QSize(), h).width();
                cut(h->parentWidget(), text, needed, h->sectionSize(c));
            }
        }
    }
    return found;
}

} // namespace

TEST_F(AccessibilityTest, EveryWindowNamesEachOfItsControlsOnce)
{
    const auto [found, walked] = walkEveryWindow(&faults);
    EXPECT_GE(walked.size(), 24) << walked.join('\n').toStdString();
    // The export window, a window of its own, among them.
    EXPECT_EQ(walked.filter(QRegularExpression("^ExportWizard \\(Export Wizard")).size(), 1)
        << walked.join('\n').toStdString();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        ADD_FAILURE() << it.key().toStdString() << ":\n  " << it.value().join("\n  ").toStdString();
}

// No caption, label or list heading is cut in any window at the size it opens with.
TEST_F(AccessibilityTest, NoCaptionOrHeadingIsCut)
{
    const auto [found, walked] = walkEveryWindow(&cutTexts);
    EXPECT_GE(walked.size(), 24) << walked.join('\n').toStdString();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        ADD_FAILURE() << it.key().toStdString() << ":\n  " << it.value().join("\n  ").toStdString();
}
