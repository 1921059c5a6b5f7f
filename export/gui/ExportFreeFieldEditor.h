#pragma once
// The export window's free-field frame: composes a free field for the insert buttons, and edits
// the size of a placed field ("Edição de Campo") until "Atualizar". It tells the window what the
// user typed or pressed; the window decides what goes into the sections.
#include "export/LayoutEditor.h"

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qor::exporting {

class ExportFreeFieldEditor : public QGroupBox {
    Q_OBJECT
public:
    explicit ExportFreeFieldEditor(QWidget* parent);

    QString content() const;
    QString size() const;
    QString note() const;
    // The chosen entry of the type list; 0 is its empty first entry, -1 none.
    int type() const;
    void setSize(const QString& size);
    void setTypes(const QStringList& types);

    // Content, note and type emptied; the size as it is.
    void clearComposition();
    // All four boxes emptied.
    void clear();
    void setBoxesEnabled(bool on);
    void setSizeEnabled(bool on);
    // The box named by a check that refused the field.
    enum class Box { Size, Type, Note };
    void focusBox(Box box);

    // A placed field shown for its size to be edited; a catalog field offers its size alone.
    void showField(const SectionItem& item);
    void setEditing(bool editing);
    void setRefreshEnabled(bool on);

signals:
    // The user changed the content or the note.
    void compositionEdited();
    void refreshClicked();

private:
    QLineEdit *txtFieldFree, *txtSize, *txtObs;
    QComboBox* cbType;
    QPushButton* cmdRefresh;
};

} // namespace qor::exporting
