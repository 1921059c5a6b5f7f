/*
 * Paints the export assistant's artwork with QPainter: a tinted band for the steps, and animation
 * frames in which a sheet travels from a database drum to a folder as t changes.
 */
#include "export/gui/ExportAssistantArt.h"

#include <QPainter>
#include <QPainterPath>

namespace qor::exporting {

namespace {
// A database drum: three stacked discs.
void drawDatabase(QPainter& p, const QRectF& r)
{
    const QColor side(0x2f, 0x6d, 0xb5), top(0x6f, 0xa8, 0xe6);
    const double ry = r.height() * 0.14;
    p.setPen(QPen(QColor(0x1d, 0x4a, 0x80), 1));
    // Runs from the lowest disc up, so that each higher side covers the lid below it and only the
    // uppermost lid stays visible. A height of 100 gives ry 14 and discs at y 62, 38 and 14.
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

} // namespace

ExportStepPicture::ExportStepPicture(QWidget* parent)
    : WizardStepPicture(QStringLiteral("export"), QColor(0x0d, 0x4a, 0x2f), QColor(0x3f, 0xa8, 0x6b), parent)
{
}

void ExportAnimation::paintFrame(QPainter& p, double t)
{
    const double h = height(), w = width();
    // Both shapes scale with the height and stand on one baseline, 4 above the bottom edge.
    const double side = h * 0.7;
    const QRectF from(w * 0.12, h - side - 4, side * 0.8, side),
        to(w * 0.88 - side * 1.2, h - side * 0.8 - 4, side * 1.2, side * 0.8);
    drawDatabase(p, from);
    core::DrawFolder(p, to);
    // The sheet leaves the database, arcs over and drops into the folder.
    core::DrawSheet(p, core::ArcPoint(from, to, side * 0.2, t), side * 0.45, side * 0.6, QColor(0x3c, 0x9a, 0x5a),
                    true);
}

} // namespace qor::exporting
