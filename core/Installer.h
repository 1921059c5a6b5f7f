#pragma once
#include <QString>
#include <QStringList>

namespace qor::core {

struct InstallOptions {
    QString appDir;        // the application folder to make or update
    QString programsDir;   // where the built programs are
    QString sourceDir;     // the repository (schema files, report templates)
    QString adminPassword; // empty: keep the shipped one, or generate and report it
};

struct InstallResult {
    QString error;                  // empty on success
    QString generatedAdminPassword; // set only when the installer made one up
    QString generatedMigrationCode; // the migration access code, set only when made now
};

// Makes or updates an installation. Working databases and the secrets file are kept.
InstallResult Install(const InstallOptions& options);

// The programs an installation carries, when they have been built.
const QStringList& installedPrograms();

} // namespace qor::core
