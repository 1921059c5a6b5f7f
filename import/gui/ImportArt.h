#pragma once
// The import wizard's pictures: the band at the left of each step and the small animation of
// the import step (a sheet passing from one folder to another).
#include <QWidget>

class QTimer;

namespace qor {

class ImportStepPicture : public QWidget {
public:
    explicit ImportStepPicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

class ImportAnimation : public QWidget {
public:
    explicit ImportAnimation(QWidget* parent = nullptr);
    // Shows the animation and plays it; stop() halts and hides it.
    void start();
    void stop();
    bool isPlaying() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* timer_;
    int frame_ = 0;
};

} // namespace qor
