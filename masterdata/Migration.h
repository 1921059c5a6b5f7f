#pragma once
// The one-time migration of an older installation of this system: its index database (keyed with
// this installation's index key, or a plain unkeyed file) replaces the rows of up to eleven tables
// of the current index database, then its statement databases and card files are copied into the
// import folder. The old database is opened read-only; its files are copied unopened.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace qor::masterdata {

inline const QString kMigrationTitle = QStringLiteral("Importação Dados Antigos");
inline const QString kMigrationAlreadyDone =
    QStringLiteral("A importação dos dados antigos já foi feita ou sua base de dados já foi utilizada.");
inline const QString kMigrationBadCode = QStringLiteral("Senha inválida.");
inline const QString kMigrationNoIndex =
    QStringLiteral("Por favor informe o arquivo (VemlaIndex.dat) onde estão os dados antigos.");
inline const QString kMigrationNoFolder =
    QStringLiteral("Por favor informe o diretório dos arquivos importados (antigos).");
inline const QString kMigrationFailed = QStringLiteral("Erro na importação dos dados antigos");

// The tables taken over, in order; the last six only from a keyed old database.
const QStringList& MigratedTables(bool keyedOld);

struct MigrationInput {
    QString accessCode; // as typed
    QString oldIndex;   // the old installation's VemlaIndex.DAT
    QString oldFolder;  // the old installation's folder of imported files
};

struct MigrationResult {
    enum Kind {
        Migrated, // nothing to show
        Refused,  // a check said no (the migration never started) or a required value was missing
        Failed,   // a failure; every table as it was unless only the file copies failed
    };
    Kind kind = Migrated;
    // The message box to show.
    QString text;
    QString title;
    int style = 0;
    bool ok() const { return kind == Migrated; }
};

// Runs the checks, then the migration, with the progress window. All table copies are one
// transaction, and the files are copied under temporary names before its commit, which records
// their renames: any failure before the commit leaves the current index database and the import
// folder as they were; after it, the copies take their names (the next start finishes that after
// a crash).
MigrationResult MigrateOldInstallation(const MigrationInput& input);

// The routine of the migration's pending-work records: the copies' renames.
inline const QString kMigrationRoutine = QStringLiteral("migration");

// The sweep of the recovery: the copies of a migration cut short before its commit, but those
// `held` by a kept record. Returns a line per copy that could not be removed.
QStringList MigrationLeftovers(const QSet<QString>& held);

// Points of a run: every copy made under its temporary name (not committed); the commit done
// (the copies not yet named).
enum class MigrationStage { CopiedAside, Committed };

namespace testing {
// Called at each stage a run reaches (a test stops the process there); empty for none.
void setMigrationStageHook(std::function<void(MigrationStage)> hook);
} // namespace testing

} // namespace qor::masterdata
