#pragma once
// The export window's conditions panel: the substitution rules of one transaction field, added
// and cleared here; "OK" asks the window to store them and mark the field with its raised size.
#include "export/ConditionRules.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qor::exporting {

class ExportConditionsPanel : public QFrame {
    Q_OBJECT
public:
    explicit ExportConditionsPanel(QWidget* parent);

    // The field the panel is opened on, as its rules change it.
    struct Field {
        QString key;
        // The size, raised to the longest substitute added.
        QString size;
        // The key "OK" gives the field.
        QString newKey;
        // 1-based place in its section, and the section.
        int place = 0;
        QString section;
        // The field as it was before any rule.
        QString originalKey, originalSize, originalType;
    };
    const Field& field() const { return field_; }

    // The field's stored rules and, when there are any, the unconfigured key they keep.
    void showRules(const FieldConditions& stored);
    // The panel opened on the transaction field with `key` at 1-based place `place`.
    void openOn(const QString& key, int place);
    // Shown over the window, the focus in the first box.
    void present();
    bool shown() const { return !isHidden(); }
    // What "OK" stores, but the layout's name.
    ConditionsToStore pending() const;
    // Emptied and hidden, "OK" off: after "OK" has stored, and on "Cancelar".
    void closeEmptied();
    // Hidden as it is.
    void hidePanel();

    void txtIFField_KeyUp();
    void opt_left_Click();
    void opt_right_Click();
    void chk_zeros_Click();
    void cmdIFFieldADD_Click();
    void cmdIFFieldsClear_Click();
    void cmdIFFieldsCancel_Click();
    void Label12_Click();

signals:
    // After a key release in either box: both hold text (a rule can be added).
    void ruleTyped(bool complete);
    void okClicked();
    // The panel was hidden.
    void closed();

private:
    QLabel *Label14, *Label12, *lblTitleIfField;
    QLineEdit *txtIFField, *txtIFFieldValue, *txt_fill;
    QRadioButton *opt_left, *opt_right;
    QCheckBox* chk_zeros;
    QPushButton *cmdIFFieldADD, *cmdIFFieldsOk, *cmdIFFieldsClear, *cmdIFFieldsCancel;
    QTreeWidget* lstIFFieldsADD;
    Field field_;
};

} // namespace qor::exporting
