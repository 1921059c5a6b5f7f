#include "core/gui/Host.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace qor::core {

namespace {
Host* gHost = nullptr;

// A window kept for the life of the process hides with its frame; a minimised frame hides its
// window itself and stays. The frame is looked up each time: a window also hides while its frame
// is being taken down around it.
class FrameFollower : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::HideToParent)
            return false;
        auto* frame = qobject_cast<QMdiSubWindow*>(static_cast<QWidget*>(watched)->parentWidget());
        if (frame && frame->widget() == watched && !(frame->windowState() & Qt::WindowMinimized))
            frame->hide();
        return false;
    }
};
} // namespace

void SetHost(Host* host)
{
    gHost = host;
}

Host* CurrentHost()
{
    return gHost;
}

QWidget* DialogParent()
{
    return gHost ? gHost->dialogParent() : nullptr;
}

bool IsFixedSize(const QWidget* window)
{
    return window->minimumSize() == window->maximumSize();
}

QMdiSubWindow* AddChildWindow(QMdiArea* area, QWidget* window, Qt::WindowFlags flags)
{
    auto* sub = new QMdiSubWindow;
    // A window that goes when it closes takes its frame along; a window kept for the life of the
    // process is hidden with its frame and shown again in it.
    sub->setAttribute(Qt::WA_DeleteOnClose, window->testAttribute(Qt::WA_DeleteOnClose));
    QObject::connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    // Each child keeps its own state: one that comes in front neither takes the maximised state
    // of the child it covers nor hands its own on, so that a window of fixed size never ends
    // up maximised and never changes its siblings.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, window,
                     [sub, window](Qt::WindowStates, Qt::WindowStates now) {
                         if ((now & Qt::WindowMaximized) && IsFixedSize(window))
                             sub->showNormal();
                     });
    sub->setWidget(window);
    window->installEventFilter(new FrameFollower(window));
    return area->addSubWindow(sub, flags);
}

QList<QWidget*> OwnWindowsShown(const QWidget* main)
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->windowType() == Qt::Window)
            out << w;
    return out;
}

void ActivateChild(QWidget* window)
{
    // Shown with its frame: a hidden window would leave the area activating nothing.
    window->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->show();
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        // In front of a window of its own that was in front.
        window->activateWindow();
    } else {
        window->raise();
        window->activateWindow();
    }
    window->setFocus();
}

} // namespace qor::core
