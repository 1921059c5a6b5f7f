#include "import/gui/ImportArt.h"

#include "core/gui/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace qor {

namespace {
constexpr int kFrames = 24;
constexpr int kFrameMs = 60;

void drawFolder(QPainter& p, const QRectF& r)
{
    const QColor back(0xd9, 0xa4, 0x1e), front(0xf5, 0xc8, 0x4c);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 2, 2);
    p.fillPath(tab, back);
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.15, r.width(), r.height() * 0.85), back);
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.32, r.width(), r.height() * 0.68), front);
}

void drawSheet(QPainter& p, const QPointF& centre, double w, double h)
{
    const QRectF r(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x4a, 0x7d, 0xc8), 1));
    for (int i = 1; i <= 4; ++i) {
        const double y = r.top() + i * h / 5.5;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}
} // namespace

ImportStepPicture::ImportStepPicture(QWidget* parent) : QWidget(parent) {}

void ImportStepPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x0b, 0x2e, 0x6b));
    g.setColorAt(1, QColor(0x3f, 0x86, 0xd0));
    p.fillRect(rect(), g);

    const int side = qMin(width() - 24, 72);
    const QRect circle((width() - side - 16) / 2, height() / 5, side + 16, side + 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(circle);
    ShellIcon(QStringLiteral("import")).paint(&p, circle.adjusted(8, 8, -8, -8));

    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, circle.bottom() + 12, width(), 24), Qt::AlignHCenter, QStringLiteral("Sorbela"));
    p.drawText(QRect(0, circle.bottom() + 34, width(), 24), Qt::AlignHCenter, QStringLiteral("Vidariziz"));
}

ImportAnimation::ImportAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
    hide();
}

void ImportAnimation::start()
{
    frame_ = 0;
    show();
    timer_->start();
}

void ImportAnimation::stop()
{
    timer_->stop();
    hide();
}

bool ImportAnimation::isPlaying() const
{
    return timer_->isActive();
}

void ImportAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height(), w = width();
    const double fw = h * 0.9, fh = h * 0.7;
    const QRectF from(w * 0.12, h - fh - 4, fw, fh), to(w * 0.88 - fw, h - fh - 4, fw, fh);
    drawFolder(p, from);
    drawFolder(p, to);
    // The sheet rises out of one folder, arcs over and drops into the other.
    const double t = double(frame_) / (kFrames - 1);
    const double x = from.center().x() + t * (to.center().x() - from.center().x());
    const double y = from.top() + fh * 0.2 - std::sin(t * M_PI) * (from.top() - 4);
    drawSheet(p, QPointF(x, y), fh * 0.45, fh * 0.6);
}

} // namespace qor
