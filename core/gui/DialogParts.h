#pragma once
// Small pieces that the shell's dialogs share.
#include <QList>
#include <QString>

class QDialog;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qor::core {

// A push button whose object name is its member's name.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, const QString& tip = {});

// The whole text of the box is selected whenever it gets the focus.
void SelectAllOnFocus(QLineEdit* box);

// A dialog of fixed size: `body` above a row with `left` (if any) and the buttons on the right.
QVBoxLayout* FixedDialogLayout(QDialog* dialog, QLayout* body, const QList<QWidget*>& buttons, QWidget* left = nullptr);

} // namespace qor::core
