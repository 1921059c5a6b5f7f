#pragma once
// What the card-holder and company renaming windows share: the list of the statement databases of
// the import folder, the choice of one (which copies its rows into the renaming table and lists
// them below), the status bar naming it, and the current statement they write.
#include "masterdata/gui/MasterDataPattern.h"
#include "masterdata/gui/MasterDataWindows.h"

#include <functional>

class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace qor::masterdata {

class RenamingWindow : public MasterListWindow {
    Q_OBJECT
public:
    // Centred, placed, the statements listed and the first one chosen.
    void Form_Load() override;
    // Lists the statement databases of the import folder again.
    void RefreshHistory();

    // File name of the statement chosen in the upper list, ".DAT" included; empty when none is.
    QString chosenFile() const;
    // The statement whose rows the lower list shows (the one a save writes to).
    const QString& shownFile() const { return shownFile_; }
    // Makes the chosen statement the current statement of the program.
    void writeCurrentStatement();

    QTreeWidget* lsvHistory;
    QPushButton* cmdProperties;
    QPushButton* cmdClose;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel1; // the status bar's first panel

public slots:
    void lsvHistory_Click();
    void lsvHistory_ItemClick();
    void lsvHistory_ColumnClick(int column);
    virtual void cmdProperties_Click() = 0;

protected:
    RenamingWindow(const char* name, const QString& caption, const QString& propertiesTip, int widthTwips,
                   int heightTwips, int listWidthTwips, const RenamingHooks& hooks, QWidget* parent);
    // The lower list, placed under the statement list.
    void setRowList(QTreeWidget* list);
    // Copies the rows of statement `name` into the renaming table with `copy` (import folder,
    // name; an error text back). A failure is shown and gives false: the rows listed stay.
    bool copyRows(const QString& name, const std::function<QString(const QString&, const QString&)>& copy);
    // Makes the chosen statement the current one and lists its rows: `read` gives the items of a
    // statement file and an error text, shown once the list is filled.
    void listRows(const std::function<QString(const QString& file, QList<QTreeWidgetItem*>* items)>& read);
    // The copy step of the chosen statement, which ends by listing its rows.
    virtual void copyChosen(const QString& file) = 0;
    // The double click on the lower list.
    void rowDoubleClicked();
    void showChosen();
    void Form_Unload() override;

    QString folder_; // the import folder the statement list came from
    QString shownFile_;
    int listWidth_;

private:
    QVBoxLayout* layout_;
    QTreeWidget* rowList_ = nullptr;
    HeadingSort* sort_;
    RenamingHooks hooks_;
};

} // namespace qor::masterdata
