/*
 * Turns exceptions and missing names into the failures the export reports: a Failure passes
 * through as a copy, exhausted memory becomes 7, other exceptions take kPathFileAccess.
 */
#include "export/ExportFailure.h"

#include "platform/db/Database.h"

#include <sqlite3.h>

namespace qor::exporting {

Failure AsFailure(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        return *f;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return Failure(7, QStringLiteral("Memória insuficiente."));
    return Failure(Failure::kPathFileAccess, QString::fromUtf8(e.what()));
}

Failure MissingNameFailure(const QString& text)
{
    return db::Error::engine(SQLITE_ERROR, text);
}

} // namespace qor::exporting
