#pragma once
// The import wizard's pictures: the band at the left of each step and the small animation of
// the import step (a sheet passing from one folder to another).
#include "core/gui/StepWizard.h"
#include "core/gui/WizardArt.h"

namespace qor::import {

class ImportStepPicture : public core::WizardStepPicture {
public:
    explicit ImportStepPicture(QWidget* parent = nullptr);
};

class ImportAnimation : public core::WizardAnimation {
public:
    using core::WizardAnimation::WizardAnimation;

protected:
    void paintFrame(QPainter& p, double t) override;
};

inline const QString kImportCaption = QStringLiteral("Assistente de Importação de Arquivos");

// The step frame both import wizards share; they differ by name and widths.
core::StepWizardFrame ImportWizardFrame(const char* name, int stepWidth, int buttonsLeft);

} // namespace qor::import
