#include "core/gui/Host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace qor::core {

namespace {
Host* gHost = nullptr;
}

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
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Before the area's own handler of the same signal: the area reads the option there to
    // decide whether the child it activates takes over a maximised state.
    QObject::connect(sub, &QMdiSubWindow::aboutToActivate, area, [area, window] {
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, IsFixedSize(window));
    });
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [sub, window](Qt::WindowStates, Qt::WindowStates now) {
                         if ((now & Qt::WindowMaximized) && IsFixedSize(window))
                             sub->showNormal();
                     });
    sub->setWidget(window);
    return area->addSubWindow(sub, flags);
}

void ActivateChild(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    window->setFocus();
}

} // namespace qor::core
