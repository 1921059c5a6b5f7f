/*
 * Collects a password, an index file and a folder, and runs the migration of an old installation
 * with them. The OK handler first obtains a run from core::StartRun, then holds running_ true for
 * the length of the migration call. While that flag is set, the button handlers return at once and
 * closeEvent refuses to close. Success closes the window, which also deletes it; failure shows the
 * result's message and leaves the entries in place for another try.
 */
#include "masterdata/gui/frmOldImport.h"

#include "core/Session.h"
#include "core/gui/Host.h"
#include "masterdata/Migration.h"
#include "masterdata/gui/MasterDataPattern.h"
#include "platform/ui/Ui.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace qor::masterdata {

namespace {
// Scales each of the four numbers on its own, so positions and sizes follow the same px()
// conversion as the window size.
QRect twips(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}
} // namespace

frmOldImport::frmOldImport(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmOldImport"));
    setWindowTitle(QStringLiteral("Importação dos dados antigos"));
    // Closing destroys the object, so it must be created with new, and a pointer kept elsewhere
    // dangles after a successful migration or a cancel.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(5670), px(2640));

    auto box = [this](const char* name, const QRect& at) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(at);
        return b;
    };
    auto label = [this](const char* name, const QString& text, const QRect& at) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
        return l;
    };
    auto button = [this](const char* name, const QString& text, const QRect& at) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(at);
        // Neither Enter nor Esc presses a button of this window.
        b->setAutoDefault(false);
        return b;
    };
    txt_senha = box("txt_senha", twips(120, 360, 1815, 285));
    txt_senha->setEchoMode(QLineEdit::Password);
    txt_senha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    txt_VemlaIndex = box("txt_VemlaIndex", twips(120, 960, 4935, 285));
    // Read-only stops typing, not setText: the path comes from the file picker alone, while the
    // folder below may also be typed.
    txt_VemlaIndex->setReadOnly(true);
    txt_Importados = box("txt_Importados", twips(120, 1560, 4935, 285));
    Label1 = label("Label1", QStringLiteral("Senha"), twips(120, 120, 1815, 255));
    Label2 = label("Label2", QStringLiteral("VemlaIndex.dat"), twips(120, 720, 4935, 255));
    Label3 =
        label("Label3", QStringLiteral("Diretório dos arquivos importados (antigos)"), twips(120, 1320, 4935, 255));
    cmd_cancel = button("cmd_cancel", QStringLiteral("Cancel"), twips(4320, 2040, 1215, 495));
    cmd_ok = button("cmd_ok", QStringLiteral("Ok"), twips(3000, 2040, 1215, 495));
    cmd_vemlaindex = button("cmd_vemlaindex", QStringLiteral("..."), twips(5160, 960, 375, 255));
    cmd_importados = button("cmd_importados", QStringLiteral("..."), twips(5160, 1560, 375, 255));

    // The names are copied from the labels, so the labels must exist by now.
    txt_senha->setAccessibleName(Label1->text());
    txt_VemlaIndex->setAccessibleName(Label2->text());
    txt_Importados->setAccessibleName(Label3->text());
    cmd_vemlaindex->setAccessibleName(QStringLiteral("Procurar ") + Label2->text());
    cmd_importados->setAccessibleName(QStringLiteral("Procurar ") + Label3->text().toLower());

    setTabOrder(txt_senha, txt_VemlaIndex);
    setTabOrder(txt_VemlaIndex, txt_Importados);
    setTabOrder(txt_Importados, cmd_cancel);
    setTabOrder(cmd_cancel, cmd_ok);
    setTabOrder(cmd_ok, cmd_vemlaindex);
    setTabOrder(cmd_vemlaindex, cmd_importados);

    connect(cmd_vemlaindex, &QPushButton::clicked, this, &frmOldImport::cmd_vemlaindex_Click);
    connect(cmd_importados, &QPushButton::clicked, this, &frmOldImport::cmd_importados_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frmOldImport::cmd_cancel_Click);
    connect(cmd_ok, &QPushButton::clicked, this, &frmOldImport::cmd_ok_Click);
}

void frmOldImport::Form_Load()
{
    QRect over;
    if (QWidget* main = core::DialogParent())
        over = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // Example: over a 1000 by 800 area at the origin the centre is (499, 399), so a 400 by 200
    // window goes to (299, 299). Without a main window or a screen the rectangle stays invalid and
    // the position is left to the system.
    if (over.isValid())
        move(over.center() - QPoint(width() / 2, height() / 2));
}

void frmOldImport::cmd_vemlaindex_Click()
{
    if (running_)
        return;
    // Cancelling empties the box.
    txt_VemlaIndex->setText(
        ui::GetOpenFileName(this, {}, {}, QStringLiteral("Arquivos Texto(*.dat);;Todos os Arquivos (*)")));
}

void frmOldImport::cmd_importados_Click()
{
    if (running_)
        return;
    // Unlike the index file picker, cancelling here keeps the folder already entered.
    const QString folder = ui::EscolhePasta(this).trimmed();
    if (!folder.isEmpty())
        txt_Importados->setText(folder);
}

void frmOldImport::cmd_cancel_Click()
{
    if (running_)
        return;
    close();
}

void frmOldImport::cmd_ok_Click()
{
    if (running_)
        return;
    // An empty result means no run was granted, and the click ends without touching anything.
    auto run = core::StartRun();
    if (!run)
        return;
    running_ = true;
    const MigrationResult r =
        MigrateOldInstallation({txt_senha->text(), txt_VemlaIndex->text(), txt_Importados->text()});
    // Must be cleared before close(), or closeEvent would ignore the request and the window would
    // stay. The run is given back next, so that it is not held while a message box waits for the
    // user.
    running_ = false;
    run.reset();
    if (r.ok()) {
        close();
        return;
    }
    ui::MsgBox(r.text, r.style, r.title);
}

void frmOldImport::closeEvent(QCloseEvent* e)
{
    // Covers the close box and the system menu as well as close() calls from the code.
    if (running_) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace qor::masterdata
