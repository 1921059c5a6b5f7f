#include "import/StatementWrite.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "import/ImportRegister.h"
#include "import/PostImport.h"
#include "import/StatementDatabase.h"
#include "platform/failure/Failure.h"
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
    if (!paths::renameDurably(pendingPath_, databasePath()).isEmpty())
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

// A file under a pending name and the name it is to take.
struct Pending {
    QString name;
    QString final;
};

// Pending files of `tag` (hidden temporary names), and those of earlier versions: `pattern` plus
// the visible pending ending.
QVector<Pending> pendingFiles(const QString& importDir, const QString& tag, const QString& pattern)
{
    QVector<Pending> out;
    for (const QString& path : paths::TempFile::leftovers(importDir, tag)) {
        const QString name = QFileInfo(path).fileName();
        if (!name.endsWith(QLatin1String("-journal")))
            out.push_back({name, paths::TempFile::targetName(name, tag)});
    }
    for (const QString& name : paths::listFiles(importDir, {pattern + kPendingDatabaseSuffix}))
        out.push_back({name, name.chopped(kPendingDatabaseSuffix.size())});
    return out;
}

// Archive copies under temporary names and earlier imports' archives set aside, that no kept
// record holds: those of an import cut short before its commit (removed, and named again) or of
// an earlier version, which recorded nothing (finished when their history row was committed).
void recoverArchives(const QString& importDir, const QSet<QString>& held)
{
    if (importDir.trimmed().isEmpty())
        return;
    QVector<Pending> pending = pendingFiles(importDir, kArchiveTag, "*.txt");
    pending.removeIf([&held](const Pending& p) { return held.contains(p.name); });
    QStringList aside = paths::listFiles(importDir, {"*.txt" + kRemovingSuffix});
    aside.removeIf([&held](const QString& name) { return held.contains(name); });
    if (pending.isEmpty() && aside.isEmpty())
        return;
    db::Database index = core::openIndex();
    const QDir dir(importDir);
    const auto named = [&](const QString& archive) {
        return index.scalar("SELECT count(*) FROM VemlaHistory WHERE NomeArquivo = ?", {archive}).toInt() > 0;
    };
    // An earlier import's archive set aside: its history row still there means the replacing
    // import was not committed.
    for (const QString& name : aside) {
        const QString original = name.chopped(kRemovingSuffix.size());
        if (named(original) && !dir.exists(original))
            QFile::rename(dir.filePath(name), dir.filePath(original));
        else
            QFile::remove(dir.filePath(name));
    }
    // A copy whose history row was committed takes its name once the received file with the same
    // bytes is gone; any other is removed (a copy of a committed TQ or TF import cut short is made
    // again from its record).
    for (const auto& [name, final] : pending) {
        if (!named(final)) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        const QString received = core::config().receivedDirectory().trimmed().isEmpty()
                                     ? QString()
                                     : ReceivedFileOfArchive(paths::resolveExisting(core::config().receivedDirectory()),
                                                             final, dir.filePath(name));
        if (!received.isEmpty()) {
            paths::setReadOnly(received, false);
            if (!QFile::remove(received))
                continue; // the copy keeps marking the import unfinished
        }
        paths::renameDurably(dir.filePath(name), dir.filePath(final));
    }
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

void RecoverInterruptedImports(const QString& importDir)
{
    // A statement whose write failed without a rollback (a full disk) is rolled back by opening it
    // for writing: the windows that only read it could not.
    if (!importDir.trimmed().isEmpty())
        for (const QString& journal : paths::listFiles(importDir, {"Vemla*.DAT-journal"})) {
            const QString statement = QDir(importDir).filePath(journal.chopped(8));
            if (QFileInfo::exists(statement) && !db::isInUse(statement)) {
                try {
                    // The first read rolls a hot journal back. One that is still there then is
                    // not hot (a write cut short before it changed the file): the engine ignores
                    // it, and so it goes.
                    core::openStatement(statement).scalar("SELECT count(*) FROM sqlite_master");
                    if (!db::isInUse(statement))
                        QFile::remove(QDir(importDir).filePath(journal));
                } catch (const db::Error&) {
                    // A damaged statement stays as it is; its own import reports it.
                }
            }
        }
    if (importDir.trimmed().isEmpty() || !QFileInfo(importDir).isDir())
        return;
    const QDir dir(importDir);
    const QVector<Pending> pending = pendingFiles(importDir, kPendingTag, "Vemla*.DAT");
    // Opening the index rolls its interrupted transaction back while the statement's journals,
    // which that rollback consults, are still there.
    db::Database index = core::openIndex();
    QStringList kept; // committed, but the name could not be given: the next start tries again
    for (const auto& [name, final] : pending) {
        const bool registered =
            index.scalar("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado = ?", {final}).toInt() >
            0;
        // A registered one was committed: it keeps its data whatever happens to its name.
        if (registered && !dir.exists(final) &&
            !paths::renameDurably(dir.filePath(name), dir.filePath(final)).isEmpty())
            kept << name;
        else
            removePending(dir.filePath(name)); // after the rename: the journals under the old name
    }
    // What a killed copy into a pending name left after that name went.
    const QString marker = QStringLiteral(".DAT") + kPendingDatabaseSuffix;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith('.') && name.contains(marker, Qt::CaseInsensitive) &&
            std::none_of(kept.cbegin(), kept.cend(), [&name](const QString& k) { return name.startsWith(k); }))
            QFile::remove(dir.filePath(name));
    index.close();
    FinishPendingImports([&importDir](const QSet<QString>& held) {
        recoverArchives(importDir, held);
        return QStringList();
    });
}

} // namespace qor::import
