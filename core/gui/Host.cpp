#include "core/gui/Host.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace qor {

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

void ActivateChild(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    window->setFocus();
}

} // namespace qor
