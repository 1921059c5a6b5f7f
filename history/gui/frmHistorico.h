#pragma once
// Import history of the statement selected in the history window.
#include "history/HistoryTypes.h"

#include <QDialog>
#include <optional>

class QFrame;
class QPushButton;
class QTreeWidget;

namespace qor::history {

class frmHistorico : public QDialog {
    Q_OBJECT
public:
    // `selected`: the selected row's file name or group key; `row` its row when known.
    frmHistorico(const QString& selected, const history::HistoryRow* row, QWidget* parent = nullptr);

    // Fills the list (run once when the window is made).
    void CarregaArquivos();

    QFrame* fraFrame;
    QTreeWidget* lvwHistorico;
    QPushButton* cmdFechar;

public slots:
    void cmdFechar_Click();
    void lvwHistorico_ColumnClick(int column);

private:
    QString selected_;
    std::optional<history::SummaryGroup> group_;
    history::SortState sort_;
};

} // namespace qor::history
