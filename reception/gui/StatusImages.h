#pragma once
// The five status pictures of the reception list, by their position (1 to 5).
#include "reception/ReceptionLog.h"

#include <QIcon>
#include <QString>

namespace qor::reception {

struct StatusImageEntry {
    QString key;
    QIcon icon;
};

// imglstSTU: position 1 "pendent", 2 "recognized", 3 "notrecognized", 4 "flag", 5 "notfile".
class StatusImageList {
public:
    StatusImageList();
    const QIcon& icon(StatusImage image) const;
    QString key(StatusImage image) const;

private:
    StatusImageEntry entries_[5];
};

} // namespace qor::reception
