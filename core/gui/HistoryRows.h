#pragma once
// Readers of the history window's list of imported statements.
#include "core/Session.h"

#include <QString>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qor::core {

// The history window registers how to reach its list `lsvHistory` (loading the window without
// showing it when needed). Without a source the readers see an empty list.
void SetHistoryListSource(std::function<QTreeWidget*()> source);

// Column of the statement database's file name ("Arquivo Importado").
inline constexpr int kHistoryFileColumn = 3;

// File name of the selected statement, or "".
QString HistoricoSelecionado();
// File names of the ticked statements joined by "|", or "".
QString HistoricoMarcados();
// Row number (from 1) of the selected row, as text, or "".
QString HistoricoLinhaSelecionada();

// The account-summary group of the selected row, or nothing (no row, or a statement's row).
std::optional<StatementGroup> HistoricoGrupoSelecionado();
// The history window marks a group row with its group when it fills the list.
void SetHistoryRowGroup(QTreeWidgetItem* item, const StatementGroup& group);

// The same, over a given list.
QString HistoricoSelecionado(const QTreeWidget* list);
std::optional<StatementGroup> HistoricoGrupoSelecionado(const QTreeWidget* list);
QString HistoricoMarcados(const QTreeWidget* list);
QString HistoricoLinhaSelecionada(const QTreeWidget* list);

} // namespace qor::core
