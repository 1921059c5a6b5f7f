/*
 * Drives one import from the chosen files to the text of the wizard's last step. ImportaArquivos()
 * wraps run(), which reads the files into tables, checks dates and the register, passes the tables
 * to the TF or TQ writer and then finishes the pending archive and history work. A failure travels
 * as a text, and an empty text means success, so each stage returns as soon as it has one. The
 * remaining functions build the result texts and choose or check the wizard's files.
 */
#include "import/ImportRun.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/ImportRegister.h"
#include "import/PostImport.h"
#include "import/TfWriter.h"
#include "import/TqWriter.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace qor::import {

namespace {

const QString kLendo = QStringLiteral("Lendo dados do arquivo...");
const QString kCrLf = QStringLiteral("\r\n");

QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("ddMMyyyyHHmmss"));
}

ImportFiles filesOf(const ImportSelection& s)
{
    ImportFiles f;
    f.transacoes = s.transacoes;
    f.centroCusto = s.centroCusto;
    f.empresa = s.empresa;
    f.cardMember = s.cardMember;
    f.tf = s.tf;
    return f;
}

void step(const QString& status)
{
    // The status is set before the bar advances, so the text shown belongs to the step now
    // starting.
    progress::ProgressStatus(status);
    progress::IncrementaProgressBar(1);
}

// The archives of the run's files in the import folder and, for TQ files, their history rows.
PostImport postCommit(const ImportSelection& sel, const ImportTables& tables, const QDateTime& momento)
{
    PostImport work;
    const QDir importDir(core::config().importDirectory());
    if (!sel.tf.trimmed().isEmpty()) {
        // A TF file imported within the same second as the one before takes the next free second.
        QDateTime at = Clock::now();
        // If TF_15032024101530.txt exists, the name ending in 31 is tried next, and so on until
        // one is free.
        while (QFileInfo::exists(importDir.filePath("TF_" + stamp(at) + ".txt")))
            at = at.addSecs(1);
        work.archives.push_back({sel.tf, importDir.filePath("TF_" + stamp(at) + ".txt")});
        return work;
    }
    // Named by the run's moment; an import within the same second as the one before takes the
    // next free second.
    QStringList names;
    // The four names must share one stamp, so a single name already taken moves the whole set on
    // by a second.
    for (QDateTime at = momento;; at = at.addSecs(1)) {
        const QString s = stamp(at);
        names = QStringList{"Em" + s + "tq.txt", "Cu" + s + "tq.txt", "Me" + s + "tq.txt", "Ga" + s + "tq.txt"};
        if (std::none_of(names.cbegin(), names.cend(),
                         [&importDir](const QString& n) { return QFileInfo::exists(importDir.filePath(n)); }))
            break;
    }
    // Same order as the names above (Em, Cu, Me, Ga): the two lists are paired by index, and
    // changing one alone would archive files under the wrong prefix.
    const QStringList sources = {sel.empresa, sel.centroCusto, sel.cardMember, sel.transacoes};
    for (int i = 0; i < 4; ++i)
        work.archives.push_back({sources[i], importDir.filePath(names[i])});
    work.history = true;
    // The file's date has a two-digit year: "240315" becomes "20240315", that is 15 March 2024.
    // Text that does not fit the pattern gives an invalid date.
    work.due = QDate::fromString("20" + tables.key.dataArquivo.trimmed(), QStringLiteral("yyyyMMdd"));
    work.momento = momento;
    work.lastFileLines = int(tables.ga.size());
    return work;
}

// Steps 4 to 16 of a run; returns the failure text, empty after success.
QString run(const ImportSelection& sel, const QDateTime& momento, ImportRunView& view, ImportRunResult& result)
{
    // A TF path that is not blank decides the whole run: the date comparison and the register
    // check below are skipped, and the TF writer is used even if the TQ boxes are filled.
    const bool tf = !sel.tf.trimmed().isEmpty();
    const ImportFiles files = filesOf(sel);

    view.setDescricao(kLendo);
    progress::IniciaProgressBar(0, 7);
    step(kLendo);
    ui::DoEvents();

    ImportTables tables;
    QString error = LeArquivosImportacao(files, tables, &view);
    if (!error.isEmpty())
        return ImportFailureText(error, kDicaArquivos);
    // The date comparison is for TQ files only, and is also skipped when the LW box holds a path
    // containing "LW" in either letter case.
    if (!tf && !sel.lw.trimmed().toUpper().contains(QLatin1String("LW")) && !sameReferenceDate(tables))
        return kDatasDiferentes + kNaoInternalizados + kCrLf + kDicaArquivos;

    view.setArquivo(QString());
    view.setDescricao(QStringLiteral("Salvando dados em arquivo de trabalho..."));
    step(QStringLiteral("Salvando dados..."));
    progress::ProgressFile(QString());
    ui::DoEvents();

    if (!tf) {
        QString falha;
        // A false result has two meanings, not registered or not readable, so falha has to be
        // tested as well before anything is written.
        if (VerificaImportado(tables.key, &falha))
            return kJaImportados + kNaoInternalizados;
        if (!falha.isEmpty())
            return ImportFailureText(falha, kDicaArquivos);
    }

    TfSaveOptions options;
    options.momento = momento;
    // The follow-up work is fixed before the write and travels with it as JSON, so that the writer
    // can record it in the same commit as the statement. The archive names are therefore already
    // chosen at this point.
    options.postCommit = postCommit(sel, tables, momento).toJson();
    options.progress = [&view](int value, int maximum) { view.setValue(value, maximum); };
    QString notice;
    StatementWriteResult written;
    if (tf) {
        written = SaveDataTransactionFile(tables, sel.tf, options);
    } else {
        const TqSaveResult r = SaveDataCorporate(tables, files, options);
        // The notice is taken out here because the assignment below keeps only what both writers'
        // results have in common.
        notice = r.notice;
        written = r;
    }
    error = written.error;
    // Path and key are copied before the error is tested, so the result carries them after a
    // failed write too.
    result.databasePath = written.databasePath;
    result.key = written.key;
    if (written.failed)
        error += written.failurePlace();
    if (!error.isEmpty())
        return ImportFailureText(error, kDicaGravacao);
    if (!notice.isEmpty())
        result.avisos << notice;

    // The writers registered the file and recorded what follows in their own commit.
    result.avisos << FinishPendingImports();

    step(QStringLiteral("Finalizando Processo..."));
    ui::DoEvents();
    return {};
}

} // namespace

bool VerificaImportado(const ImportKey& key, QString* falha)
{
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        // No file type is passed, so a row with this number and date counts whatever its type.
        return !registry::lookup(index, key.numeroCia, key.dataArquivo, QString()).isEmpty();
    } catch (const db::Error& e) {
        const QString text = FormatFailure(e, FailureLayout::TextNumber);
        ui::MsgBox(text);
        if (falha)
            *falha = text;
        return false;
    }
}

ImportRunResult ImportaArquivos(const ImportSelection& selection, ImportRunView* view)
{
    // The base class does nothing in its members, so it stands in for a missing view and the code
    // below needs no null tests.
    ImportRunView none;
    ImportRunView& v = view ? *view : none;
    ImportRunResult result;
    const QDateTime now = Clock::now();
    // Milliseconds are dropped, since file names and register texts go no finer than a second.
    const QDateTime momento(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));

    v.setRunning(true);
    v.setAnimation(true);
    try {
        result.descricao = run(selection, momento, v, result);
    } catch (const std::exception& e) {
        // An exception ends up as the same kind of text as a failure run() returns, so the
        // clean-up below is reached either way.
        result.descricao = ImportFailureText(FormatFailure(e, FailureLayout::TextNumber), kDicaGravacao);
    }
    // Notices belong to a successful import; those collected before a later step threw are
    // discarded.
    if (!result.descricao.isEmpty())
        result.avisos.clear();
    v.setAnimation(false);
    progress::FinalizarProgressBar();
    ui::DoEvents();
    v.setRunning(false);
    return result;
}

QString ImportFailureText(const QString& error, const QString& hint)
{
    return kNaoConcluiu + kCrLf + kCrLf + '\'' + error + '\'' + kCrLf + kCrLf + hint;
}

QString ImportResultText(const QString& descricao, const QStringList& avisos)
{
    if (!descricao.isEmpty())
        return descricao;
    // Each notice follows as its own paragraph, introduced by "Aviso: ".
    QString text = kSucesso;
    for (const QString& aviso : avisos)
        text += kCrLf + kCrLf + QStringLiteral("Aviso: ") + aviso;
    return text;
}

QString ResultadoImportacao(const ImportRunResult& result)
{
    return ImportResultText(result.descricao, result.avisos);
}

bool HabilitaBtnProximo(const ImportSelection& s)
{
    const bool tq =
        !s.transacoes.isEmpty() && !s.empresa.isEmpty() && !s.centroCusto.isEmpty() && !s.cardMember.isEmpty();
    // The TF box is trimmed because run() trims it too when choosing the kind of import; a TF box
    // holding only blanks would otherwise enable Next for a TF import that run() does not start.
    return tq || !s.tf.trimmed().isEmpty();
}

AutoSelection SelecionaArquivosRecebidos(const QString& receivedDirectory)
{
    AutoSelection s;
    // A blank setting would otherwise search the root folder.
    if (receivedDirectory.trimmed().isEmpty())
        return s;
    const QString dir = paths::resolveExisting(receivedDirectory);
    if (!QFileInfo(dir).isDir())
        return s;
    // One LW file rules out the whole folder, even if TQ or TF files lie beside it.
    if (paths::listFiles(dir, {QStringLiteral("*.txt")}).isEmpty() ||
        !paths::listFiles(dir, {QStringLiteral("*LW*.txt")}).isEmpty())
        return s;
    // Set before the boxes are filled: a folder holding only "notes.txt" is usable, yet leaves
    // every box empty.
    s.usable = true;
    const auto first = [&dir](const QString& pattern) {
        const QStringList names = paths::listFiles(dir, {pattern});
        // A pattern without a match gives an empty path, which HabilitaBtnProximo() reads as a box
        // not filled.
        return names.isEmpty() ? QString() : QDir(dir).filePath(names.first());
    };
    s.files.tf = first(QStringLiteral("*TF*.txt"));
    s.files.empresa = first(QStringLiteral("*EM*.txt"));
    s.files.centroCusto = first(QStringLiteral("*CU*.txt"));
    s.files.cardMember = first(QStringLiteral("*ME*.txt"));
    s.files.transacoes = first(QStringLiteral("*GA*.txt"));
    return s;
}

} // namespace qor::import
