/*
 * Shows a report in a print preview window that works from a private copy of the database. Preview
 * copies the database into a temporary folder, checks the template against that copy and opens the
 * dialog; each paint request then renders again from the copy, so later changes to the original do
 * not reach an open window. When a hook is installed it replaces all of this, and
 * interceptPreviews installs one that writes PDF files and records the results instead.
 */
#include "platform/report/gui/Preview.h"

#include "platform/clock/Clock.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"
#include "platform/report/Renderer.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>

namespace qor::report {

namespace {

testing::PreviewHook& hook()
{
    static testing::PreviewHook h;
    return h;
}

// What a preview window renders from: its own copy of the rows, kept while the window lives.
class PreviewSource : public QObject {
public:
    Template report;
    ParamValues params;
    RenderOptions options;
    QTemporaryDir folder; // owner-only: the copy holds names and card numbers
    // Built from the folder, which must therefore stay declared before it.
    QString copy = folder.filePath("relatorio.db");
    std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);

    // Runs from the dialog's signal, where no caller can take an error text, so failures are shown
    // in a message box and database errors are caught here.
    void paint(QPrinter* target)
    {
        QString err;
        try {
            db::Database d = db::Database::open(copy, db::Key(), db::Mode::ReadOnly);
            err = Render(report, d, params, *target, options);
        } catch (const db::Error& e) {
            err = e.text();
        }
        if (!err.isEmpty())
            ui::MsgBox(err, ui::Critical);
    }
};

} // namespace

QString Preview(const Template& t, const QString& databasePath, const ParamValues& params, const QString& title,
                QWidget* parent)
{
    if (hook())
        return hook()(t, databasePath, params, title);

    auto source = std::make_unique<PreviewSource>();
    if (!source->folder.isValid()) {
        const int err = errno;
        return "Não foi possível criar uma pasta temporária: " +
               (err != 0 ? SystemErrorText(err) : source->folder.errorString());
    }
    try {
        // The original is open only for this statement. An error from here to the end of the block
        // returns before a window exists, and the source object then removes its folder.
        db::Database::open(databasePath, db::Key(), db::Mode::ReadOnly).backupTo(source->copy, db::Key());
        QFile::setPermissions(source->copy, QFile::ReadOwner | QFile::WriteOwner);
        db::Database d = db::Database::open(source->copy, db::Key(), db::Mode::ReadOnly);
        if (QString err = Check(t, d, params); !err.isEmpty())
            return err;
    } catch (const db::Error& e) {
        return e.text();
    }
    source->report = t;
    source->params = params;
    source->options.now = Clock::now();     // one issue date for every re-render
    source->options.applyPageSetup = false; // the window's page choices hold
    source->printer->setPageLayout(t.pageLayout());
    source->printer->setDocName(title);

    auto* dialog = new QPrintPreviewDialog(source->printer.get(), parent ? parent : QApplication::activeModalWidget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    // Ownership passes to the dialog, which deletes itself on close and takes the printer and the
    // temporary copy with it.
    PreviewSource* s = source.release();
    s->setParent(dialog);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, s, [s](QPrinter* p) { s->paint(p); });
    // Taken out of its maximised state it is a usable window centred on the screen.
    if (const QScreen* screen = dialog->screen()) {
        const QRect area = screen->availableGeometry();
        QRect normal(QPoint(), area.size() * 0.8);
        normal.moveCenter(area.center());
        dialog->setGeometry(normal);
    }
    dialog->setWindowState(Qt::WindowMaximized);
    dialog->show();
    return {};
}

namespace testing {

void setPreviewHook(PreviewHook h)
{
    hook() = std::move(h);
}

QVector<ShownPreview>& previews()
{
    static QVector<ShownPreview> list;
    return list;
}

void interceptPreviews(const QString& folder)
{
    QDir().mkpath(folder);
    setPreviewHook(
        [folder](const Template& t, const QString& databasePath, const ParamValues& params, const QString& title) {
            ShownPreview shown;
            shown.title = title;
            shown.templateTitle = t.title;
            // Numbered from the previews recorded so far, starting at preview-1.pdf. Failed ones
            // are recorded too, so they also use up a number.
            shown.pdfPath = QDir(folder).filePath(QStringLiteral("preview-%1.pdf").arg(previews().size() + 1));
            shown.error = RenderPdf(t, databasePath, params, shown.pdfPath, {}, &shown.pages);
            previews().push_back(shown);
            return shown.error;
        });
}

} // namespace testing

} // namespace qor::report
