#include "export/ExportFailure.h"

#include "platform/db/Database.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace qor::exporting {

Failure AsFailure(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        return *f;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return Failure(7, QStringLiteral("Memória insuficiente."));
    return Failure(kPathFileAccess, QString::fromUtf8(e.what()));
}

Failure MissingNameFailure(const QString& text)
{
    return db::Error::engine(SQLITE_ERROR, text);
}

QString NumberAndDescription(const Failure& f, const QString& separator)
{
    if (f.engineCode() != 0)
        return FormatFailure(f, FailureLayout::NumberDashText);
    return QString::number(f.number()) + separator + f.text();
}

Failure FileFailure(int error, const QString& path)
{
    switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return Failure(kDiskFull, QStringLiteral("Disco cheio"));
    case ENOENT:
    case ENOTDIR:
        return Failure(kPathNotFound, QStringLiteral("Caminho não encontrado: ") + path);
    case EACCES:
    case EPERM:
        return Failure(kPermissionDenied, QStringLiteral("Permissão negada: ") + path);
    default:
        return Failure(kPathFileAccess, QStringLiteral("Erro de acesso ao caminho/arquivo: ") + path + " (" +
                                            QString::fromLocal8Bit(std::strerror(error)) + ')');
    }
}

} // namespace qor::exporting
