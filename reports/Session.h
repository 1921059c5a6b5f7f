#pragma once
// What the report window works on: the history selection, read here and nowhere else in the
// reports code, and where its files lie.
#include "core/Session.h"

#include <QString>
#include <optional>

namespace qor::reports {

struct Selection {
    QString file;    // statement database file name, or the "VemlaIndex,..." name of an account-summary group
    bool lw = false; // the opener saw "LW" in the name
    std::optional<core::StatementGroup> group; // an account-summary group's values
};

// The current history selection.
Selection CurrentSelection();

// The statement database of a file name: import folder, "/" and the name (letter case blind).
QString StatementPath(const QString& file);
// A file of the working report folder "\RELATORIOS" (the report database, the templates).
QString ReportFolderFile(const QString& name);
QString ReportDatabasePath();

} // namespace qor::reports
