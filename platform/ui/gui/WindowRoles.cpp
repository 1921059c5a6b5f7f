#include "platform/ui/gui/WindowRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace qor::ui {

namespace {
// Asked for each class of a widget from the most derived one up: it answers only at the plain
// widget level, so that a dialog or a main window keeps the interface Qt gives it.
QAccessibleInterface* windowOfItsOwn(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    return w->isWindow() ? new QAccessibleWidget(w, QAccessible::Window) : nullptr;
}
} // namespace

void InstallWindowRoles()
{
    // Qt keeps a factory once however often it is installed.
    QAccessible::installFactory(&windowOfItsOwn);
}

} // namespace qor::ui
