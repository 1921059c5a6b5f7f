#pragma once
// One section of the export window (header, transactions or trailer): its heading, its list of
// placed fields, the arrows that move the selected field and the links under the list. It tells
// the window what the user did; the window decides and calls back.
#include "export/LayoutEditor.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor::exporting {

class ExportSectionList : public QWidget {
    Q_OBJECT
public:
    // The links under the list.
    enum Link { ConditionalLink = 0x1, EditLink = 0x2, RemoveSelectedLink = 0x4, RemoveAllLink = 0x8 };
    Q_DECLARE_FLAGS(Links, Link)
    static constexpr Links kActionLinks = Links(EditLink | RemoveSelectedLink | RemoveAllLink);

    // `section`: 0 header, 1 transactions, 2 trailer.
    ExportSectionList(int section, QWidget* parent);

    int count() const;
    QTreeWidgetItem* row(int index) const;
    QTreeWidgetItem* selectedRow() const;
    // The row's 0-based place in the list.
    int place(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* addItem(const SectionItem& item);
    // One column of every row, in list order; the keys with `Qt::UserRole` on column 0.
    QStringList column(int column, int role = Qt::DisplayRole) const;
    void clear();
    // The selected row one place up or down, every row drawn again from its key; false when
    // nothing moves. A failure is thrown before the list changes.
    bool moveSelected(bool up);
    // False when no row is selected.
    bool removeSelected();
    void focusList();

    void setLinksEnabled(Links links, bool on);
    void setArrowsEnabled(bool on);
    void setListEnabled(bool on);
    // Every control of the section, its list first.
    QList<QWidget*> controls() const;

signals:
    // A left click in the list, on a row or on its empty part.
    void clicked();
    void doubleClicked();
    // The list took the focus.
    void focused();
    void arrowClicked(bool up);
    void conditionalClicked();
    void editClicked();
    void removeSelectedClicked();
    void removeAllClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Label2;
    QTreeWidget* list;
    QPushButton *cmdUp, *cmdDown;
    QLabel *lblConditional, *lblEditField, *lblExcluirSel, *lblExcluirTodos;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ExportSectionList::Links)

} // namespace qor::exporting
