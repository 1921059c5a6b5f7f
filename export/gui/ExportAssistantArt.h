#pragma once
// The export assistant's pictures: the band at the left of each step and the animation of its
// export step (sheets copied from a database into a folder).
#include "core/gui/WizardArt.h"

namespace qor::exporting {

class ExportStepPicture : public core::WizardStepPicture {
public:
    explicit ExportStepPicture(QWidget* parent = nullptr);
};

class ExportAnimation : public core::WizardAnimation {
public:
    using core::WizardAnimation::WizardAnimation;

protected:
    void paintFrame(QPainter& p, double t) override;
};

} // namespace qor::exporting
