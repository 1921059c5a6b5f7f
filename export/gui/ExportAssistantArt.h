#pragma once
// The export assistant's pictures: the band at the left of each step and the animation of its
// export step (sheets copied from a database into a folder).
#include <QWidget>

class QTimer;

namespace qor::exporting {

class ExportStepPicture : public QWidget {
public:
    explicit ExportStepPicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

class ExportAnimation : public QWidget {
public:
    explicit ExportAnimation(QWidget* parent = nullptr);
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

} // namespace qor::exporting
