/*
 * Finds the application folder in the setup file, names the working folders under it and brings
 * them to a usable state. The folder functions work out their path through paths::app at each
 * call, so the application folder has to be set first; F_Path takes the program's own folder
 * because its answer is what Main sets it from. PreparaPastas drives the rest: the helpers throw a
 * Failure, CopiaModeloRelatorio returns a text that is turned into one, and a single handler shows
 * it.
 */
#include "core/SetupFolders.h"

#include "core/Globals.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFileInfo>

namespace qor::core {

// The "False" of a failed read needs no special test in Main: as a folder it is a relative path,
// which InstallationAccepted refuses.
QString F_Path(const QString& programDir, const QString& section, const QString& key)
{
    try {
        return settings::ReadIniValue(paths::resolve(programDir, kSetupFileName), section, key);
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()));
        return QStringLiteral("False");
    }
}

const QStringList& reportFiles()
{
    // Built at the first call and kept, so the returned reference stays valid for later callers.
    static const QStringList files = {"HistoricoImportacao.rpt",
                                      "RelatorioGastos.rpt",
                                      "RelatorioGastosTotal.rpt",
                                      "ExtratoContas.rpt",
                                      "SumarioGastos.rpt",
                                      "SumarioGastos1.rpt",
                                      "SumarioGastos1_Salto.rpt",
                                      "SumarioGastos2.rpt",
                                      "SumarioGastos2_Salto.rpt",
                                      "SumarioGastos3.rpt",
                                      "SumarioGastos3_Salto.rpt",
                                      "DespesasDetalhadas.rpt",
                                      "DespesasDetalhadasCartao.rpt",
                                      "DespesasDetalhadasNome.rpt",
                                      "DespesasDetalhadas1.rpt",
                                      "DespesasDetalhadas1_Salto.rpt",
                                      "DespesasDetalhadas2.rpt",
                                      "DespesasDetalhadas2_Salto.rpt",
                                      "DespesasDetalhadas3.rpt",
                                      "DespesasDetalhadas3_Salto.rpt",
                                      "PortadoresCartao.rpt",
                                      kReportDatabase};
    return files;
}

QString bdFolder()
{
    return paths::app(QStringLiteral("BD"));
}
QString ciclosFolder()
{
    return paths::app(QStringLiteral("CICLOS"));
}
QString importadosFolder()
{
    return paths::app(QStringLiteral("IMPORTADOS"));
}
QString exportadosFolder()
{
    return paths::app(QStringLiteral("EXPORTADOS"));
}
QString envioFolder()
{
    return paths::app(QStringLiteral("Envio"));
}
QString recebimentoFolder()
{
    return paths::app(QStringLiteral("Recebimento"));
}
QString bkpFolder()
{
    return paths::app(QStringLiteral("BKP"));
}
QString relatoriosFolder()
{
    return paths::app(QStringLiteral("RELATORIOS"));
}

namespace {
// mkpath creates missing parent folders as well, so the application folder need not exist
// beforehand.
void ensureFolder(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    if (!QDir().mkpath(path))
        throw Failure(0, "Não foi possível criar a pasta " + path);
}

// A shipped database of the application folder copied into BD.
void copyShipped(const QString& name)
{
    QString src = paths::app(name);
    if (!QFileInfo::exists(src))
        throw Failure(0, "Arquivo não encontrado: " + src);
    // The read-only mark is off only during the copy. It is set again before the result is tested,
    // so a failed copy leaves the shipped file marked too.
    paths::setReadOnly(src, false);
    QString err;
    bool ok = paths::copyKeepingTime(src, paths::resolve(bdFolder(), name), false, &err);
    paths::setReadOnly(src, true);
    if (!ok)
        throw Failure(0, err);
}
} // namespace

// A missing source is an error even when RELATORIOS already holds a copy of the report.
QString CopiaModeloRelatorio(const QString& name)
{
    QString source = paths::app(name);
    QString target = paths::resolve(relatoriosFolder(), name);
    if (!QFileInfo::exists(source))
        return "Arquivo não encontrado: " + source;
    QString err;
    if (!QFileInfo::exists(target)) {
        paths::copyKeepingTime(source, target, false, &err);
        return err;
    }
    // Any difference counts, not just a newer source: with a source of 10:00 and a target of 10:05
    // the target is replaced. The copy has to carry the source's time over, or each start would
    // copy the file again.
    if (QFileInfo(source).lastModified() != QFileInfo(target).lastModified())
        paths::copyKeepingTime(source, target, true, &err);
    return err;
}

bool PreparaPastas()
{
    try {
        // Tested before the folder is made, because a new BD needs both databases at once.
        if (!QFileInfo::exists(bdFolder())) {
            ensureFolder(bdFolder());
            copyShipped(QStringLiteral("VemlaIndex.dat"));
            copyShipped(QStringLiteral("VemlaModelCorporate.dat"));
        }
        ensureFolder(ciclosFolder());
        // Covers a BD that existed but lacks one of the databases. After the branch above both are
        // found and nothing is copied; a database already in BD is never overwritten.
        for (const QString& name : {QStringLiteral("VemlaIndex.dat"), QStringLiteral("VemlaModelCorporate.dat")})
            if (!QFileInfo::exists(paths::resolve(bdFolder(), name)))
                copyShipped(name);
        for (const QString& folder : {importadosFolder(), exportadosFolder(), envioFolder(), recebimentoFolder(),
                                      bkpFolder(), relatoriosFolder()})
            ensureFolder(folder);
        // Comes after the folders, since the files go into RELATORIOS. The first error ends the
        // loop and the remaining reports are not refreshed.
        for (const QString& name : reportFiles()) {
            QString err = CopiaModeloRelatorio(name);
            if (!err.isEmpty())
                throw Failure(0, err);
        }
        return true;
    } catch (const Failure& e) {
        // Nothing is rolled back: folders and files already in place stay, and the next start
        // passes over them because each step checks what exists.
        ui::MsgBox(e.text() + "\r\r" + "Erro ao montar estrutura de diretórios." + "\r" +
                       "Entre em contato com o seu revendedor.",
                   ui::Critical, "Erro !!!");
        return false;
    }
}

} // namespace qor::core
