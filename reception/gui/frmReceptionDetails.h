#pragma once
// The details of one transfer job: its memo, expanded.
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace qor::reception {

class frmReceptionDetails : public QWidget {
    Q_OBJECT
public:
    // The one details window, created (and centred) on first use; shows `text` without waiting.
    static frmReceptionDetails* showText(const QString& text, QWidget* parent);
    static frmReceptionDetails* instance();

    QPlainTextEdit* txtDetails;
    QPushButton* cmdClose;

public slots:
    void cmdClose_Click();

private:
    explicit frmReceptionDetails(QWidget* parent);
};

} // namespace qor::reception
