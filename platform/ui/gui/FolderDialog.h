#pragma once
// The folder picker's dialog: folders only, in the program's language throughout, the kind and
// date columns of its list included.
#include <QFileDialog>

namespace qor::ui {

class FolderDialog : public QFileDialog {
    Q_OBJECT
public:
    FolderDialog(QWidget* parent, const QString& caption, const QString& start);
    // The chosen folder, or "" when cancelled.
    static QString pick(QWidget* parent, const QString& caption, const QString& start);
};

} // namespace qor::ui
