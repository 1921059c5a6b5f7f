#pragma once
// A throw-away installation for the benchmarks, made as the installer makes a real one.
#include "core/Globals.h"
#include "core/Installer.h"
#include "core/SetupFolders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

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

} // namespace qor::bench
