/*
 * Lists the program's users and lets them be added, changed and deleted. frmUsers fills its tree
 * from LeUsuarios, and its Properties and Delete handlers first go through editableSelection,
 * which turns the administrator away. New and Properties open frmUsersMaintenance, which writes
 * through IncluiUsuario or AlteraUsuario and then brings the list up to date itself through list_,
 * so the list must outlive the form. Both windows load their placement settings and save them
 * again when they close.
 */
#include "shell/gui/frmUsers.h"

#include "core/gui/DialogParts.h"
#include "core/gui/Icons.h"
#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"
#include "shell/Users.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::shell {

namespace {
const QString kAdminMessage = QStringLiteral("O usuário [Administrador] não pode ser editado ou deletado.");
} // namespace

frmUsers::frmUsers(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmUsers");
    setWindowTitle(QStringLiteral("Usuários"));
    setWindowIcon(core::ShellIcon("users"));
    setAttribute(Qt::WA_DeleteOnClose);

    lsvUsers = new QTreeWidget(this);
    lsvUsers->setObjectName("lsvUsers");
    lsvUsers->setAccessibleName(windowTitle());
    lsvUsers->setRootIsDecorated(false);
    lsvUsers->setUniformRowHeights(true);
    lsvUsers->setAlternatingRowColors(true);
    lsvUsers->setHeaderLabels({QStringLiteral("ID do Usuário"), QStringLiteral("Nome do Usuário")});
    lsvUsers->header()->setSectionsClickable(true);
    lsvUsers->header()->setSortIndicatorShown(true);
    lsvUsers->setColumnWidth(0, 140);

    cmdNew =
        core::NamedButton(this, "cmdNew", QStringLiteral("&Novo..."), QStringLiteral("Cadastra um novo usuário ..."));
    cmdProperties = core::NamedButton(this, "cmdProperties", QStringLiteral("Propriedades..."),
                                      QStringLiteral("Altera as propriedades do usuário selecionado ..."));
    cmdDelete = core::NamedButton(this, "cmdDelete", QStringLiteral("&Excluir"),
                                  QStringLiteral("Exclui o usuário selecionado ..."));
    cmdClose = core::NamedButton(this, "cmdClose", QStringLiteral("Fechar"), QStringLiteral("Fecha a tela ..."));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdProperties);
    buttons->addWidget(cmdDelete);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lsvUsers, 1);
    layout->addLayout(buttons);
    // 5925 x 1845 twips at 15 twips a pixel.
    setMinimumSize(395, 123);
    resize(480, 300);

    connect(cmdNew, &QPushButton::clicked, this, &frmUsers::cmdNew_Click);
    connect(cmdProperties, &QPushButton::clicked, this, &frmUsers::cmdProperties_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmUsers::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        // Inside the main window the frame closes, and with it the list.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            frame->close();
        else
            close();
    });
    // A double click is the same as Properties, so the administrator's row is refused here too.
    connect(lsvUsers, &QTreeWidget::itemDoubleClicked, this, &frmUsers::cmdProperties_Click);
    connect(lsvUsers->header(), &QHeaderView::sectionClicked, this, &frmUsers::lsvUsers_ColumnClick);

    RefreshUsers();
}

void frmUsers::showEvent(QShowEvent* e)
{
    // Placed once it sits in its frame inside the main window.
    if (!placed_) {
        // Only the first showing loads the placement; a later one must not shift a window the user
        // has since moved.
        placed_ = true;
        core::LoadFormSettings(this);
    }
    QWidget::showEvent(e);
}

void frmUsers::RefreshUsers()
{
    ui::WaitCursor wait;
    // Emptied before reading, so a failure leaves only the rows added up to then.
    lsvUsers->clear();
    try {
        for (const UserRow& u : LeUsuarios()) {
            auto* item = new QTreeWidgetItem(lsvUsers, {u.id, u.name});
            item->setData(0, Qt::UserRole, QStringLiteral("%key%") + u.id);
            ui::DoEvents();
        }
    } catch (const std::exception& e) {
        wait.release();
        ui::MsgBox(FailureText(e), ui::OKOnly | ui::Critical);
    }
}

void frmUsers::lsvUsers_ColumnClick(int column)
{
    // One order for the whole list: every header click flips it, whichever column.
    order_ = order_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // order_ starts as descending, so the first click sorts ascending: a click on the ID header
    // and then one on the name header gives ID ascending, then name descending. The sort is done
    // once per click; RefreshUsers puts the rows back in the order LeUsuarios returns.
    lsvUsers->sortItems(column, order_);
    lsvUsers->header()->setSortIndicator(column, order_);
}

QTreeWidgetItem* frmUsers::editableSelection()
{
    QTreeWidgetItem* item = lsvUsers->currentItem();
    // The current item can be unselected, for instance after a Ctrl+click on it; the user then
    // sees nothing chosen, so nothing is acted on.
    if (!item || !item->isSelected())
        return nullptr;
    if (IsAdministrator(item->text(0))) {
        ui::MsgBox(kAdminMessage, ui::Exclamation, ui::kAppTitle);
        return nullptr;
    }
    return item;
}

void frmUsers::cmdNew_Click()
{
    frmUsersMaintenance form(this, false, this);
    ui::ExecDialog(&form);
}

void frmUsers::cmdProperties_Click()
{
    QTreeWidgetItem* item = editableSelection();
    if (!item)
        return;
    frmUsersMaintenance form(this, true, this);
    // Filling these boxes runs HabilitaOK, but OK stays disabled until both password boxes hold
    // text as well, so a password has to be typed for any change, even of the name alone.
    form.txtUserID->setText(item->text(0));
    form.txtUserName->setText(item->text(1));
    ui::ExecDialog(&form);
}

void frmUsers::cmdDelete_Click()
{
    QTreeWidgetItem* item = editableSelection();
    if (!item)
        return;
    // A copy, as the item itself is deleted by RefreshUsers below.
    const QString id = item->text(0);
    if (ui::MsgBox("Deseja excluir o Usuário " + id + "?", ui::YesNoCancel | ui::Question, ui::kAppTitle) != ui::Yes)
        return;
    const Result r = ExcluiUsuario(id);
    if (!r.ok()) {
        ui::MsgBox(r.error, ui::OKOnly | ui::Critical);
        return;
    }
    RefreshUsers();
}

void frmUsers::closeEvent(QCloseEvent* e)
{
    core::SaveFormSettings(this);
    e->accept();
}

frmUsersMaintenance::frmUsersMaintenance(frmUsers* list, bool editar, QWidget* parent)
    : QDialog(parent), Editar(editar), list_(list)
{
    setObjectName("frmUsersMaintenance");
    setWindowTitle(QStringLiteral("Manutenção de Usuários"));
    setWindowIcon(core::ShellIcon("users"));

    // Makes one field with its length limit and ties it to HabilitaOK. That method reads all four
    // boxes and cmdOK, so no text may be set before they all exist; the constructor sets none, and
    // cmdProperties_Click fills the boxes afterwards.
    auto box = [this](const char* name, int max, bool secret) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(max);
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        connect(e, &QLineEdit::textChanged, this, &frmUsersMaintenance::HabilitaOK);
        return e;
    };
    txtUserID = box("txtUserID", 10, false);
    txtUserName = box("txtUserName", 50, false);
    txtPassword = box("txtPassword", 10, true);
    txtPasswordConfirmation = box("txtPasswordConfirmation", 10, true);

    cmdOK = core::NamedButton(this, "cmdOK", QStringLiteral("OK"), QStringLiteral("Salva os dados e fecha ..."));
    cmdOK->setDefault(true);
    cmdOK->setEnabled(false);
    cmdCancel = core::NamedButton(this, "cmdCancel", QStringLiteral("Cancelar"), QStringLiteral("Fecha a tela ..."));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID:"), txtUserID);
    form->addRow(QStringLiteral("Nome:"), txtUserName);
    form->addRow(QStringLiteral("Senha:"), txtPassword);
    form->addRow(QStringLiteral("Confirmação:"), txtPasswordConfirmation);
    QVBoxLayout* layout = core::FixedDialogLayout(this, form, {cmdOK, cmdCancel});
    txtUserName->setMinimumWidth(280);

    connect(cmdOK, &QPushButton::clicked, this, &frmUsersMaintenance::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->activate(); // fixes the size before the placement looks at it
    core::LoadFormSettings(this);
}

void frmUsersMaintenance::showEvent(QShowEvent* e)
{
    // Chosen from Editar at show time, "Propriedades do Usuário" or "Inclusão de Usuário", in
    // place of the constructor's title.
    setWindowTitle(QString(Editar ? "Propriedades do" : "Inclusão de") + " Usuário");
    // When editing, the ID stays as the list gave it, so AlteraUsuario receives the ID of the row
    // that was opened.
    txtUserID->setEnabled(!Editar);
    QDialog::showEvent(e);
}

void frmUsersMaintenance::HabilitaOK()
{
    bool all = true;
    // A box with nothing but spaces counts as empty.
    for (const QLineEdit* e : {txtUserID, txtUserName, txtPassword, txtPasswordConfirmation})
        all = all && !e->text().trimmed().isEmpty();
    cmdOK->setEnabled(all);
}

void frmUsersMaintenance::cmdOK_Click()
{
    if (txtPassword->text().trimmed() != txtPasswordConfirmation->text().trimmed()) {
        ui::MsgBox(QStringLiteral("A senha digitada não confere com a confirmação"), ui::Exclamation);
        txtPassword->setFocus();
        return;
    }
    const QString id = txtUserID->text();
    const QString name = txtUserName->text();
    const Result r =
        Editar ? AlteraUsuario(id, name, txtPassword->text()) : IncluiUsuario(id, name, txtPassword->text());
    // Tested before ok() so that a refusal gets the milder warning icon; either failure keeps the
    // form open with what was typed.
    if (r.outcome == Outcome::Refused) {
        ui::MsgBox(r.error, ui::Exclamation);
        return;
    }
    if (!r.ok()) {
        ui::MsgBox(r.error, ui::OKOnly | ui::Critical);
        return;
    }
    // An edit changes the opened row in place, which keeps the selection and the order of the
    // rows; a new user has no row yet, so the list is read again. This relies on the current row
    // staying the same while the form is open.
    if (Editar) {
        if (QTreeWidgetItem* item = list_->lsvUsers->currentItem()) {
            item->setText(0, id);
            item->setText(1, name);
        }
    } else {
        list_->RefreshUsers();
    }
    accept();
}

void frmUsersMaintenance::done(int r)
{
    // accept() and reject() both end here, so OK, Cancel and the close box all save the placement,
    // before the base class hides the form.
    core::SaveFormSettings(this);
    QDialog::done(r);
}

} // namespace qor::shell
