#pragma once
// The main window of the interactive program: child windows in an MDI area, the menus, the
// tool bar and the status bar.
#include "core/Router.h"
#include "core/gui/Host.h"

#include <QMainWindow>
#include <QMdiArea>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

namespace qor::shell {

class frmVemla : public QMainWindow, public core::Host {
    Q_OBJECT
public:
    explicit frmVemla(QWidget* parent = nullptr);
    ~frmVemla() override;

    // Enables Print, Export and Open from the session's history and cancel flags.
    void ToggleButtons();
    // What happens each time the window becomes the active one.
    void Form_Activate();
    // A tool-bar button by its key ("import", "open", "Receber LW", ...), or nullptr.
    QAction* button(const QString& key) const;
    // Runs the action of the button with `key`; any other key does nothing.
    void tbrVemla_ButtonClick(const QString& key);

    // Shows the settings window for the activation's check; replaced in tests.
    std::function<bool()> openSettings;

    // Host: child windows go into the MDI area; dialogs belong to this window.
    void addChild(QWidget* window, Qt::WindowFlags flags = {}) override;
    QWidget* dialogParent() override { return this; }

    QMdiArea* mdiArea;
    QToolBar* tbrVemla;
    QStatusBar* StatusBar;
    QLabel* Panel1;
    QLabel* Panel2;
    QTimer* tmrEDI;

    QMenu* mnuFile;
    QAction* mnuImport;
    QAction* mnuImportLW;
    QAction* mnuExport;
    QAction* mnuOpen;
    QAction* mnuPrint;
    QAction* mnu_Receber;
    QAction* mnu_ReceberLW;
    QAction* mnuFileSeparator1;
    QAction* mnuExit;

    QMenu* mnuTools;
    QAction* mnuTableUsers;
    QAction* mnuTableEmployees;
    QAction* mnuIndustria;
    QAction* mnuCardMembers;
    QAction* mnuCompanhias;
    QAction* mnuToolsSeparatorCompanhias;
    QAction* mnuToolsChangePassword;
    QAction* mnuToolsSeparator3;
    QAction* mnuPurge;
    QAction* mnulinhaind;
    QAction* mnuOptions;
    QAction* mnuLineOldImport;
    QAction* mnuCycleTable;
    QAction* mnuOldImport;
    QAction* mnuBKP;

    QMenu* mnuWindows;
    QAction* mnuWindowsCascade;
    QAction* mnuWindowsTileHorizontal;
    QAction* mnuWindowsTileVertical;
    QAction* mnuWindowsArrangeIcons;

    QMenu* mnuHelp;
    QAction* mnuAbout;

    QMenu* mnuMenuShowCaption;
    QAction* mnuMenuShowCaptionFalse;
    QAction* mnuMenuShowCaptionTrue;

public slots:
    void mnuOpen_Click();
    void mnuPrint_Click();
    void mnuExport_Click();
    void mnuWindowsArrangeIcons_Click();
    void mnuMenuShowCaptionFalse_Click();
    void mnuMenuShowCaptionTrue_Click();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    QAction* entry(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {},
                   bool hidden = false);
    QAction* separator(QMenu* menu, const char* name, bool hidden = false);
    // The entry opens `id` through the router.
    void route(QAction* action, core::WindowId id);
    void buildMenus();
    void buildToolBar();
    void setCaptionsShown(bool shown);
    void fillWindowList();
    // The children an arrangement places, in their normal state.
    QList<QMdiSubWindow*> arrangeable(QMdiArea::WindowOrder order);
    // Tiles the children one after the other along `along` (Vertical: one under the other).
    void tile(Qt::Orientation along);
    // Cascades the children from the top left corner of the area.
    void cascade();
    // The history window's close and row clicks and the per-file history's close.
    void historyWindowClosed();
    void historyRowClicked();
    void fileHistoryClosed();

    QList<QAction*> buttons_;
    QList<QAction*> windowList_;
    // The entries that start work; disabled while the session is busy.
    QActionGroup* working_;
    bool activating_ = false;
    bool activated_ = false; // the activation has run at least once
};

} // namespace qor::shell
