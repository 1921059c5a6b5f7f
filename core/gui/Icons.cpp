#include "core/gui/Icons.h"

// Resources compiled into a static library are only linked in when something asks for them.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

namespace qor::core {

QIcon ShellIcon(const QString& name)
{
    static const bool once = (initShellResources(), true);
    Q_UNUSED(once);
    return QIcon(QStringLiteral(":/shell/icons/%1.svg").arg(name));
}

QIcon AppIcon()
{
    return ShellIcon(QStringLiteral("app"));
}

} // namespace qor::core
