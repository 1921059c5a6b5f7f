#pragma once
// The employee limits window and its maintenance dialog.
#include "masterdata/gui/MasterDataPattern.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qor::masterdata {

class frmEmployee : public MasterListWindow {
    Q_OBJECT
public:
    explicit frmEmployee(QWidget* parent = nullptr);

    void Form_Load() override;
    // Fills the list again from the table.
    void RefreshEmployee();

    QTreeWidget* lsvEmployee;
    QPushButton* cmdNew;
    QPushButton* cmdDelete;
    QPushButton* cmdProperties;
    QPushButton* cmdClose;
    QPushButton* cmdImport;

public slots:
    void cmdNew_Click();
    void cmdProperties_Click();
    void cmdDelete_Click();
    void lsvEmployee_ColumnClick(int column);
    // Picks a workbook and imports its limits; the list is filled again once, afterwards.
    void cmdImport_Click();

    // The opening size: the design's, widened to show the five columns whole.
    QSize sizeHint() const override { return openSize_; }

private:
    HeadingSort* sort_;
    QSize openSize_;
};

class frmEmployeeMaintenance : public MasterDialog {
    Q_OBJECT
public:
    // Loads the dialog: placement, then the card holders of the newest statement.
    frmEmployeeMaintenance(frmEmployee* list, QWidget* parent = nullptr);

    void Form_Activate() override;

    QLabel* Label1;
    QComboBox* CboFuncionario;
    QLabel* lblnrconta;
    QLineEdit* txtNrConta;
    QLabel* lblnome;
    QLineEdit* txtnome;
    QLabel* lblgrau;
    QLineEdit* txtgrau;
    QLabel* lblemail;
    QLineEdit* txtemail;
    QLabel* lblvalor;
    QLineEdit* txtlimite;
    QPushButton* cmdOK;
    QPushButton* cmdcancelar;

public slots:
    void CboFuncionario_Click(int index);
    // Leave steps; false when the box keeps the focus.
    bool txtemail_LostFocus();
    bool txtlimite_LostFocus();
    void cmdOK_Click();

private:
    void HabilitaBtnOK();
    void fillPickList();
    frmEmployee* list_;
};

} // namespace qor::masterdata
