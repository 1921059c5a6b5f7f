#include "core/gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qor {
void CenterForm(QWidget* w)
{
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = s->availableGeometry();
        w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}
void LoadFormSettings(QWidget*) {}
void SaveFormSettings(QWidget*) {}
} // namespace qor
