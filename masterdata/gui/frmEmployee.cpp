/*
 * Keeps the table of employee limits: lists it, adds, edits and deletes rows, and imports limits
 * from an Excel workbook. RefreshEmployee is the one place that fills the list, and loading,
 * importing, deleting and adding go through it. An edit changes only the selected row's texts. The
 * maintenance dialog serves both adding and editing, told apart by Alterar, which the caller must
 * set before Show. When adding, the user can pick a card holder to fill in account and name.
 */
#include "masterdata/gui/frmEmployee.h"

#include "core/Session.h"
#include "core/gui/DialogParts.h"
#include "masterdata/Employees.h"
#include "masterdata/Industries.h"
#include "masterdata/LimitImport.h"
#include "platform/ui/Ui.h"
#include "shell/ShellHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::masterdata {

namespace {
// The pick list keeps card and name under separate roles, so a pick does not have to take the
// shown text apart.
constexpr int kCardRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
} // namespace

frmEmployee::frmEmployee(QWidget* parent)
    : MasterListWindow("frmEmployee", QStringLiteral("Cadastro de Limites"), 5925, 1845, parent)
{
    lsvEmployee = NewList(this, "lsvEmployee",
                          {QStringLiteral("Numero Conta"), QStringLiteral("Nome"), QStringLiteral("Grau"),
                           QStringLiteral("e_Mail"), QStringLiteral("Valor Limite")},
                          {2300, 3000, 700, 2700, 1500});
    // Created with the list because RefreshEmployee calls resort on it after filling.
    sort_ = new HeadingSort(lsvEmployee);

    cmdNew = PatternButton(this, "cmdNew", QStringLiteral("&Novo..."), QStringLiteral("Cadastra um novo usuário ..."));
    cmdDelete = PatternButton(this, "cmdDelete", QStringLiteral("&Excluir"),
                              QStringLiteral("Exclui o usuário selecionado ..."));
    cmdProperties = PatternButton(this, "cmdProperties", QStringLiteral("Propriedades..."),
                                  QStringLiteral("Altera as propriedades do usuário selecionado ..."));
    cmdClose = PatternButton(this, "cmdClose", QStringLiteral("Fechar"), QStringLiteral("Fecha a tela ..."));
    cmdImport = PatternButton(this, "cmdImport", QStringLiteral("Importar Excel"),
                              QStringLiteral("Importar os dados da planilha de Excel"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdNew, cmdDelete, cmdProperties, cmdImport})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 4);
    layout->addWidget(lsvEmployee, 1);
    layout->addLayout(buttons);
    // The design width cuts "Valor Limite": open wide enough for the five columns.
    const int columns = lsvEmployee->header()->length() + 2 * lsvEmployee->frameWidth() +
                        lsvEmployee->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                        layout->contentsMargins().left() + layout->contentsMargins().right();
    // The larger of the two widths wins. The column widths asked for add up to 2300 + 3000 + 700 +
    // 2700 + 1500 = 10200 twips, already more than the 9600 of the design, before frame, scroll
    // bar and margins. sizeHint returns this same size.
    openSize_ = QSize(std::max(px(9600), columns), px(4710));
    resize(openSize_);

    setTabOrder(cmdNew, cmdDelete);
    setTabOrder(cmdDelete, cmdProperties);
    setTabOrder(cmdProperties, cmdClose);
    // The keyboard order differs from the row on screen: Tab reaches Fechar before Importar Excel,
    // although Fechar stands at the far right.
    setTabOrder(cmdClose, cmdImport);
    setTabOrder(cmdImport, lsvEmployee);
    setKeyButtons(cmdProperties, cmdClose);

    connect(cmdNew, &QPushButton::clicked, this, &frmEmployee::cmdNew_Click);
    connect(cmdProperties, &QPushButton::clicked, this, &frmEmployee::cmdProperties_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmEmployee::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmEmployee::closeWindow);
    connect(cmdImport, &QPushButton::clicked, this, &frmEmployee::cmdImport_Click);
    // A double click on a row does the same as the Propriedades button; the slot takes no
    // arguments and reads the selection itself.
    connect(lsvEmployee, &QTreeWidget::itemDoubleClicked, this, &frmEmployee::cmdProperties_Click);
    connect(lsvEmployee->header(), &QHeaderView::sectionClicked, this, &frmEmployee::lsvEmployee_ColumnClick);
}

void frmEmployee::Form_Load()
{
    MasterListWindow::Form_Load();
    RefreshEmployee();
}

void frmEmployee::RefreshEmployee()
{
    // Held while the table is read and the list filled, and released before a message box can
    // open, so the user does not answer it under a wait cursor.
    WaitCursor wait;
    lsvEmployee->clear();
    QVector<EmployeeRow> rows;
    // An error does not end the method: whatever rows were read are still listed, and the message
    // follows.
    const QString error = ReadEmployees(&rows);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const EmployeeRow& r : rows) {
        const QString account = QString::number(r.account);
        auto* item = new TextItem(QStringList{account, r.name, r.degree, r.email, FormatLimit(r.limit)});
        item->setData(0, Qt::UserRole, ListKey(account));
        items << item;
    }
    // Added in one call rather than row by row. The items belong to the list from here on.
    lsvEmployee->addTopLevelItems(items);
    // Applies the current heading order to the new items, which arrive in the order the table was
    // read.
    sort_->resort();
    wait.release();
    if (!error.isEmpty())
        ui::MsgBox(error, ui::OKOnly);
}

void frmEmployee::lsvEmployee_ColumnClick(int column)
{
    sort_->click(column);
}

void frmEmployee::cmdImport_Click()
{
    const QString path = ui::GetOpenFileName(this, {}, {}, kLimitWorkbookFilter);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The import goes ahead only when a run could be started.
    auto run = core::StartRun();
    if (!run)
        return;
    const LimitImportResult r = ImportVemlaIndex(path);
    // Ends the run before the list is filled again and before a message box waits for the user.
    run.reset();
    // Depends on the rows and not on success: an import that stored 12 rows and then failed still
    // refreshes the list, and the error is shown afterwards.
    if (r.rows > 0)
        RefreshEmployee();
    if (r.ok())
        ui::MsgBox(kLimitImportDone, ui::OKOnly | ui::Information, ui::kAppTitle);
    else
        ui::MsgBox(r.error, ui::OKOnly, ui::kAppTitle);
}

void frmEmployee::cmdNew_Click()
{
    frmEmployeeMaintenance dialog(this, this);
    // Leaves the account box and the pick list open for input, and makes a successful save fill
    // the whole list again.
    dialog.Alterar = false;
    dialog.Show();
}

void frmEmployee::cmdProperties_Click()
{
    QTreeWidgetItem* item = SelectedItem(lsvEmployee);
    if (!item)
        return;
    frmEmployeeMaintenance dialog(this, this);
    dialog.Alterar = true;
    // The column numbers follow the headings given to NewList in the constructor; a new or moved
    // column has to be changed here and in the dialog's cmdOK_Click too.
    dialog.txtNrConta->setText(item->text(0));
    dialog.txtnome->setText(item->text(1));
    dialog.txtgrau->setText(item->text(2));
    dialog.txtemail->setText(item->text(3));
    dialog.txtlimite->setText(item->text(4));
    dialog.Show();
}

void frmEmployee::cmdDelete_Click()
{
    QTreeWidgetItem* item = SelectedItem(lsvEmployee);
    if (!item)
        return;
    // Copied out of the item, since the final RefreshEmployee clears the list and destroys the
    // item.
    const QString account = item->text(0);
    // Only Yes deletes; No, Cancel and closing the question leave the row alone.
    if (ui::MsgBox(QStringLiteral("Deseja excluir o Funcionário ") + account + '?', ui::YesNoCancel | ui::Question,
                   ui::kAppTitle) != ui::Yes)
        return;
    const QString error = DeleteEmployee(account);
    // After a failed delete the list is left as it was.
    if (!error.isEmpty()) {
        ui::MsgBox(error, ui::OKOnly);
        return;
    }
    RefreshEmployee();
}

frmEmployeeMaintenance::frmEmployeeMaintenance(frmEmployee* list, QWidget* parent)
    : MasterDialog("frmEmployeeMaintenance", QStringLiteral("Cadastro de Limites"), false, parent), list_(list)
{
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Funcionário"));
    CboFuncionario = new QComboBox(this);
    CboFuncionario->setObjectName(QStringLiteral("CboFuncionario"));
    CboFuncionario->setMinimumWidth(px(5400));
    lblnrconta = label("lblnrconta", QStringLiteral("Número da Conta"));
    txtNrConta = new FilteredBox(this, "txtNrConta", 15, DigitBlankPoint);
    lblnome = label("lblnome", QStringLiteral("Nome "));
    txtnome = new FilteredBox(this, "txtnome", 150, LetterBlankDashPointSlash);
    lblgrau = label("lblgrau", QStringLiteral("Grau"));
    txtgrau = new FilteredBox(this, "txtgrau", 4, CapitalOrBlank);
    lblemail = label("lblemail", QStringLiteral("E-mail"));
    txtemail = new FilteredBox(this, "txtemail", 50);
    lblvalor = label("lblvalor", QStringLiteral("Valor do Limite"));
    txtlimite = new FilteredBox(this, "txtlimite", 15, DigitBlankPointComma);
    txtNrConta->setFixedWidth(px(2400));
    txtgrau->setFixedWidth(px(900));
    txtlimite->setFixedWidth(px(2400));

    cmdOK = PatternButton(this, "cmdOK", QStringLiteral("&Ok"));
    cmdcancelar = PatternButton(this, "cmdcancelar", QStringLiteral("&Cancelar"));
    keepFocusOnClick(cmdOK);
    keepFocusOnClick(cmdcancelar);

    auto* grid = new QGridLayout;
    int row = 0;
    // Only the first pair spells out its type; the compiler takes the type of the other braces
    // from it.
    for (auto [l, w] : {std::pair<QLabel*, QWidget*>{Label1, CboFuncionario},
                        {lblnrconta, txtNrConta},
                        {lblnome, txtnome},
                        {lblgrau, txtgrau},
                        {lblemail, txtemail},
                        {lblvalor, txtlimite}}) {
        l->setBuddy(w); // names the box for a screen reader
        grid->addWidget(l, row, 0);
        // Name, e-mail and the pick list stretch across the column, while the three boxes of fixed
        // width keep to the left.
        grid->addWidget(w, row, 1,
                        w == txtnome || w == txtemail || w == CboFuncionario ? Qt::Alignment() : Qt::AlignLeft);
        ++row;
    }
    core::FixedDialogLayout(this, grid, {cmdOK, cmdcancelar});

    setTabOrder(CboFuncionario, txtNrConta);
    setTabOrder(txtNrConta, txtnome);
    setTabOrder(txtnome, txtgrau);
    setTabOrder(txtgrau, txtemail);
    setTabOrder(txtemail, txtlimite);
    setTabOrder(txtlimite, cmdOK);
    setTabOrder(cmdOK, cmdcancelar);

    // Any change in one of the five boxes tests all of them again. The pick list is left out, as a
    // pick reaches the boxes through setText.
    for (QLineEdit* box : {txtNrConta, txtnome, txtgrau, txtemail, txtlimite})
        connect(box, &QLineEdit::textChanged, this, &frmEmployeeMaintenance::HabilitaBtnOK);
    setLeaveStep(txtemail, [this] { return txtemail_LostFocus(); });
    setLeaveStep(txtlimite, [this] { return txtlimite_LostFocus(); });
    // Qt sends activated only for a choice made by the user, so setCurrentIndex in fillPickList
    // does not fill the boxes.
    connect(CboFuncionario, &QComboBox::activated, this, &frmEmployeeMaintenance::CboFuncionario_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmEmployeeMaintenance::cmdOK_Click);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);

    place();
    // Comes last because a failed read opens a message box, and by then the dialog is fully built
    // and placed.
    fillPickList();
}

// Offers the card holders of the newest statement. If the read fails, the holders that did arrive
// are still offered, and the user can type an account by hand.
void frmEmployeeMaintenance::fillPickList()
{
    QVector<CardHolderChoice> holders;
    const QString error = ReadNewestCardHolders(&holders);
    for (const CardHolderChoice& h : holders) {
        CboFuncionario->addItem(h.text());
        // The item just added is the last one, so its index is count() - 1.
        CboFuncionario->setItemData(CboFuncionario->count() - 1, h.card, kCardRole);
        CboFuncionario->setItemData(CboFuncionario->count() - 1, h.name, kNameRole);
    }
    // Nothing is picked until the user picks.
    CboFuncionario->setCurrentIndex(-1);
    if (!error.isEmpty())
        ui::MsgBox(error, ui::OKOnly | ui::Critical);
}

void frmEmployeeMaintenance::Form_Activate()
{
    setWindowTitle(QString(Alterar ? "Propriedades do" : "Inclusão de") + " Funcionário");
    // Editing keeps the card: a pick would point the save at another card's row.
    txtNrConta->setEnabled(!Alterar);
    CboFuncionario->setEnabled(!Alterar);
}

void frmEmployeeMaintenance::HabilitaBtnOK()
{
    bool all = true;
    // One blank box is enough to switch OK off; four filled boxes and an e-mail of spaces give
    // false.
    for (const QLineEdit* box : {txtNrConta, txtnome, txtgrau, txtemail, txtlimite})
        all = all && !box->text().trimmed().isEmpty();
    cmdOK->setEnabled(all);
}

void frmEmployeeMaintenance::CboFuncionario_Click(int index)
{
    // Also stops a pick while editing, when Form_Activate has disabled the list.
    if (index < 0 || !CboFuncionario->isEnabled())
        return;
    txtNrConta->setText(CboFuncionario->itemData(index, kCardRole).toString());
    txtnome->setText(CboFuncionario->itemData(index, kNameRole).toString());
    // The degree is the first box that the pick has not filled.
    txtgrau->setFocus();
}

bool frmEmployeeMaintenance::txtemail_LostFocus()
{
    const QString address = txtemail->text();
    // An empty address may be left, so the user can move on and come back. HabilitaBtnOK still
    // keeps OK off until something is entered.
    if (address.isEmpty() || shell::ValidaEmail(address))
        return true;
    // Brings the user back to the address. The false result also makes leaveFocusedBox stop
    // cmdOK_Click before it saves.
    txtemail->setFocus();
    return false;
}

bool frmEmployeeMaintenance::txtlimite_LostFocus()
{
    // Shows the limit in its standard form on leaving the box. Since cmdOK_Click runs this step
    // first, the reformatted text is what gets saved and listed.
    const QString shown = ReformatLimit(txtlimite->text());
    if (shown != txtlimite->text())
        txtlimite->setText(shown);
    return true;
}

void frmEmployeeMaintenance::cmdOK_Click()
{
    // However OK was pressed, the box the user was in is left first.
    if (!leaveFocusedBox())
        return;
    // The values go in by position, with Alterar first to tell an edit from a new entry.
    const SaveResult r = SaveEmployee(
        {Alterar, txtNrConta->text(), txtnome->text(), txtgrau->text(), txtemail->text(), txtlimite->text()});
    if (!r.ok()) {
        ui::MsgBox(r.message, r.kind == SaveResult::Refused ? ui::OKOnly | ui::Exclamation : ui::OKOnly, ui::kAppTitle);
        return;
    }
    // An edit rewrites the selected row and does not sort again, so the row keeps its place even
    // if the sorted column changed.
    if (Alterar) {
        if (QTreeWidgetItem* item = SelectedItem(list_->lsvEmployee)) {
            item->setText(0, txtNrConta->text());
            item->setText(1, txtnome->text());
            item->setText(2, txtgrau->text());
            item->setText(3, txtemail->text());
            item->setText(4, txtlimite->text());
        }
    } else {
        // A new entry has no row yet; filling the list again adds it and puts it in sorted
        // position.
        list_->RefreshEmployee();
    }
    accept();
}

} // namespace qor::masterdata
