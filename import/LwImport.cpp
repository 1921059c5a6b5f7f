/*
 * Brings received files one at a time into the databases and the import folder. ImportaArquivosLW
 * lists the folder afresh, imports the first name and repeats until the list is empty or a file
 * fails; it comes to an end because a successful import removes the received file. A Run object
 * carries one file through reading, writing, commit and the file moves that follow. A failure
 * before the commit undoes the archive copy and the renaming of earlier archives; after it the
 * rows stay, and the remaining moves are steps recorded in the same transaction.
 */
#include "import/LwImport.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "import/AutoExport.h"
#include "import/ImportRegister.h"
#include "import/ImportRun.h"
#include "import/LwSummaries.h"
#include "import/PostImport.h"
#include "import/Renaming.h"
#include "import/StatementDatabase.h"
#include "import/StatementNames.h"
#include "import/StatementWrite.h"
#include "platform/clock/Clock.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <future>
#include <optional>

namespace qor::import {

namespace {

// A failure of the batch itself rather than of a file's rows: shown in the "Erro" box.
class LoopFailure : public Failure {
public:
    using Failure::Failure;
};

void showLoopFailure(const std::exception& e)
{
    ui::MsgBox(QStringLiteral("Erro : ") + FailureDescription(e) + QStringLiteral(" - Error Code : ") +
                   QString::number(FailureNumber(e)),
               ui::Critical, QStringLiteral("Erro"));
}

// The archive copy under a hidden temporary name beside `archive`, flushed; returns that name.
QString copyPending(const QString& source, const QString& archive)
{
    paths::TempFile copy(archive, kArchiveTag);
    if (!copy.isOpen())
        throw LoopFailure(75, QStringLiteral("Não foi possível copiar %1 para %2: %3")
                                  .arg(source, archive, SystemErrorText(copy.error())));
    QString error = copy.copyFrom(source);
    // The close is tried only when the copy succeeded, and its failure counts as a failed copy:
    // data may still be refused at that point, and the received file is later deleted on the
    // strength of this copy.
    if (error.isEmpty() && !copy.closeFd())
        error = QStringLiteral("Não foi possível copiar %1 para %2: %3")
                    .arg(source, archive, SystemErrorText(copy.error()));
    if (!error.isEmpty())
        throw LoopFailure(75, error);
    return copy.keep();
}

// RemoveImportacaoAnterior() returns names that archivePending() joins to the import folder.
// Refusing blanks, both kinds of slash, "." and ".." keeps the rename inside that folder: "A.txt"
// passes, "sub/A.txt" does not.
bool plainName(const QString& name)
{
    return !name.trimmed().isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

// One import of one file, meant for a single go(). result_.committed divides its life in two:
// while it is false, dropPending() may take the file changes back; once it is true, the received
// file, the archive and the set-aside files belong to the steps recorded in work_.
class Run {
public:
    // Keeps a reference to the options and puts the view pointer into the progress callback, so
    // both must outlive the Run.
    Run(const QString& path, const QDateTime& momento, const LwImportOptions& o) : path_(path), momento_(momento), o_(o)
    {
        context_.stage = o.stage;
        if (o.view)
            context_.progress = [v = o.view](int value, int maximum) { v->setValue(value, maximum); };
    }
    ~Run() { dropCopy(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Reading and writing have separate handlers because a failed read has no file changes to
    // undo. In the second block LoopFailure comes before std::exception, which would catch it too.
    // Another exception before the commit is shown with its number, and the result then names the
    // file and the line held in context_; after the commit the failure's own text is returned, and
    // it still ends the batch.
    LwFileResult go()
    {
        QString text;
        try {
            text = LeArquivoLW4410(path_, file_, o_.stage);
        } catch (const std::exception& e) {
            // The index database could not be opened.
            showLoopFailure(e);
            result_.error = FormatFailure(e, FailureLayout::TextNumber);
            return result_;
        }
        try {
            if (o_.view) {
                o_.view->setArquivo(QString());
                o_.view->setDescricao(QStringLiteral("Salvando dados em arquivo de trabalho..."));
            }
            if (!text.isEmpty()) {
                result_.error = text;
                return result_;
            }
            typeName_ = TipoArquivoLWNome(file_.tipoArquivo);
            result_.archiveName = NomeArquivoLW(file_.nomeArquivo, momento_, o_.listCount);
            if (file_.temVencimento())
                withStatement();
            else
                indexOnly();
        } catch (const LoopFailure& e) {
            dropPending();
            showLoopFailure(e);
            result_.error = FailureDescription(e);
            return result_;
        } catch (const std::exception& e) {
            dropPending();
            if (result_.committed) {
                showLoopFailure(e);
                result_.error = FailureDescription(e);
                return result_;
            }
            // Nothing of the file was kept.
            ui::MsgBox(FormatFailure(e, FailureLayout::TextNumber));
            result_.error = kErroDesconhecidoArquivo + file_.nomeArquivo + QStringLiteral(" linha ") +
                            QString::number(context_.line);
            return result_;
        }
        return result_;
    }

private:
    // The archive copy of a file that was not committed goes; the earlier import's archives get
    // their names back.
    void dropPending()
    {
        // A copy still running is awaited and deleted first. After the commit the rest is left
        // alone, because pending_ then stands for the new archive and the set-aside files are due
        // for deletion.
        dropCopy();
        if (result_.committed)
            return;
        if (!pending_.isEmpty())
            QFile::remove(pending_);
        for (const QString& aside : setAside_)
            QFile::rename(aside, aside.chopped(kRemovingSuffix.size()));
        setAside_.clear();
    }

    // The archive copy is made on a thread of its own while the rows are written (it waits for the
    // disk, they for the processor); archivePending() takes it.
    void startCopy()
    {
        // The lambda owns its strings, so the thread touches no member of Run. importDir_ and
        // result_.archiveName must be final by now. What copyPending() throws stays in the future
        // until get().
        copy_ =
            std::async(std::launch::async, [source = path_, archive = QDir(importDir_).filePath(result_.archiveName)] {
                return copyPending(source, archive);
            });
    }

    // A copy that was started and not taken goes.
    void dropCopy() noexcept
    {
        // A future is no longer valid after get(), so a copy already taken by archivePending() is
        // not deleted here.
        if (!copy_.valid())
            return;
        try {
            QFile::remove(copy_.get());
        } catch (...) {
            // The failed copy left nothing.
        }
    }

    void status(const QString& text)
    {
        progress::ProgressStatus(text);
        ui::DoEvents();
    }

    // The path for a file with a due date. The database is chosen first, then the copy runs beside
    // the row writes; registration, rows, summaries, history row and file steps use the connection
    // from begin() and come before commit(). From afterCommit() on, the data is already kept, so a
    // failure there ends the batch without undoing the import.
    void withStatement()
    {
        std::optional<StatementWrite> write;
        write.emplace();
        importDir_ = write->importDir();
        // Files with the same due date and type letter share one database; a new one with the next
        // sequence number is created only when none is found.
        const QString existing =
            findStatementDatabase(importDir_, StatementKind::LW, file_.dataVencimento, file_.tipoArquivo);
        if (existing.isEmpty()) {
            StatementName name;
            name.kind = StatementKind::LW;
            name.sequence = nextStatementSequence(importDir_);
            name.imported = Clock::now();
            name.due = file_.dataVencimento;
            name.currency = file_.tipoArquivo;
            write->create(buildStatementName(name));
            context_.reached("database-created");
        } else {
            if (db::isInUse(QDir(importDir_).filePath(existing)))
                throw Failure(75, QStringLiteral("O banco de dados %1 está em uso. Feche as telas que o utilizam e "
                                                 "tente novamente.")
                                      .arg(existing));
            write->reuse(existing);
        }
        startCopy();
        db::Database& conn = write->begin();
        GarantirIndicesLW(conn);
        write->registerImport({file_.numeroCia, file_.dataArquivo, file_.nomeArquivo}, momento_, file_.dataVencimento,
                              QString(file_.tipoArquivo));
        status(QStringLiteral("Gravando o arquivo LW Importado"));
        // The same sums go to SaveDataLW4410() and then to AtualizaLayout2(), so the rows have to
        // be written before the layout 2 summaries.
        LwCardSums sums;
        SaveDataLW4410(conn, file_, write->created(), context_, &sums);

        status(QStringLiteral("Atualizando dados layouts 2,3 e 4."));
        if (file_.qtdLayout2 > 0 || file_.qtdLayout3 > 0) {
            earlier_ = RemoveImportacaoAnterior(conn, StatementWrite::kIndexSchema, file_);
            context_.reached("earlier-removed");
        }
        if (file_.qtdLayout2 > 0) {
            GarantirIndicesResumoLW(conn);
            AtualizaLayout2(conn, file_, context_, &sums);
            context_.reached("summary2-written");
            InsereCardMemberLW(conn, file_, context_);
            InsereCentroCustoLW(conn, file_, context_);
            InsereEmpresaLW(conn, file_);
            context_.reached("master-rows-written");
        }
        if (file_.qtdLayout3 > 0) {
            AtualizaLayout3(conn, file_, context_);
            context_.reached("summary3-written");
        }
        if (file_.qtdLayout4 > 0) {
            AtualizaLayout4(conn, file_, context_);
            context_.reached("summary4-written");
        }
        registry::addHistory(conn, result_.archiveName, write->finalName(), file_.dataArquivoDate, momento_,
                             file_.qtdRegistros, false, typeName_, StatementWrite::kIndexSchema);
        context_.reached("history-written");
        archivePending(conn, StatementWrite::kIndexSchema);

        // An exception can come from either side of the real commit, and committed() tells the
        // cases apart: false passes it on to go(), which undoes the file changes; true turns it
        // into a notice and the import goes on.
        try {
            write->commit([this] {
                result_.committed = true;
                context_.reached("committed");
            });
        } catch (const std::exception& e) {
            if (!write->committed())
                throw;
            // The next import gives the database its name.
            result_.avisos << FailureDescription(e);
        }
        result_.databasePath = write->databasePath();
        context_.reached("database-named");
        afterCommit();

        AtualizaCadastros(write->finalName());
        context_.reached("renamed");
        ExportAfterImport(write->finalName());
        context_.reached("exported");
    }

    // Without a due date only the index database holds the file: its earlier import removed,
    // its control-account summaries and its history row, in one transaction.
    void indexOnly()
    {
        core::openIndex().close();
        importDir_ = core::config().importDirectory();
        RecoverInterruptedImports(importDir_);
        db::Database index = core::openIndex();
        {
            db::Transaction tx(index);
            status(QStringLiteral("Atualizando dados layouts 2,3 e 4."));
            if (file_.qtdLayout2 > 0 || file_.qtdLayout3 > 0) {
                earlier_ = RemoveImportacaoAnterior(index, QStringLiteral("main"), file_);
                context_.reached("earlier-removed");
            }
            // Layout 2 lines only trigger the removal on this path; their summaries are written in
            // withStatement(). The history row below carries an empty database name.
            if (file_.qtdLayout3 > 0) {
                AtualizaLayout3Index(index, QStringLiteral("main"), file_, momento_, result_.archiveName, context_);
                context_.reached("summary3-index-written");
            }
            registry::addHistory(index, result_.archiveName, QString(), file_.dataArquivoDate, momento_,
                                 file_.qtdRegistros, false, typeName_);
            context_.reached("history-written");
            archivePending(index, QStringLiteral("main"));
            tx.commit();
        }
        result_.committed = true;
        context_.reached("committed");
        afterCommit();
    }

    // The archive copied under a temporary name, the earlier import's archives set aside, and
    // what follows the commit recorded in it on `conn` (the index database attached as `schema`).
    void archivePending(db::Database& conn, const QString& schema)
    {
        if (importDir_.trimmed().isEmpty() || !QFileInfo(importDir_).isDir())
            throw LoopFailure(76, QStringLiteral("A pasta de importação não existe: ") + importDir_);
        // The earlier import's archives are set aside until the commit decides: deleted after it,
        // named again otherwise (also by the recovery, by their history rows).
        for (const QString& name : earlier_) {
            const QString file = QDir(importDir_).filePath(name);
            if (!plainName(name) || name == result_.archiveName || !QFileInfo::exists(file))
                continue;
            // QFile::rename() does not overwrite, so a left-over that already bears the suffix has
            // to go first.
            QFile::remove(file + kRemovingSuffix);
            if (!QFile::rename(file, file + kRemovingSuffix))
                throw Failure(75,
                              QStringLiteral("Não foi possível apagar o arquivo %1 da importação anterior.").arg(name));
            // Noted after the rename succeeded, so dropPending() renames back exactly the files
            // that were moved, also when a later one fails.
            setAside_ << file + kRemovingSuffix;
        }
        // withStatement() has a copy under way; indexOnly() starts none and copies here. get()
        // also delivers the thread's exception, while the import can still be undone.
        pending_ = copy_.valid() ? copy_.get() : copyPending(path_, QDir(importDir_).filePath(result_.archiveName));
        // In order: the received file goes, the copy gets its name, the earlier import's archives go.
        work_.remove(path_);
        work_.rename(pending_, QDir(importDir_).filePath(result_.archiveName));
        for (const QString& aside : setAside_)
            work_.remove(aside);
        // Recorded on the connection whose transaction is still open, so the steps are kept just
        // when the import is. Recorded apart from it, an interruption could leave rows without
        // their file steps, or file steps without their rows.
        work_.record(conn, schema);
        context_.reached("archive-copied");
    }

    // The recorded steps done; what cannot be done now stays recorded for the next start. A
    // received file left behind ends the batch.
    void afterCommit()
    {
        // Steps count from 0 in the order archivePending() queued them: 0 deletes the received
        // file, 1 names the archive. The deletions of set-aside files start at 2 and have no stage
        // of their own, hence the bound below.
        const char* stages[] = {"received-deleted", "archive-named"};
        db::Database index = core::openIndex();
        work_.finish(index, [this, &stages](int step) {
            if (step < 2)
                context_.reached(stages[step]);
        });
        index.close();
        // A file still in the folder would be listed again by the batch loop, so this is an error
        // although the import is kept. The left-overs checked below lie in the import folder and
        // give notices.
        if (QFileInfo::exists(path_))
            throw LoopFailure(75, QStringLiteral("O arquivo %1 foi importado, mas não foi possível apagá-lo da pasta "
                                                 "de recebimento.")
                                      .arg(file_.nomeArquivo));
        if (!QFileInfo(QDir(importDir_).filePath(result_.archiveName)).isFile())
            result_.avisos << QStringLiteral("A cópia de %1 não pôde receber o nome %2; a próxima importação o "
                                             "fará.")
                                  .arg(file_.nomeArquivo, result_.archiveName);
        QStringList kept;
        for (const QString& aside : setAside_)
            if (QFileInfo::exists(aside))
                kept << QFileInfo(aside).fileName();
        if (!kept.isEmpty())
            result_.avisos << QStringLiteral("Não foi possível apagar os arquivos da importação anterior: %1.")
                                  .arg(kept.join(QStringLiteral(", ")));
        context_.reached("earlier-archives-deleted");
    }

    const QString path_;
    const QDateTime momento_;
    const LwImportOptions& o_;
    LwFile file_;
    LwWriteContext context_;
    LwFileResult result_;
    QString typeName_, importDir_, pending_;
    QStringList earlier_, setAside_;
    // Valid from startCopy() until archivePending() or dropCopy() takes the result.
    std::future<QString> copy_;
    core::PendingWork work_{kPostImportRoutine};
};

} // namespace

QStringList ListaArquivosLW(const QString& receivedDirectory)
{
    if (receivedDirectory.trimmed().isEmpty())
        return {};
    return paths::listFiles(paths::resolveExisting(receivedDirectory), {QStringLiteral("*LW*.txt")});
}

// Capitals come first because the removal of ".TXT" heeds letter case. "lw_abc.txt" taken on 5
// March 2024 at 14:07:09 with 3 files listed becomes "LW_ABC_050320241407093.txt".
QString NomeArquivoLW(const QString& fileName, const QDateTime& momento, int listCount)
{
    return fileName.toUpper().remove(QStringLiteral(".TXT")) + '_' +
           momento.toString(QStringLiteral("ddMMyyyyHHmmss")) + QString::number(listCount) + QStringLiteral(".txt");
}

LwFileResult ImportaArquivoLW(const QString& path, const QDateTime& momento, const LwImportOptions& options)
{
    return Run(path, momento, options).go();
}

LwBatchResult ImportaArquivosLW(LwImportView* view, const LwStage& stage)
{
    LwBatchResult result;
    // Holds the busy state until the function returns, closing steps included, so it must stay a
    // named local. A refused run leaves before the view is touched.
    const auto busy = core::StartRun();
    if (!busy) {
        result.refused = true;
        return result;
    }
    LwImportView none;
    LwImportView& v = view ? *view : none;
    v.setRunning(true);
    v.setAnimation(true);
    v.setDescricao(QStringLiteral("Lendo dados do arquivo..."));
    try {
        const QString received = core::config().receivedDirectory();
        const QString dir = paths::resolveExisting(received);
        QStringList names = ListaArquivosLW(received);
        // One step more than the files found: with 3 files the maximum is 4, three steps taken in
        // the loop and the last at the close.
        if (!names.isEmpty())
            progress::IniciaProgressBar(0, int(names.size()) + 1);
        ui::DoEvents();
        for (;;) {
            // Listed anew on each pass, so files that arrive during the run are taken too.
            names = ListaArquivosLW(received);
            v.showList(names);
            if (names.isEmpty())
                break;
            const QDateTime now = Clock::now();
            // Cut to whole seconds, the precision NomeArquivoLW() writes into the archive name;
            // the same value goes to the history row.
            const QDateTime momento(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
            v.setValue(0, 100);
            progress::ProgressStatus(QStringLiteral("Lendo arquivo LW"));
            progress::IncrementaProgressBar(1);
            progress::ProgressFile(names.first());
            ui::DoEvents();

            LwImportOptions options;
            options.view = &v;
            options.stage = stage;
            options.listCount = int(names.size());
            const LwFileResult r = ImportaArquivoLW(QDir(dir).filePath(names.first()), momento, options);
            result.avisos << r.avisos;
            if (!r.error.isEmpty()) {
                result.descricao = ImportFailureText(r.error);
                break;
            }
            result.imported << names.first();
        }
    } catch (const std::exception& e) {
        // Reached by failures outside a single file's import, such as reading the folder setting;
        // caught so that the closing steps below still run.
        showLoopFailure(e);
        result.descricao = ImportFailureText(FormatFailure(e, FailureLayout::TextNumber));
    }
    // Notices of files imported before the failure are dropped, so the final text is about the
    // failure alone.
    if (!result.descricao.isEmpty())
        result.avisos.clear();
    v.setAnimation(false);
    progress::ProgressStatus(QStringLiteral("Finalizando Processo"));
    ui::DoEvents();
    ui::Pause(1000);
    progress::IncrementaProgressBar(1);
    progress::FinalizarProgressBar();
    ui::DoEvents();
    v.setRunning(false);
    return result;
}

QString ResultadoImportacaoLW(const LwBatchResult& result)
{
    return ImportResultText(result.descricao, result.avisos);
}

} // namespace qor::import
