// Makes or updates an installation of the system:
//   qor_install <application folder> [--programs DIR] [--source DIR]
// The administrator's password comes from QOR_ADMIN_PASSWORD; without it the installer keeps the
// one already installed or makes one up and prints it once; so it does with the access code of
// the migration of an older installation.
#include "core/Installer.h"
#include "platform/process/Hardening.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    qor::platform::hardenProcess();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    qor::core::InstallOptions o;
    o.programsDir = QCoreApplication::applicationDirPath();
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--programs" && i + 1 < args.size())
            o.programsDir = args[++i];
        else if (args[i] == "--source" && i + 1 < args.size())
            o.sourceDir = args[++i];
        else if (o.appDir.isEmpty())
            o.appDir = args[i];
    }
    if (o.appDir.isEmpty()) {
        std::fprintf(stderr, "uso: qor_install <pasta da aplicação> [--programs DIR] [--source DIR]\n");
        return 2;
    }
    o.adminPassword = qEnvironmentVariable("QOR_ADMIN_PASSWORD");
    qor::core::InstallResult r = qor::core::Install(o);
    if (!r.error.isEmpty()) {
        std::fprintf(stderr, "Falha na instalação: %s\n", qPrintable(r.error));
        return 1;
    }
    if (!r.generatedAdminPassword.isEmpty())
        std::printf("Senha gerada para o administrador (usuário 111): %s\n"
                    "Anote-a agora: ela não será mostrada de novo.\n",
                    qPrintable(r.generatedAdminPassword));
    if (!r.generatedMigrationCode.isEmpty())
        std::printf("Senha de acesso à importação dos dados antigos: %s\n"
                    "Anote-a agora: ela não será mostrada de novo.\n",
                    qPrintable(r.generatedMigrationCode));
    std::printf("Instalação pronta em %s\n", qPrintable(QDir(o.appDir).absolutePath()));
    return 0;
}
