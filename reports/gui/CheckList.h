#pragma once
// A list with a check box per item, each item carrying its number and code besides its text.
// A model of plain values, so tens of thousands of items fill at once.
#include "reports/SelectionTexts.h"

#include <QAbstractListModel>
#include <QListView>

namespace qor::reports {

class CheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const FilterItems& items() const { return items_; }
    void setItems(FilterItems items);
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);

signals:
    // An item was ticked or unticked (by the user or by code).
    void itemCheck(int row);

private:
    FilterItems items_;
};

class CheckList : public QListView {
    Q_OBJECT
public:
    explicit CheckList(const QString& name, QWidget* parent = nullptr);

    const FilterItems& items() const { return model_->items(); }
    int count() const { return int(items().size()); }
    bool isChecked(int row) const { return items()[row].checked; }
    QString text(int row) const { return items()[row].text; }
    // Replaces every item; raises no tick event.
    void setItems(FilterItems items) { model_->setItems(std::move(items)); }
    void clear() { setItems({}); }
    // Ticks or unticks one item, raising its tick event when it changed.
    void setChecked(int row, bool checked) { model_->setChecked(row, checked); }
    // Ticks or unticks every item, raising the tick event of each that changed.
    void setAllChecked(bool checked) { model_->setAllChecked(checked); }

signals:
    void itemCheck(int row);

private:
    CheckListModel* model_;
};

} // namespace qor::reports
