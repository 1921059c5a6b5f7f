/*
 * Draws the reception list's status pictures in code, so no image files are needed. Each drawing
 * function paints one 16 by 16 pixmap, three of them starting from the shared coloured disc, and
 * returns it as an icon. The constructor runs all five once and keeps the results with their keys;
 * icon() and key() then only look up an entry by its position.
 */
#include "reception/gui/StatusImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qor::reception {

namespace {

constexpr int kSize = 16;

QPixmap disc(const QColor& fill)
{
    QPixmap p(kSize, kSize);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(fill.darker(150), 1));
    g.setBrush(fill);
    // The circle runs from 1.5 to 14.5 (16 - 3 = 13 wide); with the 1-pixel outline it covers 1 to
    // 15 and is not cut at the edge.
    g.drawEllipse(QRectF(1.5, 1.5, kSize - 3, kSize - 3));
    return p;
}

QIcon pendent()
{
    QPixmap p = disc(QColor(0xf0, 0xc0, 0x30));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1.4));
    g.drawLine(QPointF(8, 8), QPointF(8, 4)); // a clock: under way
    g.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    return QIcon(p);
}

QIcon recognized()
{
    QPixmap p = disc(QColor(0x30, 0xa0, 0x40));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(4.5, 8.5);
    tick.lineTo(7, 11);
    tick.lineTo(11.5, 5);
    g.drawPath(tick);
    return QIcon(p);
}

QIcon notRecognized()
{
    QPixmap p = disc(QColor(0xd0, 0x30, 0x30));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(5, 5), QPointF(11, 11));
    g.drawLine(QPointF(11, 5), QPointF(5, 11));
    return QIcon(p);
}

QIcon flag()
{
    QPixmap p(kSize, kSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1.2));
    g.drawLine(QPointF(3.5, 2), QPointF(3.5, 15));
    // The pole is drawn with a pen, the cloth without one, so the cloth gets no black border.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x30, 0x60, 0xc0));
    g.drawRect(QRectF(4, 2.5, 9, 6));
    return QIcon(p);
}

QIcon notFile()
{
    QPixmap p(kSize, kSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(3.5, 1.5, 9, 13)); // an empty sheet
    g.setPen(QPen(QColor(0x30, 0x60, 0xc0), 1.6, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    return QIcon(p);
}

} // namespace

// The order is part of the lookup: an entry's index must stay its StatusImage value minus 1.
StatusImageList::StatusImageList()
    : entries_{{QStringLiteral("pendent"), pendent()},
               {QStringLiteral("recognized"), recognized()},
               {QStringLiteral("notrecognized"), notRecognized()},
               {QStringLiteral("flag"), flag()},
               {QStringLiteral("notfile"), notFile()}}
{
}

const QIcon& StatusImageList::icon(StatusImage image) const
{
    // Positions count from 1 and the array from 0: position 3 reads entries_[2], "notrecognized".
    // The value must lie in 1 to 5.
    return entries_[static_cast<int>(image) - 1].icon;
}

QString StatusImageList::key(StatusImage image) const
{
    return entries_[static_cast<int>(image) - 1].key;
}

} // namespace qor::reception
