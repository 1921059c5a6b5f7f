/*
 * Supplies small building blocks for dialogs: named buttons, text boxes that select their content
 * on focus, and a fixed-size layout with a button row. Objects created here are handed to a Qt
 * parent or layout, so callers delete nothing.
 */
#include "core/gui/DialogParts.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qor::core {

namespace {
class SelectAll : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // After the event, or the click that brought the focus would place the cursor again.
        if (e->type() == QEvent::FocusIn)
            if (auto* box = qobject_cast<QLineEdit*>(o))
                QTimer::singleShot(0, box, &QLineEdit::selectAll);
        // False passes the event on, so the box still handles its focus normally.
        return false;
    }
};
} // namespace

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

void SelectAllOnFocus(QLineEdit* box)
{
    // The box is the filter's parent, so the filter lives exactly as long as it is needed.
    box->installEventFilter(new SelectAll(box));
}

QVBoxLayout* FixedDialogLayout(QDialog* dialog, QLayout* body, const QList<QWidget*>& buttons, QWidget* left)
{
    auto* row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    // The stretch keeps `left` at the left edge and pushes the buttons to the right, in list
    // order.
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    // Installs itself on the dialog, which must not have a layout yet; `body` then belongs to it.
    auto* layout = new QVBoxLayout(dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border
    layout->addLayout(body);
    layout->addLayout(row);
    return layout;
}

} // namespace qor::core
