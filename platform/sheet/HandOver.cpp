/*
 * Hands the path to the desktop first; the message box appears only when that returns false.
 */
#include "platform/sheet/HandOver.h"

#include "platform/ui/Ui.h"

#include <QDir>

namespace qor::sheet {

bool HandOver(const QString& path)
{
    if (ui::OpenDocument(path))
        return true;
    ui::MsgBox(kNotOpenedMessage.arg(QDir::toNativeSeparators(path)), ui::Information);
    return false;
}

} // namespace qor::sheet
