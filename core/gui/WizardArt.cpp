/*
 * Paints the wizards' side band and runs the timer behind their animations. WizardAnimation counts
 * frames while started and asks for a repaint at each tick; its paintEvent() turns the frame
 * number into a time from 0 to 1 for the subclass's paintFrame(). The free functions supply shapes
 * and a path for such frames, and the drawing ones leave their pen and brush changes on the
 * caller's painter.
 */
#include "core/gui/WizardArt.h"

#include "core/gui/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

namespace qor::core {

namespace {
// 24 frames of 60 ms make a loop of 1.44 seconds.
constexpr int kFrames = 24;
constexpr int kFrameMs = 60;
} // namespace

WizardStepPicture::WizardStepPicture(const QString& iconKey, const QColor& top, const QColor& bottom, QWidget* parent)
    : QWidget(parent), iconKey_(iconKey), top_(top), bottom_(bottom)
{
}

void WizardStepPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, top_);
    g.setColorAt(1, bottom_);
    p.fillRect(rect(), g);

    // The circle is 16 wider than the icon, 8 on each side. At a width of 125 the icon gets 72 and
    // the circle 88, starting at x = 18.
    const int side = qMin(width() - 24, 72);
    const QRect circle((width() - side - 16) / 2, height() / 5, side + 16, side + 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(circle);
    ShellIcon(iconKey_).paint(&p, circle.adjusted(8, 8, -8, -8));

    QFont f = font();
    f.setBold(true);
    // Needs a font sized in points, since pointSizeF() is -1 for one sized in pixels. Inside a
    // StepWizard the inherited 8 points become 10.
    f.setPointSizeF(f.pointSizeF() + 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, circle.bottom() + 12, width(), 24), Qt::AlignHCenter, QStringLiteral("Sorbela"));
    p.drawText(QRect(0, circle.bottom() + 34, width(), 24), Qt::AlignHCenter, QStringLiteral("Vidariziz"));
}

WizardAnimation::WizardAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
    hide();
}

void WizardAnimation::start()
{
    // Each start begins the loop again at t = 0.
    frame_ = 0;
    setEnabled(true);
    show();
    timer_->start();
}

void WizardAnimation::stop()
{
    timer_->stop();
    setEnabled(false);
    hide();
}

bool WizardAnimation::isPlaying() const
{
    return timer_->isActive();
}

void WizardAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 23 rather than 24 lets the last frame reach t = 1 exactly.
    paintFrame(p, double(frame_) / (kFrames - 1));
}

void DrawFolder(QPainter& p, const QRectF& r)
{
    const QColor back(0xd9, 0xa4, 0x1e), front(0xf5, 0xc8, 0x4c);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 2, 2);
    p.setPen(Qt::NoPen);
    p.fillPath(tab, back);
    // Covers the tab's lower half with its rounded corners. For a height of 100 the tab spans 0 to
    // 30, the back starts at 15 and the front at 32.
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.15, r.width(), r.height() * 0.85), back);
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.32, r.width(), r.height() * 0.68), front);
}

void DrawSheet(QPainter& p, const QPointF& centre, double w, double h, const QColor& lines, bool split)
{
    const QRectF r(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(lines, 1));
    for (int i = 1; i <= 4; ++i) {
        // With h = 55 the lines fall at 10, 20, 30 and 40, leaving a wider margin at the bottom.
        const double y = r.top() + i * h / 5.5;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
    if (split)
        p.drawLine(QPointF(r.center().x(), r.top() + 3), QPointF(r.center().x(), r.bottom() - 3));
}

QPointF ArcPoint(const QRectF& from, const QRectF& to, double lift, double t)
{
    const double x = from.center().x() + t * (to.center().x() - from.center().x());
    // The height depends on `from` alone; `to` gives just its centre's x. With from.top() = 40 and
    // lift = 6 the arc starts and ends at 46 and peaks at 10 for t = 0.5.
    const double y = from.top() + lift - std::sin(t * M_PI) * (from.top() - 4);
    return {x, y};
}

} // namespace qor::core
