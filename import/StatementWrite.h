#pragma once
// The write of one statement, which the TQ and TF writers share: the statement database (a new
// copy of the model under a pending name, or the existing one of its date) and the index database
// in one transaction over one connection, the register row in the same commit, a new database
// given its name once committed, and nothing of a new database left behind on failure.
#include "import/StatementRecords.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>

namespace qor::import {

inline const QString kErroDesconhecidoArquivo = QStringLiteral("Erro Desconhecido no Arquivo ");

struct StatementWriteOptions {
    // Moment the import run started: the register row's import moment (now when not given).
    QDateTime momento;
    // The wizard's progress bar: value and maximum of the section being written. Called when a
    // section starts and then a few times a second; pending window events run at the same pace.
    std::function<void(int value, int maximum)> progress;
    // What the import run does after the commit (archives, history rows, removal of the received
    // files), recorded in the commit itself so that the next start finishes it after a crash
    // (FinishPendingImports). Empty for none.
    QJsonObject postCommit;
};

// What a statement writer leaves for the import run.
struct StatementWriteResult {
    // Empty on success; kErroDesconhecidoArquivo after a failure its handling reported.
    QString error;
    QString databasePath; // full path of the statement database written
    ImportKey key;        // the key the statement is registered under
    // The writer's failure handling ran: the name of the file and the line (from 1; 0 for none)
    // it was writing, which the run adds to its failure text. A failure after every line was
    // written (indexes, register, commit) is the statement database's: failedInDatabase, with
    // its name as failedFile.
    bool failed = false;
    QString failedFile;
    int failedLine = 0;
    bool failedInDatabase = false;
    // What the run adds to its failure text: "<file> linha <n>", or "<database> (gravação do banco
    // de dados)".
    QString failurePlace() const;
};

// Points a statement write passes, in this order (a merge into an existing database has no
// pending file and no rename; only the TQ writer builds indexes).
enum class WriteStage { PendingCreated, RowsWritten, IndexesBuilt, Committed, Renamed };

namespace testing {
// Called at every stage a write reaches, with the write's connection while it is open, so that a
// test can stop the process there; empty for none.
void setWriteStageHook(std::function<void(WriteStage, db::Database* connection)> hook);
} // namespace testing

class StatementWrite {
public:
    // Alias of the index database on the connection.
    static const QString kIndexSchema;

    // Opens the index database for writing first (that rolls back what an import cut short left
    // in it), re-reads the configuration and finishes or removes the interrupted imports of the
    // import folder. `postCommit` is recorded as pending work in the commit, with the statement
    // database's name as "database". Throws on failure.
    explicit StatementWrite(const QJsonObject& postCommit = {});
    // Abandons a write that was not committed.
    ~StatementWrite();
    StatementWrite(const StatementWrite&) = delete;
    StatementWrite& operator=(const StatementWrite&) = delete;

    const QString& importDir() const { return importDir_; }

    // A new statement database to be named `finalName`, copied from the model under a pending
    // name. Throws Failure 58 when the name is taken, 75 when the copy cannot be made.
    void create(const QString& finalName);
    // The existing statement database `finalName` of the import folder, merged into.
    void reuse(const QString& finalName);
    bool created() const { return !pendingPath_.isEmpty(); }
    const QString& finalName() const { return finalName_; }
    QString databasePath() const; // under its final name

    // The statement database as main and the index attached as kIndexSchema, both with rollback
    // journals (a commit over two files is atomic only so), in an open transaction.
    db::Database& begin();
    db::Database& connection() { return conn_; }
    // The register row of the import, in the same transaction.
    void registerImport(const ImportKey& key, const QDateTime& momento);
    // The same with a purge date and a file-type letter (LW imports).
    void registerImport(const ImportKey& key, const QDateTime& momento, const QDate& dataExpurgo,
                        const QString& tipoArquivo);
    // Commits and closes; then gives a new database its name (Failure 75 when that fails: the
    // next import finishes the naming). Statements prepared on the connection must be gone.
    // `committed` runs between the commit and the naming.
    void commit(const std::function<void()>& committed = {});
    bool committed() const { return committed_; }
    // Rolls back and closes; a new database not committed is removed with its journals.
    // Statements prepared on the connection must be gone.
    void abandon();
    // The writer has reached `stage` (the test hook).
    void reached(WriteStage stage);

private:
    QString importDir_;
    QString finalName_;
    QString pendingPath_;
    QJsonObject postCommit_;
    db::Database conn_;
    bool committed_ = false;
};

// Removes a pending statement database, the journals beside it and what a copy into it left.
void removePending(const QString& pendingPath);

// Statement databases left behind by an import that was cut short (power loss, a killed
// process; hidden temporary names of tag kPendingTag): one whose import was registered is given
// its name; any other is deleted, with whatever else a killed run left under such a name. Then
// the work recorded by committed imports is finished (FinishPendingImports), and what no kept
// record holds is swept: an archive copy under a temporary name (tag kArchiveTag) is deleted
// unless a history row names it (an earlier version's LW import: the received file with the same
// bytes, in the configured reception folder, is deleted and the copy named); an earlier import's archive set
// aside ("<archive>" + kRemovingSuffix) is named again while its history row is there, else deleted.
// The visible pending endings of earlier versions are handled alike. The index database is
// opened first, so its own interrupted transaction is rolled back before. Every statement write
// starts with it.
void RecoverInterruptedImports(const QString& importDir);

// The received file an LW archive name was made from, in `receivedDir`, with the same bytes as
// `copy`; empty when there is none.
QString ReceivedFileOfArchive(const QString& receivedDir, const QString& archiveName, const QString& copy);

} // namespace qor::import
