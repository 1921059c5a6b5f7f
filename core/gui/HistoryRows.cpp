#include "core/gui/HistoryRows.h"

#include "core/TextHelpers.h"
#include "platform/ui/Ui.h"

#include <QTreeWidget>

namespace qor {

namespace {
std::function<QTreeWidget*()>& source()
{
    static std::function<QTreeWidget*()> s;
    return s;
}

const QTreeWidget* historyList()
{
    return source() ? source()() : nullptr;
}
} // namespace

void SetHistoryListSource(std::function<QTreeWidget*()> s)
{
    source() = std::move(s);
}

QString HistoricoSelecionado()
{
    return HistoricoSelecionado(historyList());
}
QString HistoricoMarcados()
{
    return HistoricoMarcados(historyList());
}
QString HistoricoLinhaSelecionada()
{
    return HistoricoLinhaSelecionada(historyList());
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
    QStringList names;
    if (!list)
        return {};
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            names << item->text(kHistoryFileColumn);
    }
    return names.join('|');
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

QString EscolhePasta(QWidget* owner)
{
    const QString folder = ui::BrowseFolder(owner, QStringLiteral("Select the folder for download:"));
    return folder.isEmpty() ? QString() : AjustaTexto(folder.trimmed());
}

} // namespace qor
