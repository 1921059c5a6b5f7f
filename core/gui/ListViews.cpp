/*
 * Attaches helpers to Qt's list views. One keeps header sections as wide as their text and one
 * widens columns to their rows; both are children of the widget they serve and work from its
 * signals, so the public functions just create them. For tick boxes a property marks the list, the
 * factory answers a marked list with a TickList, and that hands out cached TickCell objects by row
 * and column, which turn the toggle action into a model change. Another function reruns a window's
 * refresh when the import folder changes.
 */
#include "core/gui/ListViews.h"

#include "core/Config.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace qor::core {

namespace {

// Widens the sections of one header back to their text.
class HeaderKeeper : public QObject {
public:
    // The header is the parent, so the keeper is deleted along with it and nobody has to hold the
    // pointer.
    explicit HeaderKeeper(QHeaderView* header) : QObject(header), header_(header)
    {
        // Widening a section emits this signal again from inside the handler; that second call
        // finds the width sufficient and does nothing, which ends the recursion.
        connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            // A size of 0 is a section being hidden.
            if (size > 0 && !header_->isSectionHidden(logical))
                widen(logical);
        });
        header->installEventFilter(this);
        widenAll();
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // These events change the measured width without any section being resized, so the signal
        // above would not report them. The event is watched and passed on, never consumed.
        if (watched == header_ &&
            (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange || e->type() == QEvent::Polish))
            widenAll();
        return false;
    }

private:
    void widen(int logical)
    {
        const int need = HeaderTextWidth(header_, logical);
        // Sections are only widened: with a need of 80, a section dragged to 50 goes back to 80
        // and one of 120 stays.
        if (header_->sectionSize(logical) < need)
            header_->resizeSection(logical, need);
    }
    void widenAll()
    {
        for (int c = 0; c < header_->count(); ++c)
            if (!header_->isSectionHidden(c))
                widen(c);
    }

    QHeaderView* header_;
};

// Widens the columns of one list to their cell texts, in a deferred pass after the model reports a
// change.
class RowFitter : public QObject {
public:
    explicit RowFitter(QTreeWidget* list) : QObject(list), list_(list)
    {
        QAbstractItemModel* m = list->model();
        connect(m, &QAbstractItemModel::rowsInserted, this, &RowFitter::queue);
        connect(m, &QAbstractItemModel::dataChanged, this, &RowFitter::queue);
        connect(m, &QAbstractItemModel::modelReset, this, &RowFitter::queue);
        // Rows that are in the list before the fitter exists get their pass from this call.
        queue();
    }

private:
    // Once per burst of changes: a list filled row by row is measured after its last row.
    void queue()
    {
        if (queued_)
            return;
        queued_ = true;
        // A zero timer fires when control is back in the event loop, so 500 rows inserted in one
        // go cost one measurement. With `this` as context the pass is dropped if the list is
        // deleted first.
        QTimer::singleShot(0, this, [this] {
            // Cleared before measuring, so that a later change can ask for a new pass.
            queued_ = false;
            for (int c = 0; c < list_->columnCount(); ++c) {
                if (list_->isColumnHidden(c))
                    continue;
                // Fitting to contents can also shrink a column, so the earlier width is put back:
                // 120 fitted to 90 returns to 120, while 90 fitted to 150 stays at 150.
                const int before = list_->columnWidth(c);
                list_->resizeColumnToContents(c);
                if (list_->columnWidth(c) < before)
                    list_->setColumnWidth(c, before);
            }
        });
    }

    QTreeWidget* list_;
    bool queued_ = false;
};

// Accessibility of a flat list with tick boxes. Qt's own cells answer the toggle action by
// selecting the row; these tick the box, as a click on it does. Children are numbered as the
// view numbers them in its own accessibility events: a header row first, then every row, each
// with every column of the model in logical order (hidden ones too). A row of -1 is the header.
const char* const kTickable = "qorTicksThroughAccessibility";

// One cell of the list, or one header section when `row_` is -1. The persistent index follows its
// row when rows above it come or go and turns invalid when the row is removed; the QPointer turns
// null when the list is deleted. An assistive tool may hold a cell longer than either lives, which
// is why the methods test them before use.
class TickCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    TickCell(QTreeWidget* view, int row, int logical)
        : view_(view), index_(row >= 0 ? view->model()->index(row, logical) : QModelIndex()), row_(row),
          logical_(logical)
    {
    }

    // Still the cell at (row, logical): rows come and go under a cached cell.
    bool isAt(int row, int logical) const
    {
        // Header cells have no index and compare by column alone. A cell made for row 2 whose row
        // has moved to 3 answers false for 2, and TickList::cell then replaces it.
        if (row < 0)
            return row_ < 0 && logical_ == logical;
        return index_.isValid() && index_.row() == row && index_.column() == logical;
    }

    bool isValid() const override { return view_ && (row_ < 0 || index_.isValid()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QRect rect() const override
    {
        if (!view_)
            return {};
        // Section positions are relative to the viewport and already include horizontal scrolling;
        // the result has to be in screen coordinates.
        if (row_ < 0) {
            QHeaderView* h = view_->header();
            const QRect r(h->sectionViewportPosition(logical_), 0, h->sectionSize(logical_), h->height());
            return QRect(h->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        const QRect r = view_->visualRect(index_);
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QString text(QAccessible::Text t) const override
    {
        if (!view_ || t != QAccessible::Name)
            return {};
        if (row_ < 0)
            return view_->model()->headerData(logical_, Qt::Horizontal).toString();
        return index_.data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::Role role() const override { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!view_ || row_ < 0)
            return st;
        // Cells that are hidden or scrolled out of view stay children and are flagged invisible,
        // so the child numbering does not depend on scrolling.
        if (view_->isColumnHidden(logical_) || !view_->viewport()->rect().intersects(view_->visualRect(index_)))
            st.invisible = true;
        const Qt::ItemFlags flags = index_.flags();
        if (flags & Qt::ItemIsSelectable) {
            st.selectable = true;
            st.focusable = true;
        }
        st.selected = isSelected();
        st.focused = view_->currentIndex() == index_;
        if (hasBox()) {
            st.checkable = true;
            // A partly checked box counts as unchecked here and in doAction, so the toggle turns
            // it into a checked one.
            st.checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        if (!(flags & Qt::ItemIsEnabled))
            st.disabled = true;
        return st;
    }

    // Qt's registry keeps one interface per object, so this is the same pointer as the TickList
    // itself; indexOfChild relies on that comparison.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        // Header cells offer no actions.
        if (t == QAccessible::ActionInterface && row_ >= 0)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        return view_ && row_ >= 0 && view_->selectionModel() && view_->selectionModel()->isSelected(index_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return logical_; }
    int rowIndex() const override { return row_ < 0 ? -1 : index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        // The index test also turns away header cells, whose index is invalid from the start.
        if (!view_ || name != toggleAction() || !index_.isValid())
            return;
        if (hasBox() && (index_.flags() & Qt::ItemIsEnabled)) {
            // What the item delegate does with a click on the box.
            const bool checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // Going through the model emits its change signals, so whatever listens to the list
            // hears of the tick.
            view_->model()->setData(index_, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            // A tick ends the action here and leaves the selection as it was.
            return;
        }
        QItemSelectionModel* selection = view_->selectionModel();
        if (!selection)
            return;
        if (isSelected()) {
            selection->select(index_, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        } else {
            // Unlike the deselecting branch, this also moves the current index to the cell and
            // drops the selection of other rows.
            selection->setCurrentIndex(index_, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }

private:
    // A tick box is drawn, and answers a click, where the item is tickable and holds a state.
    bool hasBox() const
    {
        // QTreeWidgetItem sets the checkable flag by default, so the flag alone proves no box;
        // without a stored state the action falls back to selecting the row.
        return (index_.flags() & Qt::ItemIsUserCheckable) && index_.data(Qt::CheckStateRole).isValid();
    }

    QPointer<QTreeWidget> view_;
    QPersistentModelIndex index_;
    int row_;
    int logical_;
};

// The table that assistive technology sees in place of Qt's own. Cells are made on demand from
// const methods, hence the mutable cache, and remain registered until their row moves, the model
// changes or this object goes.
class TickList : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TickList(QTreeWidget* view) : QAccessibleWidget(view, QAccessible::Tree) {}
    // Registered cells would otherwise stay in Qt's registry after the list is gone.
    ~TickList() override { clearCells(); }

    QTreeWidget* view() const { return static_cast<QTreeWidget*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return (rowCount() + 1) * columnCount(); }
    QAccessibleInterface* child(int i) const override
    {
        const int n = columnCount();
        if (i < 0 || n == 0 || i >= childCount())
            return nullptr;
        // With 4 columns, child 2 is the header of column 2 (2 / 4 - 1 = -1), and child 6 is row
        // 0, column 2 (6 / 4 - 1 = 0, 6 % 4 = 2).
        return cell(i / n - 1, i % n);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* c = dynamic_cast<const TickCell*>(child);
        if (!c || c->parent() != this)
            return -1;
        // The inverse of child(): row 0, column 2 of 4 columns gives (0 + 1) * 4 + 2 = 6, and a
        // header cell's row of -1 gives just its column.
        return (c->rowIndex() + 1) * columnCount() + c->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        // The header lies outside the list's viewport, so it is tested first and with its own
        // coordinates.
        QHeaderView* h = view()->header();
        if (h->isVisible() && h->rect().contains(h->mapFromGlobal(global)))
            return cell(-1, h->logicalIndexAt(h->viewport()->mapFromGlobal(global)));
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Table rows start at 0 without the header, so -1 is refused here although cell() accepts
        // it.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return cell(row, column);
    }
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> out;
        for (int row : selectedRows())
            for (int column = 0; column < columnCount(); ++column)
                out << cell(row, column);
        return out;
    }
    QString columnDescription(int column) const override
    {
        return view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    // Selection is reported by whole rows, so the column queries answer with nothing selected.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return view()->model()->columnCount(); }
    int rowCount() const override { return view()->model()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> out;
        if (QItemSelectionModel* s = view()->selectionModel())
            for (const QModelIndex& i : s->selectedRows())
                out << i.row();
        // The selection model gives the rows in the order of its ranges, not from top to bottom.
        std::sort(out.begin(), out.end());
        return out;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        QItemSelectionModel* s = view()->selectionModel();
        return s && s->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override
    {
        QItemSelectionModel* s = view()->selectionModel();
        const QModelIndex index = view()->model()->index(row, 0);
        if (!s || !index.isValid() || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // Single selection must clear the earlier row first; the other modes add this row to what
        // is selected.
        const bool single = view()->selectionMode() == QAbstractItemView::SingleSelection;
        s->select(index, (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                             QItemSelectionModel::Rows);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        QItemSelectionModel* s = view()->selectionModel();
        const QModelIndex index = view()->model()->index(row, 0);
        if (!s || !index.isValid())
            return false;
        s->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Any reported model change may shift rows or columns, so all cells are dropped and made again
    // when next asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { clearCells(); }

private:
    // One registered interface per cell, made again when its row moved away.
    QAccessibleInterface* cell(int row, int logical) const
    {
        const QPair<int, int> key(row, logical);
        // A missing key reads as 0, which is not a valid id, and leads to a new cell below.
        if (const QAccessible::Id id = cells_.value(key)) {
            // The static cast holds because the cache stores ids of TickCell objects alone.
            auto* cached = static_cast<TickCell*>(QAccessible::accessibleInterface(id));
            if (cached && cached->isAt(row, logical))
                return cached;
            // The stale cell leaves both cache and registry before a new one takes its key.
            cells_.remove(key);
            QAccessible::deleteAccessibleInterface(id);
        }
        auto* made = new TickCell(view(), row, logical);
        cells_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    void clearCells()
    {
        // This deletes the cell objects too, since the registry owns what is registered with it.
        for (QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    mutable QHash<QPair<int, int>, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> TickCell::columnHeaderCells() const
{
    QAccessibleInterface* list = parent();
    if (row_ < 0 || !list)
        return {};
    // The first children of the list are its header row, so the logical column is also the child
    // number.
    return {list->child(logical_)};
}

QAccessibleInterface* tickListFactory(const QString&, QObject* object)
{
    auto* list = qobject_cast<QTreeWidget*>(object);
    if (list && list->property(kTickable).toBool())
        return new TickList(list);
    // Null passes the object on to Qt's other factories, so unmarked lists keep the standard
    // interface.
    return nullptr;
}

} // namespace

int HeaderTextWidth(const QHeaderView* header, int logical)
{
    const QString text =
        header->model() ? header->model()->headerData(logical, header->orientation()).toString() : QString();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The header draws its text between two margins; the style's own size hint may ask for more.
    const int measured = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
    // The larger of the two wins: a text of 60 with margins of 4 measures 68, and a size hint of
    // 75 makes it 75.
    return std::max(measured, header->sectionSizeHint(logical));
}

void KeepHeadersWhole(QHeaderView* header)
{
    new HeaderKeeper(header);
}

void KeepRowsWhole(QTreeWidget* list)
{
    new RowFitter(list);
}

void TicksThroughAccessibility(QTreeWidget* list)
{
    // A static local is initialised once, so the factory is installed a single time however many
    // lists are marked.
    static const bool installed = [] {
        QAccessible::installFactory(&tickListFactory);
        return true;
    }();
    Q_UNUSED(installed);
    list->setProperty(kTickable, true);
}

void OnImportFolderChanged(QWidget* window, std::function<void()> refresh)
{
    // The window is the context object, so the connection ends with it. The lambda keeps the last
    // folder it saw as its own state, which is why it is mutable.
    QObject::connect(&config(), &Config::changed, window,
                     [window, listed = config().importDirectory(), refresh = std::move(refresh)]() mutable {
                         // The signal can come without a new folder; only a different one counts.
                         if (config().importDirectory() == listed)
                             return;
                         // Recorded even while the window is hidden, so a change made then is not
                         // made up for by a later signal with the same folder.
                         listed = config().importDirectory();
                         if (window->isVisible())
                             refresh();
                     });
}

} // namespace qor::core
