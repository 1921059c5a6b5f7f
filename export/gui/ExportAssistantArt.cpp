#include "export/gui/ExportAssistantArt.h"

#include "core/gui/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace qor::exporting {

namespace {
constexpr int kFrames = 24;
constexpr int kFrameMs = 60;

// A database drum: three stacked discs.
void drawDatabase(QPainter& p, const QRectF& r)
{
    const QColor side(0x2f, 0x6d, 0xb5), top(0x6f, 0xa8, 0xe6);
    const double ry = r.height() * 0.14;
    p.setPen(QPen(QColor(0x1d, 0x4a, 0x80), 1));
    for (int i = 2; i >= 0; --i) {
        const double y = r.top() + ry + i * (r.height() - 2 * ry) / 3;
        const double h = (r.height() - 2 * ry) / 3;
        QPainterPath body;
        body.moveTo(r.left(), y);
        body.lineTo(r.left(), y + h);
        body.arcTo(QRectF(r.left(), y + h - ry, r.width(), 2 * ry), 180, 180);
        body.lineTo(r.right(), y);
        body.closeSubpath();
        p.setBrush(side);
        p.drawPath(body);
        p.setBrush(top);
        p.drawEllipse(QRectF(r.left(), y - ry, r.width(), 2 * ry));
    }
}

void drawFolder(QPainter& p, const QRectF& r)
{
    const QColor back(0xd9, 0xa4, 0x1e), front(0xf5, 0xc8, 0x4c);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 2, 2);
    p.setPen(Qt::NoPen);
    p.fillPath(tab, back);
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.15, r.width(), r.height() * 0.85), back);
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.32, r.width(), r.height() * 0.68), front);
}

// A sheet of delimited text: rows of cells.
void drawSheet(QPainter& p, const QPointF& centre, double w, double h)
{
    const QRectF r(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x3c, 0x9a, 0x5a), 1));
    for (int i = 1; i <= 4; ++i) {
        const double y = r.top() + i * h / 5.5;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
    p.drawLine(QPointF(r.center().x(), r.top() + 3), QPointF(r.center().x(), r.bottom() - 3));
}
} // namespace

ExportStepPicture::ExportStepPicture(QWidget* parent) : QWidget(parent) {}

void ExportStepPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x0d, 0x4a, 0x2f));
    g.setColorAt(1, QColor(0x3f, 0xa8, 0x6b));
    p.fillRect(rect(), g);

    const int side = qMin(width() - 24, 72);
    const QRect circle((width() - side - 16) / 2, height() / 5, side + 16, side + 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(circle);
    ShellIcon(QStringLiteral("export")).paint(&p, circle.adjusted(8, 8, -8, -8));

    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, circle.bottom() + 12, width(), 24), Qt::AlignHCenter, QStringLiteral("Sorbela"));
    p.drawText(QRect(0, circle.bottom() + 34, width(), 24), Qt::AlignHCenter, QStringLiteral("Vidariziz"));
}

ExportAnimation::ExportAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
    hide();
}

void ExportAnimation::start()
{
    frame_ = 0;
    setEnabled(true);
    show();
    timer_->start();
}

void ExportAnimation::stop()
{
    timer_->stop();
    setEnabled(false);
    hide();
}

bool ExportAnimation::isPlaying() const
{
    return timer_->isActive();
}

void ExportAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height(), w = width();
    const double side = h * 0.7;
    const QRectF from(w * 0.12, h - side - 4, side * 0.8, side),
        to(w * 0.88 - side * 1.2, h - side * 0.8 - 4, side * 1.2, side * 0.8);
    drawDatabase(p, from);
    drawFolder(p, to);
    // The sheet leaves the database, arcs over and drops into the folder.
    const double t = double(frame_) / (kFrames - 1);
    const double x = from.center().x() + t * (to.center().x() - from.center().x());
    const double y = from.top() + side * 0.2 - std::sin(t * M_PI) * (from.top() - 4);
    drawSheet(p, QPointF(x, y), side * 0.45, side * 0.6);
}

} // namespace qor::exporting
