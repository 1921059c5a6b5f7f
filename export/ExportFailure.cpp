#include "export/ExportFailure.h"

#include "core/TextHelpers.h"
#include "platform/db/Database.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace qor::exporting {

Failure::Failure(int number, const QString& description, bool engine)
    : std::runtime_error(description.toStdString()), number_(number), description_(description), engine_(engine)
{
}

Failure AsFailure(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        return *f;
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) {
        const int primary = d->code() & 0xff;
        if (primary == SQLITE_NOTADB)
            return Failure(kBadPassword, QStringLiteral("Senha inválida."));
        if (primary == SQLITE_CANTOPEN && d->text().startsWith(QStringLiteral("Arquivo não encontrado")))
            return Failure(kFileNotFound, QStringLiteral("Não foi possível encontrar o arquivo."));
        return Failure(d->code(), DescricaoErro(primary), true);
    }
    if (dynamic_cast<const ConversionError*>(&e))
        return Failure(kTypeMismatch, QStringLiteral("Tipos incompatíveis"));
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return Failure(7, QStringLiteral("Memória insuficiente"));
    return Failure(kPathFileAccess, QString::fromUtf8(e.what()));
}

QString NumberAndDescription(const Failure& f, const QString& separator)
{
    if (f.engine())
        return f.description() + QStringLiteral(" (SQLite ") + QString::number(f.number()) + ')';
    return QString::number(f.number()) + separator + f.description();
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
