#pragma once
// The one-time migration of an older installation of this system: its index database (keyed with
// this installation's index key, or a plain unkeyed file) replaces the rows of up to eleven tables
// of the current index database, then its statement databases and card files are copied into the
// import folder. The old database is opened read-only; its files are copied unopened.
#include <QString>
#include <QStringList>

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
// transaction: any failure before its commit leaves the current index database as it was.
// Files are copied after the commit, each under a temporary name renamed over its target.
MigrationResult MigrateOldInstallation(const MigrationInput& input);

} // namespace qor::masterdata
