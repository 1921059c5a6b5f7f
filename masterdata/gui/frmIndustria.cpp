/*
 * Lists the industries in a window and adds, edits and deletes them, the first two through a
 * maintenance dialog built afresh on the stack for each use. Every row keeps a key in the user
 * data of its first column, and edit and delete turn that key back into a code with LimpaChave.
 * The dialog saves through SaveIndustry and then has the list window reload, so the list is always
 * rebuilt from a full read and never patched row by row. Errors come back as text, where an empty
 * string means success.
 */
#include "masterdata/gui/frmIndustria.h"

#include "core/gui/DialogParts.h"
#include "masterdata/Industries.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::masterdata {

frmIndustria::frmIndustria(QWidget* parent)
    : MasterListWindow("frmIndustria", QStringLiteral("Cadastro de Indústrias"), 5925, 1845, parent)
{
    lsvIndustria =
        NewList(this, "lsvIndustria",
                {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Controle de Limite")},
                {1440, 1440, 1440});
    // Header clicks are handed to this object, and RefreshIndustrias calls it again after each
    // refill, because newly added rows arrive in the order of the read.
    sort_ = new HeadingSort(lsvIndustria);

    cmdNew = PatternButton(this, "cmdNew", QStringLiteral("&Nova..."));
    cmdDelete = PatternButton(this, "cmdDelete", QStringLiteral("&Excluir"));
    cmdProperties = PatternButton(this, "cmdProperties", QStringLiteral("Propriedades..."));
    cmdClose = PatternButton(this, "cmdClose", QStringLiteral("Fechar"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdProperties);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 4);
    layout->addWidget(lsvIndustria, 1);
    layout->addLayout(buttons);
    resize(px(7005), px(4710));

    // The chain begins at the close button, although the layout shows it last, and ends at the
    // list.
    setTabOrder(cmdClose, cmdNew);
    setTabOrder(cmdNew, cmdDelete);
    setTabOrder(cmdDelete, cmdProperties);
    setTabOrder(cmdProperties, lsvIndustria);
    setKeyButtons(cmdProperties, cmdClose);

    connect(cmdNew, &QPushButton::clicked, this, &frmIndustria::cmdNew_Click);
    connect(cmdProperties, &QPushButton::clicked, this, &frmIndustria::cmdProperties_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmIndustria::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmIndustria::closeWindow);
    connect(lsvIndustria, &QTreeWidget::itemDoubleClicked, this, &frmIndustria::cmdProperties_Click);
    connect(lsvIndustria->header(), &QHeaderView::sectionClicked, this, &frmIndustria::lsvIndustria_ColumnClick);
}

void frmIndustria::Form_Load()
{
    MasterListWindow::Form_Load();
    RefreshIndustrias();
}

// Public because the dialog calls it after a save. Clearing the list deletes its items, so no
// QTreeWidgetItem pointer, and no selection, survives a call.
void frmIndustria::RefreshIndustrias()
{
    WaitCursor wait;
    lsvIndustria->clear();
    QVector<IndustryRow> rows;
    // An error does not end the refill: whatever rows were read are still listed, and the message
    // follows at the end.
    const QString error = ReadIndustries(&rows);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const IndustryRow& r : rows) {
        const QString code = QString::number(r.code);
        auto* item = new TextItem(
            QStringList{code, r.description, r.limitControl ? QStringLiteral("Sim") : QStringLiteral("Não")});
        item->setData(0, Qt::UserRole, ListKey(code));
        items << item;
        ui::DoEvents();
    }
    // The items were made without a parent; this call hands them to the list, which owns them from
    // here on.
    lsvIndustria->addTopLevelItems(items);
    sort_->resort();
    // Released by hand, since the guard would otherwise last until the method returns and cover
    // the message box too.
    wait.release();
    if (!error.isEmpty())
        ui::MsgBox(error, ui::OKOnly);
}

void frmIndustria::lsvIndustria_ColumnClick(int column)
{
    sort_->click(column);
}

void frmIndustria::cmdNew_Click()
{
    frmIndustriasMaintenance dialog(this, this);
    // With false the hidden txtIdt stays empty, as there is no earlier code to pass to
    // SaveIndustry.
    dialog.Alterar = false;
    dialog.Show();
}

// Also runs on a double click in the list. Code and description are taken from the row, but the
// limit flag is read again from the data, so a failed read stops the edit before the dialog is
// built.
void frmIndustria::cmdProperties_Click()
{
    QTreeWidgetItem* item = SelectedItem(lsvIndustria);
    if (!item)
        return;
    WaitCursor wait;
    bool limitControl = false;
    const QString error = ReadIndustryLimitControl(item->text(0), &limitControl);
    if (!error.isEmpty()) {
        wait.release();
        ui::MsgBox(error, ui::OKOnly);
        return;
    }
    frmIndustriasMaintenance dialog(this, this);
    dialog.Alterar = true;
    QString key = item->data(0, Qt::UserRole).toString();
    dialog.txtIdt->setText(LimpaChave(key));
    dialog.txtCodigo->setText(item->text(0));
    // Setting the texts fires textChanged and so HabilitaBtnOK: after the code alone OK is still
    // disabled, and a description that is not blank enables it.
    dialog.txtDescritivo->setText(item->text(1));
    dialog.ChkCtrlLimit->setChecked(limitControl);
    wait.release();
    dialog.Show();
}

void frmIndustria::cmdDelete_Click()
{
    QTreeWidgetItem* item = SelectedItem(lsvIndustria);
    if (!item)
        return;
    QString key = item->data(0, Qt::UserRole).toString();
    const QString code = LimpaChave(key);
    // Any answer but Yes, including closing the box, leaves the record alone.
    if (ui::MsgBox(QStringLiteral("Deseja excluir a Indústria de código ") + code + '?', ui::YesNoCancel | ui::Question,
                   ui::kAppTitle) != ui::Yes)
        return;
    const QString error = DeleteIndustry(code);
    if (!error.isEmpty()) {
        ui::MsgBox(error, ui::OKOnly);
        return;
    }
    RefreshIndustrias();
}

// The list pointer is borrowed and used after a save, so the list window must outlive the dialog.
frmIndustriasMaintenance::frmIndustriasMaintenance(frmIndustria* list, QWidget* parent)
    : MasterDialog("frmIndustriasMaintenance", QStringLiteral("  Manutenção de Indústrias"), true, parent), list_(list)
{
    // Kept out of the grid and the tab order; it only carries the original code from
    // cmdProperties_Click to cmdOK_Click.
    txtIdt = new QLineEdit(this);
    txtIdt->setObjectName(QStringLiteral("txtIdt"));
    txtIdt->hide();
    txtCodigo = new FilteredBox(this, "txtCodigo", 15);
    txtCodigo->setFixedWidth(px(1455));
    txtDescritivo = new FilteredBox(this, "txtDescritivo", 50);
    txtDescritivo->setFixedWidth(px(4755));
    ChkCtrlLimit = new QCheckBox(QStringLiteral("Controle de Limite"), this);
    ChkCtrlLimit->setObjectName(QStringLiteral("ChkCtrlLimit"));
    lblCostUnit = new QLabel(QStringLiteral("Código:"), this);
    lblCostUnit->setObjectName(QStringLiteral("lblCostUnit"));
    lblRegistration = new QLabel(QStringLiteral("Descritivo:"), this);
    lblRegistration->setObjectName(QStringLiteral("lblRegistration"));

    cmdOK = PatternButton(this, "cmdOK", QStringLiteral("OK"));
    // The scaled width is a minimum: a caption that needs more room in the current font widens the
    // button.
    cmdOK->setFixedWidth(qMax(px(1230), cmdOK->sizeHint().width()));
    cmdOK->setDefault(true);
    cmdOK->setEnabled(false);
    cmdCancel = PatternButton(this, "cmdCancel", QStringLiteral("Cancelar"));
    cmdCancel->setFixedWidth(qMax(px(1230), cmdCancel->sizeHint().width()));

    lblCostUnit->setBuddy(txtCodigo);
    lblRegistration->setBuddy(txtDescritivo);
    txtIdt->setAccessibleName(QStringLiteral("Código em edição"));

    auto* grid = new QGridLayout;
    grid->addWidget(lblCostUnit, 0, 0);
    grid->addWidget(txtCodigo, 0, 1, Qt::AlignLeft);
    grid->addWidget(lblRegistration, 1, 0);
    grid->addWidget(txtDescritivo, 1, 1, Qt::AlignLeft);
    grid->addWidget(ChkCtrlLimit, 2, 1);
    core::FixedDialogLayout(this, grid, {cmdOK, cmdCancel});

    setTabOrder(txtCodigo, txtDescritivo);
    setTabOrder(txtDescritivo, ChkCtrlLimit);
    setTabOrder(ChkCtrlLimit, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(txtCodigo, &QLineEdit::textChanged, this, &frmIndustriasMaintenance::HabilitaBtnOK);
    connect(txtDescritivo, &QLineEdit::textChanged, this, &frmIndustriasMaintenance::HabilitaBtnOK);
    connect(cmdOK, &QPushButton::clicked, this, &frmIndustriasMaintenance::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    place();
}

// Blanks count as empty, so a code of three spaces keeps OK disabled. Only the test trims;
// cmdOK_Click passes the texts as typed.
void frmIndustriasMaintenance::HabilitaBtnOK()
{
    cmdOK->setEnabled(!txtCodigo->text().trimmed().isEmpty() && !txtDescritivo->text().trimmed().isEmpty());
}

void frmIndustriasMaintenance::cmdOK_Click()
{
    // The original code and the typed one travel side by side, so an edit that changes the code
    // still names the record it started from. The values are positional and must follow the member
    // order of the receiving struct.
    const SaveResult r =
        SaveIndustry({Alterar, txtIdt->text(), txtCodigo->text(), txtDescritivo->text(), ChkCtrlLimit->isChecked()});
    if (!r.ok()) {
        // The dialog stays open with what the user typed.
        ui::MsgBox(r.message, r.kind == SaveResult::Refused ? ui::OKOnly | ui::Exclamation : ui::OKOnly, ui::kAppTitle);
        return;
    }
    // Reached only after a successful save, so the list is already up to date when the dialog
    // closes.
    list_->RefreshIndustrias();
    accept();
}

} // namespace qor::masterdata
