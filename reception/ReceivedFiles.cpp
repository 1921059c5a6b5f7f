/*
 * Prepares the reception folder around a transfer: gives received files their import names, clears
 * out empty text files and reports what arrived. ReceivedFiles works in two passes over a folder:
 * a snapshot pass notes the names present, and a later pass lists and counts those not noted, from
 * which Note builds its text.
 */
#include "reception/ReceivedFiles.h"

#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qor::reception {

namespace {

const QString kTextFiles = QStringLiteral("*.txt");

struct Rename {
    const char* received;
    const char* import;
};
const Rename kRenames[] = {{"_CC_", "_CU_"}, {"_CM_", "_ME_"}, {"_CP_", "_EM_"}, {"_TR_", "_GA_"}};

} // namespace

bool ApagaArquivo(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link that points to nothing needs its own check to be deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir())
        return false;
    return QFile::remove(path);
}

bool RenomeiaArquivosRecebidos(const QString& folder)
{
    const QDir dir(folder);
    for (const Rename& r : kRenames) {
        const QString from = kTqFilePrefix + QLatin1String(r.received);
        const QString to = kTqFilePrefix + QLatin1String(r.import);
        // Each rename takes the file out of the listing, which is what ends the loop:
        // BRS_DAVONIA_FILE_CC_1.txt becomes BRS_DAVONIA_FILE_CU_1.txt. QFile::rename does not
        // overwrite, hence the deletion first.
        while (true) {
            const QStringList found = paths::listFiles(folder, {from + '*' + kTextFiles.mid(1)});
            if (found.isEmpty())
                break;
            const QString name = found.first();
            const QString renamed = QString(name).replace(from, to, Qt::CaseInsensitive);
            if (!ApagaArquivo(dir.filePath(renamed)) || !QFile::rename(dir.filePath(name), dir.filePath(renamed)))
                return false;
        }
    }
    return true;
}

void DeleteEmptyTextFiles(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : paths::listFiles(folder, {kTextFiles})) {
        const QFileInfo info(dir.filePath(name));
        if (info.isFile() && info.size() == 0)
            QFile::remove(info.filePath());
    }
}

bool HasTextFiles(const QString& folder)
{
    return !paths::listFiles(folder, {kTextFiles}).isEmpty();
}

bool ReceivedFiles::ComparaArquivosRecebidos(const QString& folder, bool snapshot)
{
    if (snapshot) {
        // Cleared before the folder check, so a missing folder leaves no names from an earlier
        // run.
        mstrArquivosExistentes.clear();
        mstrArquivosRecebidos.clear();
        mintArquivosRecebidos = 0;
    }
    if (!QFileInfo(folder).isDir())
        return false;
    for (const QString& name : paths::listFiles(folder, {kTextFiles})) {
        if (snapshot) {
            mstrArquivosExistentes += ',' + name;
        } else if (!ArquivoNaLista(name)) {
            // The snapshot is not extended here, so a further pass needs a new snapshot first, or
            // the same files are counted again.
            ++mintArquivosRecebidos;
            mstrArquivosRecebidos += (mstrArquivosRecebidos.isEmpty() ? QString() : QStringLiteral(", ")) + name;
        }
    }
    return true;
}

bool ReceivedFiles::ArquivoNaLista(const QString& name) const
{
    if (mstrArquivosExistentes.isEmpty())
        return false;
    // The list looks like ",a.txt,b.txt"; comparing whole pieces keeps a.txt from matching aa.txt.
    const QStringList pieces = mstrArquivosExistentes.split(',');
    return pieces.contains(name, Qt::CaseSensitive);
}

QString ReceivedFiles::Note() const
{
    if (mstrArquivosRecebidos.isEmpty())
        return QStringLiteral("Nenhum Arquivo Recebido");
    return QStringLiteral("%1 Arquivos recebidos (%2)").arg(mintArquivosRecebidos).arg(mstrArquivosRecebidos);
}

} // namespace qor::reception
