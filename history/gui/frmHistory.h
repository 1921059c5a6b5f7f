#pragma once
// The history window: every statement database of the import folder and every account-summary
// group of the index database; the row the user acts on becomes the current statement.
#include "history/HistoryTypes.h"
#include "history/TestMail.h"

#include <QVector>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor::history {

class frmHistory : public QWidget {
    Q_OBJECT
public:
    // The open window, or nullptr; never creates it.
    static frmHistory* instance();
    // The open window, created (and shown as a child of the main window) when needed.
    static frmHistory* open();
    ~frmHistory() override;

    // Empties the list and fills it again.
    void RefreshHistory();
    // The hidden test e-mail; true when the message was handed to the mail server.
    bool SendEmailTeste(const QString& command);

    // What a list row stands for (nullptr for an item of no row).
    const history::HistoryRow* rowOf(const QTreeWidgetItem* item) const;
    // The last selected row, or nullptr.
    const history::HistoryRow* selectedRow() const;
    // Ticked rows in list order.
    QVector<const history::HistoryRow*> tickedRows() const;
    const history::SortState& sortState() const { return sort_; }

    QTreeWidget* lsvHistory;
    QPushButton* cmdHistorico;
    QPushButton* cmdExcluir;
    QPushButton* cmdUpdate;
    QPushButton* cmdExportWizard;
    QPushButton* cmdClose;
    QLabel* lblTest;

public slots:
    void cmdHistorico_Click();
    void cmdUpdate_Click();
    void cmdExportWizard_Click();
    void cmdExcluir_Click();
    void lsvHistory_DblClick();
    void lsvHistory_ColumnClick(int column);
    void lblTest_DblClick();

    // Windows of other parts of the system, through the router.
    void ShowReportWindow();           // modal, for gstrArquivoSelecionado / gblnArquivoLW
    void ShowExportWizard(bool again); // `again`: re-export the statement's exported transactions
    void ApplyRenamings();             // AtualizaCadastros with the selected row

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmHistory(QWidget* parent = nullptr);
    void fillList();
    // The list's choice into the session, where the rest of the program reads it.
    void publishSelection();

    QVector<history::HistoryRow> rows_;
    history::SortState sort_;
    history::TestMailSession mail_;
};

// Refreshes the history window, opening it when it is not open (import wizards, purge).
void RefreshHistory();

} // namespace qor::history
