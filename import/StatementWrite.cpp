#include "import/StatementWrite.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/ImportRegister.h"
#include "import/StatementDatabase.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qor {

const QString StatementWrite::kIndexSchema = QStringLiteral("idx");

namespace {
std::function<void(WriteStage, db::Database*)>& stageHook()
{
    static std::function<void(WriteStage, db::Database*)> hook;
    return hook;
}
} // namespace

namespace testing {
void setWriteStageHook(std::function<void(WriteStage, db::Database*)> hook)
{
    stageHook() = std::move(hook);
}
} // namespace testing

void StatementWrite::reached(WriteStage stage)
{
    if (stageHook())
        stageHook()(stage, conn_.isOpen() ? &conn_ : nullptr);
}

QString StatementWriteResult::failurePlace() const
{
    if (failedInDatabase)
        return failedFile + QStringLiteral(" (gravação do banco de dados)");
    return failedFile + QStringLiteral(" linha ") + QString::number(failedLine);
}

StatementWrite::StatementWrite()
{
    openIndex().close();
    LeConfiguracao();
    importDir_ = gstrImportDirectory;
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
    QString path;
    const QString error = createStatementDatabase(importDir_, finalName + kPendingDatabaseSuffix, &path);
    if (!error.isEmpty())
        throw Failure(75, error);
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
    conn_ = openStatement(created() ? pendingPath_ : databasePath());
    conn_.attach(indexDbPath(), kIndexSchema, indexKey());
    conn_.exec("PRAGMA main.journal_mode = DELETE");
    // A large statement's pages stay in memory until the commit rather than being spilled and read
    // back (and decrypted again) when its indexes are built: 64 MiB at most.
    conn_.exec("PRAGMA main.cache_size = -65536");
    conn_.exec("PRAGMA " + db::quoteIdentifier(kIndexSchema) + ".journal_mode = DELETE");
    conn_.begin();
    return conn_;
}

void StatementWrite::registerImport(const ImportKey& key, const QDateTime& momento)
{
    registry::add(conn_, key.numeroCia, key.dataArquivo, key.nomeArquivo, momento, momento.date(), QString(),
                  finalName_, kIndexSchema);
}

void StatementWrite::commit()
{
    conn_.commit();
    committed_ = true;
    reached(WriteStage::Committed);
    conn_.close();
    if (!created())
        return;
    if (!QFile::rename(pendingPath_, databasePath()))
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
    for (const QString& f : paths::listFiles(dir.path(), {info.fileName() + "*"}))
        QFile::remove(dir.filePath(f));
}

void RecoverInterruptedImports(const QString& importDir)
{
    const QStringList pending = paths::listFiles(importDir, {"Vemla*.DAT" + kPendingDatabaseSuffix});
    if (pending.isEmpty())
        return;
    // Opening the index rolls its interrupted transaction back while the statement's journals,
    // which that rollback consults, are still there.
    db::Database index = openIndex();
    const QDir dir(importDir);
    for (const QString& name : pending) {
        const QString final = name.chopped(kPendingDatabaseSuffix.size());
        const bool registered =
            index.scalar("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado = ?", {final}).toInt() >
            0;
        // A registered one was committed: it keeps its data whatever happens to its name.
        if (!registered || (!dir.exists(final) && QFile::rename(dir.filePath(name), dir.filePath(final))))
            removePending(dir.filePath(name));
    }
}

} // namespace qor
