#pragma once
// The industries window and its maintenance dialog.
#include "masterdata/gui/MasterDataPattern.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qor::masterdata {

class frmIndustria : public MasterListWindow {
    Q_OBJECT
public:
    explicit frmIndustria(QWidget* parent = nullptr);

    void Form_Load() override;
    // Fills the list again from the table.
    void RefreshIndustrias();

    QTreeWidget* lsvIndustria;
    QPushButton* cmdNew;
    QPushButton* cmdDelete;
    QPushButton* cmdProperties;
    QPushButton* cmdClose;

public slots:
    void cmdNew_Click();
    void cmdProperties_Click();
    void cmdDelete_Click();
    void lsvIndustria_ColumnClick(int column);

private:
    HeadingSort* sort_;
};

class frmIndustriasMaintenance : public MasterDialog {
    Q_OBJECT
public:
    frmIndustriasMaintenance(frmIndustria* list, QWidget* parent = nullptr);

    QLineEdit* txtIdt; // hidden: the code of the row being edited
    QLabel* lblCostUnit;
    QLineEdit* txtCodigo;
    QLabel* lblRegistration;
    QLineEdit* txtDescritivo;
    QCheckBox* ChkCtrlLimit;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();

private:
    void HabilitaBtnOK();
    frmIndustria* list_;
};

} // namespace qor::masterdata
