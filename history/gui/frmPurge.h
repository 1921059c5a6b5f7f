/*
 * Two date fields with OK and Cancel: OK checks, confirms and purges, while Cancel and Esc leave
 * without deleting.
 */
#pragma once
// Purge of everything imported in a range of days.
#include <QDialog>

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;

namespace qor::history {

class frmPurge : public QDialog {
    Q_OBJECT
public:
    explicit frmPurge(QWidget* parent = nullptr);

    QFrame* Frame1;
    QLabel* picPurge;
    QLabel* lblPurge;
    QDateEdit* dtpPurge;
    QLabel* lblE;
    QDateEdit* dtpPurge2;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    // Overridden because both accept() and reject() end here, so the placement is saved once for
    // either.
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace qor::history
