/*
 * Turns the state of a flat tree list into the values the session keeps. ReadHistorySelection
 * gathers the selected file, its group and the ticked files in one pass over the other readers. A
 * group travels in an item data role: SetHistoryRowGroup writes five values and
 * HistoricoGrupoSelecionado reads them back by position, so both must keep the same order. The
 * readers look at top-level rows, and a null list reads as nothing chosen.
 */
#include "core/gui/HistoryRows.h"

#include <QTreeWidget>

namespace qor::core {

namespace {
// A group row carries its values in this role of its first column.
constexpr int kGroupRole = Qt::UserRole + 2;
} // namespace

void SetHistoryRowGroup(QTreeWidgetItem* item, const StatementGroup& g)
{
    item->setData(0, kGroupRole, QVariantList{g.fileType, g.company, g.account, g.month, g.year});
}

std::optional<StatementGroup> HistoricoGrupoSelecionado(const QTreeWidget* list)
{
    if (!list)
        return std::nullopt;
    // With several rows selected the last one wins here, while HistoricoLinhaSelecionada stops at
    // the first.
    const QTreeWidgetItem* selected = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            selected = list->topLevelItem(i);
    if (!selected)
        return std::nullopt;
    const QVariantList v = selected->data(0, kGroupRole).toList();
    // A row that was never given a group yields an empty list and ends here.
    if (v.size() != 5)
        return std::nullopt;
    return StatementGroup{v[0].toString(), v[1].toString(), v[2].toString(), v[3].toInt(), v[4].toInt()};
}

QString HistoricoSelecionado(const QTreeWidget* list)
{
    QString name;
    if (!list)
        return name;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected())
            name = item->text(kHistoryFileColumn);
    }
    return name;
}

QString HistoricoMarcados(const QTreeWidget* list)
{
    // Two ticked rows "a" and "b" give "a|b".
    return ReadHistorySelection(list).ticked.join('|');
}

QString HistoricoLinhaSelecionada(const QTreeWidget* list)
{
    if (!list)
        return {};
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return QString::number(i + 1);
    return {};
}

HistorySelection ReadHistorySelection(const QTreeWidget* list)
{
    HistorySelection s;
    s.file = HistoricoSelecionado(list);
    s.group = HistoricoGrupoSelecionado(list);
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            s.ticked << list->topLevelItem(i)->text(kHistoryFileColumn);
    return s;
}

} // namespace qor::core
