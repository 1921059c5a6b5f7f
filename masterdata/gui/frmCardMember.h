#pragma once
// The card-holder renaming window and its dialog.
#include "masterdata/gui/RenamingWindow.h"

class QLabel;

namespace qor::masterdata {

class frmCardMember : public RenamingWindow {
    Q_OBJECT
public:
    explicit frmCardMember(const RenamingHooks& hooks = {}, QWidget* parent = nullptr);

    // Copies the card holders of statement `name` that have no row yet, then lists the rows.
    void InsertSelectCardMember(QString name);
    // Lists the renaming rows of the chosen statement.
    void RefreshCardMember();

    QTreeWidget* lsvCardMember;

public slots:
    void cmdProperties_Click() override;

protected:
    void copyChosen(const QString& file) override { InsertSelectCardMember(file); }
};

class frmCardMemberMaintenance : public MasterDialog {
    Q_OBJECT
public:
    frmCardMemberMaintenance(frmCardMember* list, QWidget* parent = nullptr);

    void Form_Activate() override;

    QLabel* lblCartao;
    QLineEdit* txtCartao;
    QLabel* lblNomeDavo;
    QLineEdit* txtNomeDavo;
    QLabel* lblNomeEmpresa;
    QLineEdit* txtNomeEmpresa;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    bool txtNomeEmpresa_LostFocus();
    void cmdOK_Click();

private:
    void HabilitaBtnOK();
    frmCardMember* list_;
};

} // namespace qor::masterdata
