#pragma once
// What the step wizards (import, LW import, export assistant) draw: the band at the left of each
// step and the small animation of the working step, a sheet arcing from one picture to another.
#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

namespace qor::core {

class WizardStepPicture : public QWidget {
public:
    // A gradient from `top` to `bottom` behind the icon of `iconKey` and the product's name.
    WizardStepPicture(const QString& iconKey, const QColor& top, const QColor& bottom, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString iconKey_;
    QColor top_, bottom_;
};

class WizardAnimation : public QWidget {
public:
    explicit WizardAnimation(QWidget* parent = nullptr);
    // Shows the animation and plays it; stop() halts and hides it.
    void start();
    void stop();
    bool isPlaying() const;

protected:
    // One frame; `t` runs from 0 to 1 over the loop.
    virtual void paintFrame(QPainter& p, double t) = 0;
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* timer_;
    int frame_ = 0;
};

// The pieces the animations are made of.
void DrawFolder(QPainter& p, const QRectF& r);
// A sheet centred on `centre` with four ruled lines in `lines`; `split` adds a column rule.
void DrawSheet(QPainter& p, const QPointF& centre, double w, double h, const QColor& lines, bool split = false);
// The point of the sheet's arc at `t`, from above `from` to above `to`.
QPointF ArcPoint(const QRectF& from, const QRectF& to, double lift, double t);

} // namespace qor::core
