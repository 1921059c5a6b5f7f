#pragma once
// The company renaming window and its dialog.
#include "masterdata/gui/RenamingWindow.h"

class QLabel;

namespace qor::masterdata {

class frmCompany : public RenamingWindow {
    Q_OBJECT
public:
    explicit frmCompany(const RenamingHooks& hooks = {}, QWidget* parent = nullptr);

    // Copies the companies of statement `name` that have no row yet, then lists the rows.
    void InsertSelectTable(const QString& name);
    // Lists the renaming rows of the chosen statement.
    void RefreshCompany();

    QTreeWidget* lsvCompany;

public slots:
    void cmdProperties_Click() override;

protected:
    void copyChosen(const QString& file) override { InsertSelectTable(file); }
};

class frmCompanyMaintenance : public MasterDialog {
    Q_OBJECT
public:
    frmCompanyMaintenance(frmCompany* list, QWidget* parent = nullptr);

    void Form_Activate() override;

    QLabel* lbloldID;
    QLineEdit* txtoldID;
    QLabel* lbloldName;
    QLineEdit* txtoldName;
    QLabel* lblnewID;
    QLineEdit* txtnewID;
    QLabel* lblnewName;
    QLineEdit* txtnewName;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    bool txtnewName_LostFocus();
    void cmdOK_Click();

private:
    void HabilitaBtnOK();
    frmCompany* list_;
};

} // namespace qor::masterdata
