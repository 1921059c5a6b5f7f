/*
 * Keeps the tickable items in a model of plain values and shows them in a list view. User clicks
 * arrive through setData and code through setChecked; both meet in setChecked, which repaints the
 * row and then raises itemCheck, passed on by the view.
 */
#include "reports/gui/CheckList.h"

namespace qor::reports {

QVariant CheckListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const FilterItem& i = items_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return i.text;
    case Qt::CheckStateRole:
        return i.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::UserRole:
        return i.datum;
    case Qt::UserRole + 1:
        return i.code;
    default:
        return {};
    }
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= items_.size())
        return false;
    // Only Qt::Checked ticks the row; any other value, a partial check included, unticks it.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

void CheckListModel::setItems(FilterItems items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void CheckListModel::setChecked(int row, bool checked)
{
    // Setting a row to the state it already has raises nothing, so a handler may set it again
    // without looping.
    if (row < 0 || row >= items_.size() || items_[row].checked == checked)
        return;
    items_[row].checked = checked;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    emit itemCheck(row);
}

void CheckListModel::setAllChecked(bool checked)
{
    // Rows are all updated before any signal goes out, so handlers see the final state. With rows
    // 0 and 2 of three already ticked, ticking all repaints 0 to 2 once and raises itemCheck(1)
    // alone.
    QVector<int> changed;
    for (int r = 0; r < items_.size(); ++r)
        if (items_[r].checked != checked) {
            items_[r].checked = checked;
            changed << r;
        }
    if (changed.isEmpty())
        return;
    emit dataChanged(index(0), index(int(items_.size()) - 1), {Qt::CheckStateRole});
    for (int r : changed)
        emit itemCheck(r);
}

CheckList::CheckList(const QString& name, QWidget* parent) : QListView(parent), model_(new CheckListModel(this))
{
    setObjectName(name);
    setModel(model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(model_, &CheckListModel::itemCheck, this, &CheckList::itemCheck);
}

} // namespace qor::reports
