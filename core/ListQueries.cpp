/*
 * Builds and runs the SELECT behind each selection list, and joins industry codes into one text.
 * ReadListItems turns away summary-group paths, lets BuildListQuery write the statement, runs it
 * read-only and turns each row into an item. Table and field names go into the SQL as plain text,
 * so they must pass allowedTable and allowedField first; condition values travel apart as bound
 * parameters. IndustryCodes works on an index its caller has opened and throws on failure, while
 * the two functions without parameters open the index themselves and turn a database failure into
 * a message.
 */
#include "core/ListQueries.h"

#include "core/Databases.h"
#include "core/TextHelpers.h"
#include "platform/db/Collation.h"
#include "platform/ui/Ui.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace qor::core {

namespace {

// The tables the fillers may read and the fields of each.
const QHash<QString, QStringList>& allowedFields()
{
    // The spelling here is the one that reaches the SQL. A new list needs its table and fields
    // added first, or the lookups below throw.
    static const QHash<QString, QStringList> fields = {
        {"CMR_CardMember",
         {"CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_RegFunc", "CMR_NumComp", "CMR_CentroDeCusto"}},
        {"CCO_CentroCusto", {"CCO_CentroDeCusto", "CCO_DescricaoCCO", "CCO_NumComp"}},
        {"EMP_Empresa", {"EMP_NumComp", "EMP_NomeComp"}},
        {"IGA_IndGasto", {"IGA_Codigo", "IGA_Nome"}},
    };
    return fields;
}

QString allowedTable(const QString& table)
{
    // Case and outer blanks are forgiven, but the listed spelling is returned: " cmr_cardmember "
    // gives CMR_CardMember. BuildListQuery relies on that when it compares names exactly.
    const QString t = table.trimmed();
    for (auto it = allowedFields().begin(); it != allowedFields().end(); ++it)
        if (it.key().compare(t, Qt::CaseInsensitive) == 0)
            return it.key();
    throw db::Error("Tabela ou consulta de entrada não encontrada: " + t, Failure::kTableNotFound);
}

QString allowedField(const QString& table, const QString& field)
{
    // The table must already be in the spelling allowedTable returns, because this lookup is
    // case-sensitive; another spelling finds no fields and ends in the throw.
    for (const QString& f : allowedFields().value(table))
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return f;
    throw db::Error("Item não encontrado nesta coleção: " + field, Failure::kItemNotFound);
}

// A whole number within 32 bits, or nothing.
std::optional<int> wholeNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    qint64 n = 0;
    // A double counts only without a fraction: 12.0 gives 12, 12.5 gives nothing. Other types are
    // read through their text, so "007" gives 7.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d))
            return std::nullopt;
        n = static_cast<qint64>(d);
        ok = std::fabs(d) < 9e18;
    } else {
        n = v.toString().trimmed().toLongLong(&ok);
    }
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

QString BuildListQuery(ListKind kind, const QString& key, const QString& display1, const QString& display2,
                       const QString& table, const ListConditions& conditions, bool lwStatement, db::Params* params)
{
    const QString t = allowedTable(table);
    // An empty key is allowed and drops the key column, which moves the display columns one place
    // left; ReadListItems follows the same rule when it picks columns.
    const QString k = key.isEmpty() ? QString() : allowedField(t, key);
    const QString d1 = allowedField(t, display1);
    QString select;
    if (kind == ListKind::Lista) {
        // With a key there is no DISTINCT, so two rows with the same display value give two items.
        select = k.isEmpty() ? "SELECT DISTINCT " + d1 : "SELECT " + k + ", " + d1;
    } else {
        const QString d2 = allowedField(t, display2);
        select = "SELECT DISTINCT " + (k.isEmpty() ? QString() : k + ", ") + d1 + ", " + d2;
    }
    QString sql = select + " FROM [" + t + "]";

    QStringList where;
    for (const ListCondition& c : conditions) {
        const QString f = allowedField(t, c.field);
        where << db::InList(f);
        // Parameters are pushed in the order the conditions are joined, so the two must stay in
        // step. The CMR_RegFunc test further down binds nothing and leaves that order alone.
        params->push_back(db::JsonList(c.values));
    }
    if (kind == ListKind::Lista && !k.isEmpty() && t == "CMR_CardMember" && d1 == "CMR_RegFunc" && lwStatement)
        where << "CMR_RegFunc <> ''";
    if (!where.isEmpty())
        sql += " WHERE " + where.join(" AND ");
    if (kind != ListKind::Tabela)
        sql += " ORDER BY " + d1 + " COLLATE " + db::kNamesCollation;
    return sql;
}

bool IsSummaryGroupPath(const QString& path)
{
    static const QRegularExpression separators(R"([\\/])");
    // Every component is tested, not just the last, and the comma belongs to the prefix:
    // "x\VemlaIndex,5" matches, "x/VemlaIndex.db" does not.
    for (const QString& part : path.split(separators))
        if (part.startsWith("VemlaIndex,", Qt::CaseInsensitive))
            return true;
    return false;
}

ListResult ReadListItems(ListKind kind, const QString& key, const QString& display1, const QString& display2,
                         const QString& table, const QString& databasePath, const ListConditions& conditions,
                         bool lwStatement)
{
    ListResult result;
    if (kind != ListKind::Tabela && IsSummaryGroupPath(databasePath)) {
        result.skipped = true;
        return result;
    }
    // Set before the database is touched, so a result with an error still tells whether the list
    // is keyed.
    result.keyed = !key.isEmpty();
    db::RecordSet rs;
    try {
        db::Params params;
        const QString sql = BuildListQuery(kind, key, display1, display2, table, conditions, lwStatement, &params);
        db::Database d = openStatement(databasePath, db::Mode::ReadOnly);
        rs = d.query(sql, params);
    } catch (const db::Error& e) {
        result.error = e;
        return result;
    }

    int previous = 0;
    for (int r = 0; r < rs.count(); ++r) {
        const auto& row = rs.row(r);
        if (kind == ListKind::Lista) {
            if (!result.keyed) {
                // Without a key, a null display value drops the row; a keyed row always gives an
                // item.
                if (row[0].isValid())
                    result.items.push_back({TextoDoValor(row[0]), 0, {}});
                continue;
            }
            ListItem item{TextoDoValor(row[1]), 0, {}};
            // Key "123456789012345" gives "678901" and datum 678901. A null key leaves 0, and that
            // 0 is also what a following unreadable key takes over.
            if (row[0].isValid()) {
                // Characters 6 to 11 of the key (for a card number, its 6th to 11th digits);
                // when they are no number the item takes the one before it.
                const auto part = wholeNumber(TextoDoValor(row[0]).mid(5, 6));
                item.datum = part ? *part : previous;
            }
            previous = item.datum;
            result.items.push_back(item);
        } else {
            const int first = result.keyed ? 1 : 0;
            ListItem item;
            if (!result.keyed || row[first].isValid())
                item.text = TextoDoValor(row[first]) + " - " + TextoDoValor(row[first + 1]);
            if (result.keyed) {
                // Key "A12" gives datum 0 and code "A12", so the code has to be used to tell such
                // items apart.
                item.datum = wholeNumber(row[0]).value_or(0);
                item.code = TextoDoValor(row[0]);
            }
            result.items.push_back(item);
        }
    }
    return result;
}

QString IndustryCodes(db::Database& index, bool limitControl)
{
    db::RecordSet rs = index.query(limitControl ? "SELECT Codigo FROM TOV_Industria WHERE ControleLimite <> 0"
                                                : "SELECT Codigo FROM TOV_Industria WHERE Excecao <> 0");
    QStringList codes;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        codes << TextoDoValor(rs.value(0));
    return codes.isEmpty() ? QStringLiteral("0") : codes.join(", ");
}

namespace {
QString industryCodes(bool limitControl)
{
    // Only db::Error is caught. The empty text marks a failure, as opposed to "0" for no marked
    // industry.
    try {
        db::Database index = openIndex(db::Mode::ReadOnly);
        return IndustryCodes(index, limitControl);
    } catch (const db::Error& e) {
        ui::MsgBox("Erro ao buscar Código da industria (Alocação de Pagamento).\r\n" +
                       FormatFailure(e, FailureLayout::NumberText),
                   ui::Critical);
        return {};
    }
}
} // namespace

QString IndustriasExcecao()
{
    return industryCodes(false);
}
QString IndustriasControleLimite()
{
    return industryCodes(true);
}

} // namespace qor::core
