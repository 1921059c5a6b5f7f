/*
 * Lists the company renaming rows of one statement, old number and name beside the new ones, and
 * lets the user edit the new pair. InsertSelectTable copies the statement's companies into the
 * renaming table and then has RefreshCompany read and list them. The maintenance dialog starts
 * from the selected row's four texts, saves to the statement the list shows, and then updates that
 * row in place. Both the window and the dialog lean on their base classes for layout, error
 * display and focus handling.
 */
#include "masterdata/gui/frmCompany.h"

#include "core/gui/DialogParts.h"
#include "masterdata/Renamings.h"
#include "platform/ui/Ui.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace qor::masterdata {

frmCompany::frmCompany(const RenamingHooks& hooks, QWidget* parent)
    : RenamingWindow("frmCompany", QStringLiteral("  Companhias"),
                     QStringLiteral("Altera as propriedades da companhia selecionada ..."), 9120, 6480, 8835, hooks,
                     parent)
{
    lsvCompany = NewList(this, "lsvCompany",
                         {QStringLiteral("Company Davo"), QStringLiteral("Nome Davo"),
                          QStringLiteral("Company Empresa"), QStringLiteral("Nome Empresa")},
                         {1500, 2800, 1600, 2800});
    // The list must exist before it is handed to the base window, which places it under the
    // statement list.
    setRowList(lsvCompany);
    setTabOrder(lsvHistory, lsvCompany);
    setTabOrder(lsvCompany, cmdProperties);
    setTabOrder(cmdProperties, cmdClose);
}

void frmCompany::InsertSelectTable(const QString& name)
{
    // Also for a statement without companies: its list is then empty.
    if (copyRows(name, CopyCompanies))
        RefreshCompany();
}

void frmCompany::RefreshCompany()
{
    // Captures nothing, as the column widths stay those given to NewList. The items are only
    // collected here; listRows puts them into the list.
    listRows([](const QString& file, QList<QTreeWidgetItem*>* items) {
        QVector<CompanyRenamingRow> rows;
        const QString error = ReadCompanyRenamings(file, &rows);
        for (const CompanyRenamingRow& r : rows) {
            const QString oldId = QString::number(r.oldId);
            auto* item = new QTreeWidgetItem(QStringList{oldId, r.oldName, r.newId, r.newName});
            // The key is text built from the old number: company 12 gets "%Key12".
            item->setData(0, Qt::UserRole, QStringLiteral("%Key") + oldId);
            *items << item;
            ui::DoEvents();
        }
        return error;
    });
}

void frmCompany::cmdProperties_Click()
{
    QTreeWidgetItem* item = SelectedItem(lsvCompany);
    if (!item)
        return;
    // Lives only inside this method, so its boxes are filled before Show and it is gone once Show
    // returns.
    frmCompanyMaintenance dialog(this, this);
    dialog.Alterar = true;
    dialog.txtoldID->setText(item->text(0));
    dialog.txtoldName->setText(item->text(1));
    // Each of these two calls can run HabilitaBtnOK through textChanged, so OK comes on once both
    // new values are in.
    dialog.txtnewID->setText(item->text(2));
    dialog.txtnewName->setText(item->text(3));
    dialog.Show();
}

frmCompanyMaintenance::frmCompanyMaintenance(frmCompany* list, QWidget* parent)
    : MasterDialog("frmCompanyMaintenance", QStringLiteral("Manutenção de Companhias"), false, parent), list_(list)
{
    lbloldID = newLabel("lbloldID", QStringLiteral("Company Davo"));
    txtoldID = new FilteredBox(this, "txtoldID", 6);
    lbloldName = newLabel("lbloldName", QStringLiteral("Nome Davo"));
    txtoldName = new FilteredBox(this, "txtoldName", 150);
    lblnewID = newLabel("lblnewID", QStringLiteral("Company Empresa"));
    // The filter lets points through as well as digits, which is why cmdOK_Click converts the text
    // before showing it in the list.
    txtnewID = new FilteredBox(this, "txtnewID", 6, DigitBlankPoint);
    lblnewName = newLabel("lblnewName", QStringLiteral("Nome Empresa"));
    txtnewName = new FilteredBox(this, "txtnewName", 24, LetterBlankDashPointSlash);
    for (QLineEdit* box : {txtoldID, txtnewID})
        box->setFixedWidth(px(1500));
    for (QLineEdit* box : {txtoldName, txtnewName})
        box->setFixedWidth(px(4800));

    cmdOK = PatternButton(this, "cmdOK", QStringLiteral("&OK"));
    cmdOK->setEnabled(false);
    cmdCancel = PatternButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    // A click on a button leaves the focus in the text box, so cmdOK_Click has to run the box's
    // leave step itself.
    keepFocusOnClick(cmdOK);
    keepFocusOnClick(cmdCancel);

    QGridLayout* grid =
        labelledRows({{lbloldID, txtoldID}, {lbloldName, txtoldName}, {lblnewID, txtnewID}, {lblnewName, txtnewName}});
    core::FixedDialogLayout(this, grid, {cmdOK, cmdCancel});

    connect(txtnewID, &QLineEdit::textChanged, this, &frmCompanyMaintenance::HabilitaBtnOK);
    connect(txtnewName, &QLineEdit::textChanged, this, &frmCompanyMaintenance::HabilitaBtnOK);
    setLeaveStep(txtnewName, [this] { return txtnewName_LostFocus(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmCompanyMaintenance::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    place();
}

void frmCompanyMaintenance::Form_Activate()
{
    setWindowTitle(QStringLiteral("Propriedades das ") + QStringLiteral("Companhias"));
    txtoldID->setEnabled(false);
    txtoldName->setEnabled(false);
    txtnewID->setFocus();
}

void frmCompanyMaintenance::HabilitaBtnOK()
{
    // Only the new pair is tested, because Form_Activate locks the old number and name.
    cmdOK->setEnabled(!txtnewName->text().trimmed().isEmpty() && !txtnewID->text().trimmed().isEmpty());
}

// Puts the new name in upper case. It returns true in every case, so this step never holds the
// user in the box.
bool frmCompanyMaintenance::txtnewName_LostFocus()
{
    const QString upper = txtnewName->text().toUpper();
    if (upper != txtnewName->text())
        txtnewName->setText(upper);
    return true;
}

void frmCompanyMaintenance::cmdOK_Click()
{
    if (!leaveFocusedBox())
        return;
    // The chosen statement becomes the current one before the save, while the save itself is
    // addressed to shownFile, the statement whose rows are listed.
    list_->writeCurrentStatement();
    const SaveResult r = SaveCompanyRenaming(list_->shownFile(), txtoldID->text(), txtoldName->text(), txtnewID->text(),
                                             txtnewName->text());
    if (!r.ok()) {
        // A refused entry gets the exclamation icon; other failures show a plain message. Either
        // way the dialog stays open for another try.
        ui::MsgBox(r.message, r.kind == SaveResult::Refused ? ui::OKOnly | ui::Exclamation : ui::OKOnly, ui::kAppTitle);
        return;
    }
    if (QTreeWidgetItem* item = SelectedItem(list_->lsvCompany)) {
        item->setText(0, txtoldID->text());
        item->setText(1, txtoldName->text());
        // The number as stored: "12.5" was saved as 125.
        item->setText(2, QString::number(NumberFromBox(txtnewID->text())));
        item->setText(3, txtnewName->text());
    }
    accept();
}

} // namespace qor::masterdata
