/*
 * Fills a list box or combo box with the rows that ReadListItems returns. The three public
 * functions differ in the ListKind they pass on and in the number of display fields; the shared
 * fill does the work. It queries first and clears afterwards, so a skipped query leaves the old
 * items standing.
 */
#include "core/gui/ListFillers.h"

#include "core/Globals.h"
#include "core/TextHelpers.h"

#include <QComboBox>
#include <QListWidget>

namespace qor::core {

namespace {

void fill(QWidget* list, ListKind kind, const QString& key, const QString& display1, const QString& display2,
          const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    auto* listBox = qobject_cast<QListWidget*>(list);
    auto* comboBox = qobject_cast<QComboBox*>(list);
    // Any other widget, or null, is passed over before the database is asked.
    if (!listBox && !comboBox)
        return;
    const ListResult r = ReadListItems(kind, key, display1, display2, table, databasePath, conditions,
                                       gstrArquivoSelecionado().contains("_LW"));
    if (r.skipped)
        return;
    listBox ? listBox->clear() : comboBox->clear();
    // The list is already empty at this point, so the message does not stand over items of an
    // earlier query.
    if (r.error) {
        MostraErro(*r.error);
        return;
    }
    for (const ListItem& item : r.items) {
        // Without a key the datum is an invalid QVariant, which reads back as 0 through toInt().
        const QVariant datum = r.keyed ? QVariant(item.datum) : QVariant();
        // The parent argument appends the item and makes the box its owner.
        if (listBox)
            (new QListWidgetItem(item.text, listBox))->setData(Qt::UserRole, datum);
        else
            comboBox->addItem(item.text, datum);
    }
}

} // namespace

void PreencheLista(QWidget* list, const QString& key, const QString& display, const QString& table,
                   const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Lista, key, display, {}, table, databasePath, conditions);
}

void PreencheListaCampos(QWidget* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Campos, key, display1, display2, table, databasePath, conditions);
}

void PreencheListaTabela(QWidget* list, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions)
{
    fill(list, ListKind::Tabela, key, display1, display2, table, databasePath, conditions);
}

} // namespace qor::core
