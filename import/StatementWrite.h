#pragma once
// The write of one statement, which the TQ and TF writers share: the statement database (a new
// copy of the model under a pending name, or the existing one of its date) and the index database
// in one transaction over one connection, the register row in the same commit, a new database
// given its name once committed, and nothing of a new database left behind on failure.
#include "import/StatementRecords.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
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

// A statement whose write failed without a rollback (a full disk, a kill) rolled back, before
// anything else opens it.
void RollBackStatementJournals(const QString& importDir);

// The sweep of what imports cut short before their commit left in `importDir` that no kept record
// holds: statement databases and archive copies under their temporary names (removed, with their
// journals), and earlier archives an LW import set aside (named again). Returns a line per failure.
QStringList SweepImportFolder(const QString& importDir, const QSet<QString>& held);
// The same in the configured import folder, for the start-up's recovery.
QStringList ImportLeftovers(const QSet<QString>& held);

// The import's own recovery before it writes: the statements' journals rolled back, the records of
// committed imports finished (FinishPendingImports) and the leftovers swept.
void RecoverInterruptedImports(const QString& importDir);

// What builds that recorded nothing after their commit left in the import folder, made whole once
// at start: a statement under their visible pending name named when registered (else removed), an
// LW archive they set aside named again while its history row is there (else removed), an LW
// archive copy named once its history row is there and its received file (same bytes) is gone.
void ConvertEarlierImportFiles(const QString& importDir);

// The received file an LW archive name was made from, in `receivedDir`, with the same bytes as
// `copy`; empty when there is none.
QString ReceivedFileOfArchive(const QString& receivedDir, const QString& archiveName, const QString& copy);

} // namespace qor::import
