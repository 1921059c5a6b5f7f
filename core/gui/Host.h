#pragma once
// What a window may ask of the main window: a place among its child windows and a parent for
// dialogs. The main window installs itself while it exists; without one (unattended runs, tests)
// windows stand alone.
#include <QList>
#include <Qt>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qor::core {

class Host {
public:
    virtual ~Host() = default;
    // Makes `window` a child window of the main window, framed with `flags`; the frame goes
    // with the window when it closes.
    virtual void addChild(QWidget* window, Qt::WindowFlags flags = {}) = 0;
    // The parent of modal dialogs and of the progress window.
    virtual QWidget* dialogParent() = 0;
};

void SetHost(Host* host);
// The main window, or nullptr.
Host* CurrentHost();

// The host's dialog parent, or nullptr.
QWidget* DialogParent();
// Puts `window` into `area` as a child window framed with `flags`. Window and frame are one for
// the user: a window that is deleted when it closes takes its frame along, however it closes; a
// window kept for the life of the process hides and shows with its frame. A window of fixed size keeps its normal state
// whatever the other children do: it neither takes the maximised state of the child it comes in front of nor hands it
// on.
QMdiSubWindow* AddChildWindow(QMdiArea* area, QWidget* window, Qt::WindowFlags flags = {});
// A window whose size the user cannot change.
bool IsFixedSize(const QWidget* window);

// The shown windows of their own beside `main` (the export window): top-level windows that are
// neither dialogs nor menus.
QList<QWidget*> OwnWindowsShown(const QWidget* main);

// Shows a child window (or a window of its own) with its frame, brings it to the front and gives
// it the focus.
void ActivateChild(QWidget* window);

} // namespace qor::core
