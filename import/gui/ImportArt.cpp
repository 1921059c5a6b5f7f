/*
 * Supplies the import wizards' artwork: a frame of the folder animation drawn for a moment t, and
 * the step frame whose factory lambda builds the picture band for the parent it is handed.
 */
#include "import/gui/ImportArt.h"

#include <QPainter>

namespace qor::import {

ImportStepPicture::ImportStepPicture(QWidget* parent)
    : WizardStepPicture(QStringLiteral("import"), QColor(0x0b, 0x2e, 0x6b), QColor(0x3f, 0x86, 0xd0), parent)
{
}

void ImportAnimation::paintFrame(QPainter& p, double t)
{
    const double h = height(), w = width();
    // Folder size follows the height and width only spreads them: at 400 by 100 each is 90 by 70,
    // with left edges at 48 and 262.
    const double fw = h * 0.9, fh = h * 0.7;
    const QRectF from(w * 0.12, h - fh - 4, fw, fh), to(w * 0.88 - fw, h - fh - 4, fw, fh);
    core::DrawFolder(p, from);
    core::DrawFolder(p, to);
    // The sheet rises out of one folder, arcs over and drops into the other.
    core::DrawSheet(p, core::ArcPoint(from, to, fh * 0.2, t), fh * 0.45, fh * 0.6, QColor(0x4a, 0x7d, 0xc8));
}

core::StepWizardFrame ImportWizardFrame(const char* name, int stepWidth, int buttonsLeft)
{
    return {.name = name,
            .caption = kImportCaption,
            .finish = QStringLiteral("Concluir"),
            .skipSetting = "ShowFirstScreen",
            .picture = [](QWidget* p) -> core::WizardStepPicture* { return new ImportStepPicture(p); },
            .stepWidth = stepWidth,
            .buttonsLeft = buttonsLeft};
}

} // namespace qor::import
