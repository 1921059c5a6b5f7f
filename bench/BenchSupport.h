#pragma once
// A throw-away installation for the benchmarks, made as the installer makes a real one.
#include "core/Globals.h"
#include "core/Installer.h"
#include "core/SetupFolders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include "core/Databases.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace qor::bench {

// Installs into tmp/Qor_Corp and prepares its folders; gstrAppPath() points at it. Returns the
// application folder, or an empty text after printing the failure.
inline QString makeInstallation(const QTemporaryDir& tmp)
{
    ui::testing::enable();
    core::InstallOptions o;
    o.appDir = tmp.filePath("Qor_Corp");
    o.programsDir = QCoreApplication::applicationDirPath();
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    o.adminPassword = QStringLiteral("bench-admin");
    if (const core::InstallResult r = Install(o); !r.error.isEmpty()) {
        std::fprintf(stderr, "install: %s\n", qPrintable(r.error));
        return {};
    }
    platform::setInstallation(o.appDir);
    settings::resetInstallationSecrets();
    return core::PreparaPastas() ? o.appDir : QString();
}

// The process's peak resident memory so far, in megabytes.
inline double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The configuration row of an import: the reception and import folders.
inline void configureImport(const QString& received, const QString& importDir)
{
    db::Database index = core::openIndex();
    index.exec("DELETE FROM cfg_config");
    index.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_received_directory,"
               " cfg_corporate_import_directory) VALUES ('Vidariziz', ?, ?)",
               {received, importDir});
}

} // namespace qor::bench
