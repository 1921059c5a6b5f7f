#pragma once
// The report window's three modes, read from the current file name whenever needed.
#include <QString>

namespace qor::reports {

enum class Mode {
    Statement,    // a statement database of the import folder
    LwStatement,  // an LW statement database ("LW" in the name): its reports are workbooks
    SummaryGroup, // an account-summary group of the index database ("VemlaIndex" in the name)
};

Mode ModeOf(const QString& file);

// The queries and the dispatch tell LW statements by "_LW".
bool IsLwQueryFile(const QString& file);

} // namespace qor::reports
