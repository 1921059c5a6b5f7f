/*
 * Shows the import history of one statement or one summary group in a five-column list. The
 * constructor builds the widgets, restores the placement and then calls CarregaArquivos, which
 * reads the rows through LoadFileHistory and adds them in the order received. A click on a header
 * updates sort_ and sorts the items in place, without reading the data again.
 */
#include "history/gui/frmHistorico.h"

#include "core/Session.h"
#include "core/gui/WindowPlacement.h"
#include "history/FileHistory.h"
#include "platform/ui/Ui.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::history {

using namespace history;

namespace {
// Sorts by the shown text, as the list compares its columns.
class TextItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // sortItems compares items through this operator. An item that is in no list yet has no sort
    // column, so it falls back to column 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return TextLess(text(c), other.text(c));
    }
};
} // namespace

frmHistorico::frmHistorico(const QString& selected, const HistoryRow* row, QWidget* parent)
    : QDialog(parent), selected_(selected)
{
    // The group is copied, so the dialog does not depend on the caller's row after construction.
    // For other kinds of row, or none, group_ stays empty.
    if (row && row->kind == RowKind::SummaryGroup)
        group_ = row->group;
    setObjectName(QStringLiteral("frmHistorico"));
    setWindowTitle(QStringLiteral(" Histórico do resumo "));
    resize(640, 320);

    fraFrame = new QFrame(this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    lvwHistorico = new QTreeWidget(fraFrame);
    lvwHistorico->setObjectName(QStringLiteral("lvwHistorico"));
    lvwHistorico->setRootIsDecorated(false);
    lvwHistorico->setFont(QFont(QStringLiteral("Courier New")));
    cmdFechar = new QPushButton(QStringLiteral("Fechar"), fraFrame);
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));

    auto* inner = new QVBoxLayout(fraFrame);
    inner->addWidget(lvwHistorico, 1);
    inner->addWidget(cmdFechar, 0, Qt::AlignRight);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(fraFrame);

    connect(cmdFechar, &QPushButton::clicked, this, &frmHistorico::cmdFechar_Click);
    connect(lvwHistorico->header(), &QHeaderView::sectionClicked, this, &frmHistorico::lvwHistorico_ColumnClick);
    lvwHistorico->header()->setSectionsClickable(true);

    // Load: placement, the five columns, then the rows.
    core::LoadFormSettings(this);
    lvwHistorico->clear();
    lvwHistorico->setColumnCount(5);
    lvwHistorico->setHeaderLabels({QStringLiteral("Dt.Referência"), QStringLiteral("Arquivo"),
                                   QStringLiteral("Dt.Importação"), QStringLiteral("Qt.Registros"),
                                   QStringLiteral("Tipo")});
    const int widths[] = {1600, 3700, 1600, 1500, 1300};
    for (int i = 0; i < 5; ++i)
        lvwHistorico->setColumnWidth(i, ui::px(widths[i]));
    CarregaArquivos();
}

void frmHistorico::CarregaArquivos()
{
    // A blank selection leaves the list empty and only shows the notice.
    if (selected_.trimmed().isEmpty()) {
        core::NoStatementSelected();
        return;
    }
    QVector<FileHistoryRow> rows;
    // A null group pointer means the history is asked for by selected_ alone.
    const std::optional<Failure> error = LoadFileHistory(selected_, group_ ? &*group_ : nullptr, &rows);
    // Rows are added before the error is looked at, so whatever was read before a failure is still
    // shown.
    for (const FileHistoryRow& r : rows)
        lvwHistorico->addTopLevelItem(new TextItem({r.reference, r.file, r.imported, r.count, r.type}));
    if (error)
        ui::MsgBox(FormatFailure(*error, FailureLayout::TextNumber), ui::OKOnly);
}

void frmHistorico::cmdFechar_Click()
{
    core::session().noteFileHistoryClosed();
    accept();
}

void frmHistorico::lvwHistorico_ColumnClick(int column)
{
    // The click must be noted first, because the direction used on the next line comes from sort_.
    sort_.click(column);
    lvwHistorico->sortItems(column, sort_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

} // namespace qor::history
