/*
 * Lists the card renaming rows of one statement and lets the user edit the company name of a row.
 * InsertSelectCardMember first copies card holders into the renaming table, then RefreshCardMember
 * reads the rows back through the base window's listRows. cmdProperties_Click passes the selected
 * row's three texts to the maintenance dialog. On OK the dialog saves to the statement shown in
 * the list and writes the same texts back into the selected row, so the list is not read again.
 */
#include "masterdata/gui/frmCardMember.h"

#include "core/gui/DialogParts.h"
#include "masterdata/Renamings.h"
#include "platform/ui/Ui.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace qor::masterdata {

frmCardMember::frmCardMember(const RenamingHooks& hooks, QWidget* parent)
    : RenamingWindow("frmCardMember", QStringLiteral("Card Members"), {}, 9930, 6495, 9675, hooks, parent)
{
    lsvCardMember =
        NewList(this, "lsvCardMember",
                {QStringLiteral("Cartão Davo"), QStringLiteral("Nome Davo"), QStringLiteral("Nome Empresa")},
                {1800, 3600, 3600});
    setRowList(lsvCardMember);
    setTabOrder(lsvCardMember, cmdProperties);
    setTabOrder(cmdProperties, cmdClose);
    setTabOrder(cmdClose, lsvHistory);
}

// Reads the rows only after a successful copy. When copyRows fails it has already shown the error,
// and the rows listed before stay.
void frmCardMember::InsertSelectCardMember(QString name)
{
    if (copyRows(name, CopyCardHolders))
        RefreshCardMember();
}

void frmCardMember::RefreshCardMember()
{
    listRows([this](const QString& file, QList<QTreeWidgetItem*>* items) {
        QVector<CardRenamingRow> rows;
        const QString error = ReadCardRenamings(file, &rows);
        QString widest;
        for (const CardRenamingRow& r : rows) {
            const QString card = QString::number(r.card);
            // Compares digit counts, not values: a 15-digit card replaces a 4-digit one, and among
            // equal lengths the first stays.
            if (card.size() > widest.size())
                widest = card;
            auto* item = new QTreeWidgetItem(QStringList{card, r.oldName, r.newName});
            item->setData(0, Qt::UserRole, QStringLiteral("%Key") + card);
            *items << item;
            ui::DoEvents();
        }
        if (!rows.isEmpty()) {
            // Card numbers need more than the design width in the fonts installed here.
            const int fit = lsvCardMember->fontMetrics().horizontalAdvance(widest) + 2 * lsvCardMember->indentation();
            // The first column never gets narrower than 1800 twips. An empty statement skips this
            // block and keeps the widths it had.
            lsvCardMember->setColumnWidth(0, qMax(px(1800), fit));
            lsvCardMember->setColumnWidth(1, px(3600));
            lsvCardMember->setColumnWidth(2, px(3600));
        }
        // Handed back even when some rows were read, so those are listed before listRows shows the
        // error.
        return error;
    });
}

void frmCardMember::cmdProperties_Click()
{
    QTreeWidgetItem* item = SelectedItem(lsvCardMember);
    if (!item)
        return;
    frmCardMemberMaintenance dialog(this, this);
    dialog.Alterar = true;
    // The company name is filled last on purpose: its textChanged runs HabilitaBtnOK, which also
    // tests the Davo name, and that box has no signal of its own connected.
    dialog.txtCartao->setText(item->text(0));
    dialog.txtNomeDavo->setText(item->text(1));
    dialog.txtNomeEmpresa->setText(item->text(2));
    dialog.Show();
}

frmCardMemberMaintenance::frmCardMemberMaintenance(frmCardMember* list, QWidget* parent)
    : MasterDialog("frmCardMemberMaintenance", QStringLiteral("Card Members - Manutenção"), false, parent), list_(list)
{
    lblCartao = newLabel("lblCartao", QStringLiteral("Cartão Davo"));
    txtCartao = new FilteredBox(this, "txtCartao", 20);
    txtCartao->setFixedWidth(px(2400));
    lblNomeDavo = newLabel("lblNomeDavo", QStringLiteral("Nome Davo"));
    txtNomeDavo = new FilteredBox(this, "txtNomeDavo", 150);
    txtNomeDavo->setFixedWidth(px(4800));
    lblNomeEmpresa = newLabel("lblNomeEmpresa", QStringLiteral("Nome Empresa"));
    txtNomeEmpresa = new FilteredBox(this, "txtNomeEmpresa", 24);
    txtNomeEmpresa->setFixedWidth(px(4800));

    cmdOK = PatternButton(this, "cmdOK", QStringLiteral("&OK"));
    // Stays off until a textChanged signal runs HabilitaBtnOK and finds the three boxes filled.
    cmdOK->setEnabled(false);
    cmdCancel = PatternButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    keepFocusOnClick(cmdOK);
    keepFocusOnClick(cmdCancel);

    core::FixedDialogLayout(
        this, labelledRows({{lblCartao, txtCartao}, {lblNomeDavo, txtNomeDavo}, {lblNomeEmpresa, txtNomeEmpresa}}),
        {cmdOK, cmdCancel});

    connect(txtCartao, &QLineEdit::textChanged, this, &frmCardMemberMaintenance::HabilitaBtnOK);
    connect(txtNomeEmpresa, &QLineEdit::textChanged, this, &frmCardMemberMaintenance::HabilitaBtnOK);
    setLeaveStep(txtNomeEmpresa, [this] { return txtNomeEmpresa_LostFocus(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmCardMemberMaintenance::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    place();
}

void frmCardMemberMaintenance::Form_Activate()
{
    setWindowTitle(QStringLiteral("Propriedades do ") + QStringLiteral("Card Member"));
    txtCartao->setEnabled(false);
    txtNomeDavo->setEnabled(false);
    txtNomeEmpresa->setEnabled(true);
    txtNomeEmpresa->setFocus();
}

void frmCardMemberMaintenance::HabilitaBtnOK()
{
    // Trimmed, so a box holding only blanks counts as empty.
    cmdOK->setEnabled(!txtCartao->text().trimmed().isEmpty() && !txtNomeDavo->text().trimmed().isEmpty() &&
                      !txtNomeEmpresa->text().trimmed().isEmpty());
}

bool frmCardMemberMaintenance::txtNomeEmpresa_LostFocus()
{
    // "Loja 1" becomes "LOJA 1". The text is set only when it differs, which spares a needless
    // textChanged and cursor jump.
    const QString upper = txtNomeEmpresa->text().toUpper();
    if (upper != txtNomeEmpresa->text())
        txtNomeEmpresa->setText(upper);
    return true;
}

// The leave step runs first so that the upper-case name is the one saved. A failed save keeps the
// dialog open with what was typed.
void frmCardMemberMaintenance::cmdOK_Click()
{
    if (!leaveFocusedBox())
        return;
    list_->writeCurrentStatement();
    const SaveResult r =
        SaveCardRenaming(list_->shownFile(), txtCartao->text(), txtNomeDavo->text(), txtNomeEmpresa->text());
    if (!r.ok()) {
        ui::MsgBox(r.message, r.kind == SaveResult::Refused ? ui::OKOnly | ui::Exclamation : ui::OKOnly, ui::kAppTitle);
        return;
    }
    // Looked up again after the save; with no row selected the save still stands and the dialog
    // closes.
    if (QTreeWidgetItem* item = SelectedItem(list_->lsvCardMember)) {
        item->setText(0, txtCartao->text());
        item->setText(1, txtNomeDavo->text());
        item->setText(2, txtNomeEmpresa->text());
    }
    accept();
}

} // namespace qor::masterdata
