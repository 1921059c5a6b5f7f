/*
 * Creates a statement database by backing up the model database to a new path.
 * createStatementDatabase checks the folder and the name, then leaves the copying to
 * copyModelInto, which has no existence check of its own.
 */
#include "import/StatementDatabase.h"

#include "core/Databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qor::import {

QString createStatementDatabase(const QString& importDir, const QString& fileName, QString* path)
{
    if (importDir.trimmed().isEmpty() || !QFileInfo(importDir).isDir())
        return QStringLiteral("A pasta de importação não existe: ") + importDir;
    const QString target = QDir(importDir).filePath(fileName);
    if (QFileInfo::exists(target))
        return QStringLiteral("O banco de dados %1 já existe na pasta de importação.").arg(fileName);
    if (const QString e = copyModelInto(target, fileName); !e.isEmpty())
        return e;
    // Set only on success; after an error the caller's string is untouched.
    if (path)
        *path = target;
    return {};
}

QString copyModelInto(const QString& path, const QString& name)
{
    try {
        db::Database model = core::openModel(db::Mode::ReadOnly);
        model.backupTo(path, core::modelKey());
    } catch (const db::Error& e) {
        // A failed backup may leave a partial file, which would make the next attempt stop at the
        // "já existe" check.
        QFile::remove(path);
        return QStringLiteral("Não foi possível criar o banco de dados %1: %2").arg(name, e.text());
    }
    return {};
}

} // namespace qor::import
