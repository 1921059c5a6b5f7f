#pragma once
// The window of the migration of an older installation: the access code, the old index database
// and the old folder of imported files. A fixed-size window of its own, centred on the main
// window. While a migration runs, its buttons and its close box do nothing.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qor::masterdata {

class frmOldImport : public QWidget {
    Q_OBJECT
public:
    explicit frmOldImport(QWidget* parent = nullptr);

    // Places the window over the centre of the main window (of the screen without one).
    void Form_Load();
    bool running() const { return running_; }

    QLineEdit* txt_senha;
    QLineEdit* txt_VemlaIndex;
    QLineEdit* txt_Importados;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* cmd_cancel;
    QPushButton* cmd_ok;
    QPushButton* cmd_vemlaindex;
    QPushButton* cmd_importados;

public slots:
    void cmd_vemlaindex_Click();
    void cmd_importados_Click();
    void cmd_cancel_Click();
    void cmd_ok_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool running_ = false;
};

} // namespace qor::masterdata
