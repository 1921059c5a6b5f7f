#pragma once
// The reception windows: the newest transfer jobs of stu_logs with their status pictures, and the
// buttons that start a reception or a re-download of one day's files. "Transmissôes" runs the TQ
// and TF reception, "Transmissões" the LW reception; both list the same log.
#include "reception/ReceptionRun.h"
#include "reception/gui/StatusImages.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qor::reception {

class InetTransferWindow : public QWidget {
    Q_OBJECT
public:
    // Refills the list from stu_logs.
    void GetFiles();

    QLabel* lblHistory;
    QTreeWidget* lswResults;
    StatusImageList imglstSTU;
    QPushButton* cmdConnect;
    QPushButton* btnReprocess;
    QPushButton* cmdCancel;
    QPushButton* cmdTransfer; // hidden "Get Files"
    QLabel* lblHint;

    // The window's client runner.
    std::unique_ptr<WinInet> fInet;

    // A reception started from this window is under way.
    bool running() const { return running_; }

public slots:
    void cmdConnect_Click();
    void cmdTransfer_Click();
    void btnReprocess_Click();
    void cmdCancel_Click();
    void lswResults_ColumnClick(int column);
    void lswResults_DblClick();

protected:
    InetTransferWindow(RunKind kind, const QString& name, const QString& caption, QWidget* parent);
    // Form_Load: centred, shown, a new client runner.
    void load();
    // The open window shown again and brought to the front.
    void bringBack();
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void run(const QString& reprocessDate);

    RunKind kind_;
    bool running_ = false;
    bool closeAfterRun_ = false;
    bool sortOn_ = false;
    bool ascending_ = true;
    int sortColumn_ = 0;
    QString listError_;
};

class frmInetTransfer : public InetTransferWindow {
    Q_OBJECT
public:
    // The open window, or nullptr.
    static frmInetTransfer* instance();
    // The open window brought to the front, or a new one loaded and shown.
    static frmInetTransfer* showWindow(QWidget* parent);

private:
    explicit frmInetTransfer(QWidget* parent);
};

class frmInetTransferLW : public InetTransferWindow {
    Q_OBJECT
public:
    static frmInetTransferLW* instance();
    static frmInetTransferLW* showWindow(QWidget* parent);

private:
    explicit frmInetTransferLW(QWidget* parent);
};

} // namespace qor::reception
