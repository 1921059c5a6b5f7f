#include "import/StatementWrite.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "import/ImportRegister.h"
#include "import/PostImport.h"
#include "import/StatementDatabase.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Leftovers.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/process/StageHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace qor::import {

const QString StatementWrite::kIndexSchema = QStringLiteral("idx");

namespace {
platform::StageHook<WriteStage, db::Database*> gStageHook;
} // namespace

namespace testing {
void setWriteStageHook(std::function<void(WriteStage, db::Database*)> hook)
{
    gStageHook.set(std::move(hook));
}
} // namespace testing

void StatementWrite::reached(WriteStage stage)
{
    gStageHook.reach(stage, conn_.isOpen() ? &conn_ : nullptr);
}

QString StatementWriteResult::failurePlace() const
{
    if (failedInDatabase)
        return failedFile + QStringLiteral(" (gravação do banco de dados)");
    return failedFile + QStringLiteral(" linha ") + QString::number(failedLine);
}

StatementWrite::StatementWrite(const QJsonObject& postCommit) : postCommit_(postCommit)
{
    core::openIndex().close();
    importDir_ = core::config().importDirectory();
    RecoverInterruptedImports(importDir_);
}

StatementWrite::~StatementWrite()
{
    if (!committed_)
        abandon();
}

void StatementWrite::create(const QString& finalName)
{
    if (QDir(importDir_).exists(finalName))
        throw Failure(58, QStringLiteral("O banco de dados %1 já existe na pasta de importação.").arg(finalName));
    if (importDir_.trimmed().isEmpty() || !QFileInfo(importDir_).isDir())
        throw Failure(75, QStringLiteral("A pasta de importação não existe: ") + importDir_);
    paths::TempFile reserved(QDir(importDir_).filePath(finalName), kPendingTag);
    if (!reserved.isOpen())
        throw Failure(75, QStringLiteral("Não foi possível criar o banco de dados %1: %2")
                              .arg(finalName, SystemErrorText(reserved.error())));
    const QString path = reserved.keep();
    if (const QString error = copyModelInto(path, finalName); !error.isEmpty()) {
        removePending(path);
        throw Failure(75, error);
    }
    finalName_ = finalName;
    pendingPath_ = path;
    reached(WriteStage::PendingCreated);
}

void StatementWrite::reuse(const QString& finalName)
{
    finalName_ = finalName;
}

QString StatementWrite::databasePath() const
{
    return QDir(importDir_).filePath(finalName_);
}

db::Database& StatementWrite::begin()
{
    // The writing thread alone uses the connection.
    conn_ = core::openStatement(created() ? pendingPath_ : databasePath(), db::Mode::ReadWrite, db::Threads::One);
    conn_.attach(core::indexDbPath(), kIndexSchema, core::indexKey());
    conn_.exec("PRAGMA main.journal_mode = DELETE");
    // A large statement's pages stay in memory until the commit rather than being spilled and read
    // back (and decrypted again) when its indexes are built: 64 MiB at most.
    conn_.exec("PRAGMA main.cache_size = -65536");
    conn_.exec("PRAGMA " + db::quoteIdentifier(kIndexSchema) + ".journal_mode = DELETE");
    // Likewise the register's rows and index entries of a statement with many cards (the default
    // cache spills them during the card member rows).
    conn_.exec("PRAGMA " + db::quoteIdentifier(kIndexSchema) + ".cache_size = -65536");
    // The indexes built after the rows sort their keys in runs of the cache's size in temporary
    // files: kept in memory, the whole sort would grow with the statement.
    conn_.exec("PRAGMA temp_store = FILE");
    conn_.begin();
    return conn_;
}

void StatementWrite::registerImport(const ImportKey& key, const QDateTime& momento)
{
    registry::add(conn_, key.numeroCia, key.dataArquivo, key.nomeArquivo, momento, momento.date(), QString(),
                  finalName_, kIndexSchema);
}

void StatementWrite::registerImport(const ImportKey& key, const QDateTime& momento, const QDate& dataExpurgo,
                                    const QString& tipoArquivo)
{
    registry::add(conn_, key.numeroCia, key.dataArquivo, key.nomeArquivo, momento, dataExpurgo, tipoArquivo, finalName_,
                  kIndexSchema);
}

void StatementWrite::commit(const std::function<void()>& committed)
{
    // The new database's name in a record of its own: the run gives it right after the commit,
    // the archives and history rows after that.
    core::PendingWork naming(kPostImportRoutine);
    if (created()) {
        naming.renameByName(pendingPath_, databasePath());
        naming.record(conn_, kIndexSchema);
    }
    if (!postCommit_.isEmpty()) {
        core::PendingWork work(kPostImportRoutine);
        PostImport::fromJson(postCommit_).addSteps(work, finalName_);
        work.record(conn_, kIndexSchema);
    }
    conn_.commit();
    committed_ = true;
    reached(WriteStage::Committed);
    conn_.close();
    if (committed)
        committed();
    if (!created())
        return;
    db::Database index = core::openIndex();
    if (!naming.finish(index).isEmpty())
        throw Failure(75, QStringLiteral("Não foi possível dar o nome %1 ao banco de dados.").arg(finalName_));
    reached(WriteStage::Renamed);
}

void StatementWrite::abandon()
{
    if (conn_.isOpen()) {
        conn_.rollback();
        conn_.close();
    }
    if (created() && !committed_)
        removePending(pendingPath_);
}

void removePending(const QString& pendingPath)
{
    const QFileInfo info(pendingPath);
    const QDir dir = info.dir();
    // Its journals ("-journal", "-mj..."), and a copy of the model into it cut short (a hidden
    // temporary name made from its own).
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : names)
        if (f.startsWith(info.fileName()) || f.startsWith('.' + info.fileName() + '.'))
            QFile::remove(dir.filePath(f));
}

namespace {

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x != y || x.isEmpty())
            return false;
    }
    return fb.atEnd();
}

bool heldPrefix(const QSet<QString>& held, const QString& name)
{
    return std::any_of(held.cbegin(), held.cend(), [&name](const QString& h) { return name.startsWith(h); });
}

} // namespace

QString ReceivedFileOfArchive(const QString& receivedDir, const QString& archiveName, const QString& copy)
{
    // <NAME>_<14 digits><count>.txt: the received name upper-cased without ".TXT" comes first.
    const qsizetype cut = archiveName.lastIndexOf('_');
    if (cut <= 0 || receivedDir.isEmpty())
        return {};
    const QString prefix = archiveName.left(cut);
    for (const QString& f : paths::listFiles(receivedDir)) {
        if (f.toUpper().remove(QStringLiteral(".TXT")) != prefix)
            continue;
        const QString path = QDir(receivedDir).filePath(f);
        if (sameBytes(path, copy))
            return path;
    }
    return {};
}

void RollBackStatementJournals(const QString& importDir)
{
    // A statement whose write failed without a rollback (a full disk) is rolled back by opening it
    // for writing: the windows that only read it could not.
    if (importDir.trimmed().isEmpty())
        return;
    for (const QString& journal : paths::listFiles(importDir, {"Vemla*.DAT-journal"})) {
        const QString statement = QDir(importDir).filePath(journal.chopped(8));
        if (QFileInfo::exists(statement) && !db::isInUse(statement)) {
            try {
                // The first read rolls a hot journal back. One that is still there then is not hot
                // (a write cut short before it changed the file): the engine ignores it, and so it
                // goes.
                core::openStatement(statement).scalar("SELECT count(*) FROM sqlite_master");
                if (!db::isInUse(statement))
                    QFile::remove(QDir(importDir).filePath(journal));
            } catch (const db::Error&) {
                // A damaged statement stays as it is; its own import reports it.
            }
        }
    }
}

QStringList SweepImportFolder(const QString& importDir, const QSet<QString>& held)
{
    QStringList failed;
    if (importDir.trimmed().isEmpty() || !QFileInfo(importDir).isDir())
        return failed;
    const QDir dir(importDir);
    // A statement database, or an archive copy, under its temporary name that no record holds was
    // never committed; its journals and what a copy into it left go with it.
    failed << paths::RemoveLeftovers(importDir, [&held](const QString& name) {
        return name.startsWith('.') && !heldPrefix(held, name) &&
               (name.contains(QStringLiteral(".DAT.") + kPendingTag + '.', Qt::CaseInsensitive) ||
                !paths::TempFile::targetName(name, kArchiveTag).isEmpty());
    });
    // An earlier import's archive set aside by an LW import that never committed takes its name
    // back (a committed one is held by its record, which removes it).
    for (const QString& name : paths::listFiles(importDir, {"*.txt" + kRemovingSuffix})) {
        if (held.contains(name))
            continue;
        const QString original = name.chopped(kRemovingSuffix.size());
        if (const int error = paths::renameNoReplace(dir.filePath(name), dir.filePath(original)); error != 0)
            failed << QStringLiteral("Não foi possível devolver o arquivo %1 ao seu nome: %2")
                          .arg(original, SystemErrorText(error));
    }
    return failed;
}

QStringList ImportLeftovers(const QSet<QString>& held)
{
    return SweepImportFolder(core::config().importDirectory(), held);
}

void ConvertEarlierImportFiles(const QString& importDir)
{
    if (importDir.trimmed().isEmpty() || !QFileInfo(importDir).isDir())
        return;
    const QDir dir(importDir);
    db::Database index = core::openIndex();
    const auto count = [&](const char* sql, const QString& name) { return index.scalar(sql, {name}).toInt(); };
    // A statement under the visible pending name of earlier builds, registered: it was committed
    // and takes its name; any other was not.
    for (const QString& name : paths::listFiles(importDir, {"Vemla*.DAT" + kPendingDatabaseSuffix})) {
        const QString final = name.chopped(kPendingDatabaseSuffix.size());
        if (count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado = ?", final) > 0 &&
            !dir.exists(final))
            paths::renameDurably(dir.filePath(name), dir.filePath(final));
        removePending(dir.filePath(name)); // after the rename: the journals under the old name
    }
    // An LW archive set aside while its history row is there: the import that replaced it was
    // not committed. Without one it was: it goes.
    for (const QString& name : paths::listFiles(importDir, {"*.txt" + kRemovingSuffix})) {
        const QString original = name.chopped(kRemovingSuffix.size());
        if (count("SELECT count(*) FROM VemlaHistory WHERE NomeArquivo = ?", original) > 0 && !dir.exists(original))
            QFile::rename(dir.filePath(name), dir.filePath(original));
        else
            QFile::remove(dir.filePath(name));
    }
    // An LW archive copy (under a temporary name, or the visible pending name) whose history row
    // was committed by a build that recorded nothing takes its name once the received file with
    // the same bytes is gone; any other is a leftover.
    QVector<std::pair<QString, QString>> copies; // the copy's name, its archive's
    const QSet<QString> held = core::HeldNames(index);
    for (const QString& path : paths::TempFile::leftovers(importDir, kArchiveTag))
        if (const QString name = QFileInfo(path).fileName(); !held.contains(name) && !name.endsWith("-journal"))
            copies.push_back({name, paths::TempFile::targetName(name, kArchiveTag)});
    for (const QString& name : paths::listFiles(importDir, {"*.txt" + kPendingDatabaseSuffix}))
        copies.push_back({name, name.chopped(kPendingDatabaseSuffix.size())});
    const QString receivedDir = core::config().receivedDirectory().trimmed().isEmpty()
                                    ? QString()
                                    : paths::resolveExisting(core::config().receivedDirectory());
    for (const auto& [name, final] : copies) {
        if (count("SELECT count(*) FROM VemlaHistory WHERE NomeArquivo = ?", final) == 0) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        if (const QString received = ReceivedFileOfArchive(receivedDir, final, dir.filePath(name));
            !received.isEmpty()) {
            paths::setReadOnly(received, false);
            if (!QFile::remove(received))
                continue;
        }
        paths::renameDurably(dir.filePath(name), dir.filePath(final));
    }
}

void RecoverInterruptedImports(const QString& importDir)
{
    RollBackStatementJournals(importDir);
    FinishPendingImports([&importDir](const QSet<QString>& held) { return SweepImportFolder(importDir, held); });
}

} // namespace qor::import
