#pragma once
// Readers of the history window's list of imported statements (the window reads its own list with
// them and publishes the selection into the session).
#include "core/Session.h"

#include <QString>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qor::core {

// Column of the statement database's file name ("Arquivo Importado").
inline constexpr int kHistoryFileColumn = 3;

// File name of the selected statement, or "".
QString HistoricoSelecionado(const QTreeWidget* list);
// The account-summary group of the selected row, or nothing (no row, or a statement's row).
std::optional<StatementGroup> HistoricoGrupoSelecionado(const QTreeWidget* list);
// File names of the ticked statements joined by "|", or "".
QString HistoricoMarcados(const QTreeWidget* list);
// Row number (from 1) of the selected row, as text, or "".
QString HistoricoLinhaSelecionada(const QTreeWidget* list);
// All of the list's choice at once, as the session keeps it.
HistorySelection ReadHistorySelection(const QTreeWidget* list);

// The history window marks a group row with its group when it fills the list.
void SetHistoryRowGroup(QTreeWidgetItem* item, const StatementGroup& group);

} // namespace qor::core
