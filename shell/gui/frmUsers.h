#pragma once
#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor::shell {

// The users list, a child window of the main window.
class frmUsers : public QWidget {
    Q_OBJECT
public:
    explicit frmUsers(QWidget* parent = nullptr);

    // Fills the list again from the table.
    void RefreshUsers();

    QTreeWidget* lsvUsers;
    QPushButton* cmdNew;
    QPushButton* cmdProperties;
    QPushButton* cmdDelete;
    QPushButton* cmdClose;

public slots:
    void cmdNew_Click();
    void cmdProperties_Click();
    void cmdDelete_Click();
    void lsvUsers_ColumnClick(int column);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The selected item, unless it is the administrator (then its message is shown) or none.
    QTreeWidgetItem* editableSelection();
    Qt::SortOrder order_ = Qt::DescendingOrder;
    bool placed_ = false;
};

// The user form, modal: a new user or the properties of an existing one.
class frmUsersMaintenance : public QDialog {
    Q_OBJECT
public:
    frmUsersMaintenance(frmUsers* list, bool editar, QWidget* parent = nullptr);

    const bool Editar;

    QLineEdit* txtUserID;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QLineEdit* txtPasswordConfirmation;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void HabilitaOK();
    frmUsers* list_;
};

} // namespace qor::shell
