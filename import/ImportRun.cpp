#include "import/ImportRun.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/ImportRegister.h"
#include "import/TfWriter.h"
#include "import/TqWriter.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qor::import {

namespace {

const QString kLendo = QStringLiteral("Lendo dados do arquivo...");
const QString kCrLf = QStringLiteral("\r\n");

QString failureText(const QString& error, const QString& hint)
{
    return kNaoConcluiu + kCrLf + kCrLf + '\'' + error + '\'' + kCrLf + kCrLf + hint;
}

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
    progress::ProgressStatus(status);
    progress::IncrementaProgressBar(1);
}

// One source file and its copy in the import folder.
struct Archived {
    QString source;
    QString target;
};

// Copies every source; empty when each copy is there with its source's size. A partial copy is
// removed; the copies already made stay, as the history rows name them.
QString archive(const QVector<Archived>& files)
{
    for (const Archived& a : files) {
        QString error;
        if (!paths::copyKeepingTime(a.source, a.target, false, &error))
            return error;
        if (QFileInfo(a.target).size() != QFileInfo(a.source).size()) {
            QFile::remove(a.target);
            return QStringLiteral("A cópia de %1 em %2 ficou incompleta.").arg(a.source, a.target);
        }
    }
    return {};
}

// Deletes the sources once all are archived; returns the names that could not be deleted.
QStringList removeSources(const QVector<Archived>& files)
{
    QStringList kept;
    for (const Archived& a : files) {
        paths::setReadOnly(a.source, false);
        if (!QFile::remove(a.source))
            kept << a.source;
    }
    return kept;
}

// Reports an archive failure, or deletes the sources once every copy is there: a source is never
// deleted without its copy.
void removeArchived(const QVector<Archived>& files, const QString& archiveError, ImportRunResult& result)
{
    if (!archiveError.isEmpty()) {
        result.avisos << QStringLiteral("Os arquivos importados não puderam ser arquivados na pasta de importação e "
                                        "continuam na pasta de origem (%1).")
                             .arg(archiveError);
        return;
    }
    const QStringList kept = removeSources(files);
    if (!kept.isEmpty())
        result.avisos << QStringLiteral("Os arquivos foram arquivados, mas não foi possível apagar: %1.")
                             .arg(kept.join(QStringLiteral(", ")));
}

// The four history rows of a TQ import, together or not at all.
QString writeHistory(const QStringList& archiveNames, const QString& databaseName, const QDate& due,
                     const QDateTime& momento, int gaLines)
{
    try {
        db::Database index = core::openIndex();
        db::Transaction tx(index);
        for (int i = 0; i < archiveNames.size(); ++i)
            registry::addHistory(index, archiveNames[i], databaseName, due, momento, i == 3 ? gaLines : 0, false,
                                 QStringLiteral("Vidariziz"));
        tx.commit();
        return {};
    } catch (const db::Error& e) {
        const QString text = FormatFailure(e, FailureLayout::TextNumber);
        ui::MsgBox(text);
        return text;
    }
}

// Steps 4 to 16 of a run; returns the failure text, empty after success.
QString run(const ImportSelection& sel, const QDateTime& momento, ImportRunView& view, ImportRunResult& result)
{
    const bool tf = !sel.tf.trimmed().isEmpty();
    const ImportFiles files = filesOf(sel);

    view.setDescricao(kLendo);
    progress::IniciaProgressBar(0, 7);
    step(kLendo);
    ui::DoEvents();

    ImportTables tables;
    QString error = LeArquivosImportacao(files, tables, &view);
    if (!error.isEmpty())
        return failureText(error, kDicaArquivos);
    if (!tf && !sel.lw.trimmed().toUpper().contains(QLatin1String("LW")) && !sameReferenceDate(tables))
        return kDatasDiferentes + kNaoInternalizados + kCrLf + kDicaArquivos;

    view.setArquivo(QString());
    view.setDescricao(QStringLiteral("Salvando dados em arquivo de trabalho..."));
    step(QStringLiteral("Salvando dados..."));
    progress::ProgressFile(QString());
    ui::DoEvents();

    if (!tf) {
        QString falha;
        if (VerificaImportado(tables.key, &falha))
            return kJaImportados + kNaoInternalizados;
        if (!falha.isEmpty())
            return failureText(falha, kDicaArquivos);
    }

    TfSaveOptions options;
    options.momento = momento;
    options.progress = [&view](int value, int maximum) { view.setValue(value, maximum); };
    QString notice;
    StatementWriteResult written;
    if (tf) {
        written = SaveDataTransactionFile(tables, sel.tf, options);
    } else {
        const TqSaveResult r = SaveDataCorporate(tables, files, options);
        notice = r.notice;
        written = r;
    }
    error = written.error;
    result.databasePath = written.databasePath;
    result.key = written.key;
    if (written.failed)
        error += written.failurePlace();
    if (!error.isEmpty())
        return failureText(error, kDicaGravacao);
    if (!notice.isEmpty())
        result.avisos << notice;

    // The writers registered the file in their own commit.
    // On a failure the folder read when the writer ran still holds.
    const QDir importDir(core::ReadConfig().importDirectory);
    if (tf) {
        // A TF file imported within the same second as the one before takes the next free second.
        QDateTime at = Clock::now();
        while (QFileInfo::exists(importDir.filePath("TF_" + stamp(at) + ".txt")))
            at = at.addSecs(1);
        const QVector<Archived> copy = {{sel.tf, importDir.filePath("TF_" + stamp(at) + ".txt")}};
        removeArchived(copy, archive(copy), result);
    } else {
        const QString s = stamp(momento);
        const QStringList names = {"Em" + s + "tq.txt", "Cu" + s + "tq.txt", "Me" + s + "tq.txt", "Ga" + s + "tq.txt"};
        const QStringList sources = {sel.empresa, sel.centroCusto, sel.cardMember, sel.transacoes};
        QVector<Archived> copies;
        for (int i = 0; i < 4; ++i)
            copies.push_back({sources[i], importDir.filePath(names[i])});
        const QString archived = archive(copies);
        // A history row names its archive only when the copy is there: the deletion and the
        // per-file history read these names.
        QStringList kept;
        for (int i = 0; i < 4; ++i)
            kept << (QFileInfo(copies[i].target).isFile() ? names[i] : QString());
        const QDate due = QDate::fromString("20" + written.key.dataArquivo.trimmed(), QStringLiteral("yyyyMMdd"));
        const QString history =
            writeHistory(kept, ExtraiNomeArquivo(result.databasePath), due, momento, int(tables.ga.size()));
        if (!history.isEmpty())
            result.avisos << QStringLiteral("O histórico da importação não foi gravado: %1").arg(history);
        removeArchived(copies, archived, result);
    }

    step(QStringLiteral("Finalizando Processo..."));
    ui::DoEvents();
    return {};
}

} // namespace

bool VerificaImportado(const ImportKey& key, QString* falha)
{
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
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
    ImportRunView none;
    ImportRunView& v = view ? *view : none;
    ImportRunResult result;
    const QDateTime now = Clock::now();
    const QDateTime momento(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));

    v.setRunning(true);
    v.setAnimation(true);
    try {
        result.descricao = run(selection, momento, v, result);
    } catch (const std::exception& e) {
        result.descricao = failureText(FormatFailure(e, FailureLayout::TextNumber), kDicaGravacao);
    }
    if (!result.descricao.isEmpty())
        result.avisos.clear();
    v.setAnimation(false);
    progress::FinalizarProgressBar();
    ui::DoEvents();
    v.setRunning(false);
    return result;
}

QString ResultadoImportacao(const ImportRunResult& result)
{
    if (!result.descricao.isEmpty())
        return result.descricao;
    QString text = kSucesso;
    for (const QString& aviso : result.avisos)
        text += kCrLf + kCrLf + QStringLiteral("Aviso: ") + aviso;
    return text;
}

bool HabilitaBtnProximo(const ImportSelection& s)
{
    const bool tq =
        !s.transacoes.isEmpty() && !s.empresa.isEmpty() && !s.centroCusto.isEmpty() && !s.cardMember.isEmpty();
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
    if (paths::listFiles(dir, {QStringLiteral("*.txt")}).isEmpty() ||
        !paths::listFiles(dir, {QStringLiteral("*LW*.txt")}).isEmpty())
        return s;
    s.usable = true;
    const auto first = [&dir](const QString& pattern) {
        const QStringList names = paths::listFiles(dir, {pattern});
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
