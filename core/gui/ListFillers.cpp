#include "core/gui/ListFillers.h"

#include "core/Globals.h"
#include "core/TextHelpers.h"

#include <QComboBox>
#include <QListWidget>

namespace qor
{

namespace
{

void addItem(QListWidget* list, const ListItem& item, bool keyed)
{
    auto* it = new QListWidgetItem(item.text, list);
    if (keyed)
        it->setData(Qt::UserRole, item.datum);
}

void addItem(QComboBox* list, const ListItem& item, bool keyed)
{
    list->addItem(item.text, keyed ? QVariant(item.datum) : QVariant());
}

template <typename List>
void fill(List* list, ListKind kind, const QString& key, const QString& display1, const QString& display2,
          const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    const ListResult r = ReadListItems(kind, key, display1, display2, table, databasePath, conditions,
                                       gstrArquivoSelecionado.contains("_LW"));
    if (r.skipped)
        return;
    list->clear();
    if (r.errorNumber != 0) {
        MostraErro(r.errorNumber);
        return;
    }
    for (const ListItem& item : r.items)
        addItem(list, item, r.keyed);
}

} // namespace

void PreencheLista(QListWidget* list, const QString& key, const QString& display, const QString& table,
                   const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Lista, key, display, {}, table, databasePath, conditions);
}

void PreencheLista(QComboBox* list, const QString& key, const QString& display, const QString& table,
                   const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Lista, key, display, {}, table, databasePath, conditions);
}

void PreencheListaCampos(QListWidget* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Campos, key, display1, display2, table, databasePath, conditions);
}

void PreencheListaCampos(QComboBox* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Campos, key, display1, display2, table, databasePath, conditions);
}

void PreencheListaTabela(QListWidget* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Tabela, key, display1, display2, table, databasePath, conditions);
}

void PreencheListaTabela(QComboBox* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Tabela, key, display1, display2, table, databasePath, conditions);
}

} // namespace qor
