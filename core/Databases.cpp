/*
 * Ties each database of the installation to its path and its key. Working copies resolve under the
 * BD folder and shipped ones under the application folder, with the same file names. Keys are
 * derived from the installation's secrets on each call, not kept here.
 */
#include "core/Databases.h"

#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"

namespace qor::core {

db::Key indexKey()
{
    return db::Key::fromPassword(settings::installationSecret(settings::kIndexPassword));
}
db::Key modelKey()
{
    return db::Key::fromPassword(settings::installationSecret(settings::kModelPassword));
}
db::Key transferKey()
{
    return db::Key::fromPassword(settings::installationSecret(settings::kTransferPassword));
}

QString indexDbPath()
{
    return paths::resolve(bdFolder(), QStringLiteral("VemlaIndex.DAT"));
}
QString modelDbPath()
{
    return paths::resolve(bdFolder(), QStringLiteral("VemlaModelCorporate.DAT"));
}
QString shippedIndexPath()
{
    return paths::app(QStringLiteral("VemlaIndex.DAT"));
}
QString shippedModelPath()
{
    return paths::app(QStringLiteral("VemlaModelCorporate.DAT"));
}

db::Database openIndex(db::Mode mode)
{
    return db::Database::open(indexDbPath(), indexKey(), mode);
}
db::Database openModel(db::Mode mode)
{
    return db::Database::open(modelDbPath(), modelKey(), mode);
}
db::Database openStatement(const QString& path, db::Mode mode, db::Threads threads)
{
    // The timeout is the class's own constant, passed only to reach the `threads` argument behind
    // it.
    return db::Database::open(path, modelKey(), mode, db::Database::kBusyTimeoutMs, threads);
}

} // namespace qor::core
