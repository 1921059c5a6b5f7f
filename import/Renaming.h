#pragma once
// Company and card-holder renamings (CMP_Company, CDM_CardMember of the index database) applied
// to one statement database.
#include <QString>
#include <functional>

namespace qor::import {

// Applies the renamings recorded for statement `name` (a file name in the import folder, with
// ".DAT") and makes it the current statement. With an empty name the statement comes from
// `selectedStatement` (the history window's selection); when that is blank it tells the user and
// does nothing. Reports its own failures and never passes them on; the updates of one call are
// one transaction of the statement database.
void AtualizaCadastros(const QString& name, const std::function<QString()>& selectedStatement = {});

} // namespace qor::import
