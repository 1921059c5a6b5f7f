/*
 * Compares a working database with its shipped copy and adds the tables, columns and indexes it
 * lacks, then copies the field properties and fills empty reference tables. UpgradeSchema drives
 * these steps in one transaction, in an order where each relies on the one before.
 * UpgradeStatements does only the row filling, file by file. The start-up entry points turn a
 * returned error text into a message. FillFieldProperties stands apart: it derives the properties
 * from a database's own columns, without a shipped copy.
 */
#include "core/SchemaUpgrade.h"

#include "core/PendingWork.h"

#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QRegularExpression>

namespace qor::core {

namespace {

const QString kProps = QString::fromLatin1(db::kFieldPropsTable);

// Both key columns ignore case, so a row for "Name" and one for "NAME" are the same row. The ON
// CONFLICT clauses below depend on this primary key.
void ensurePropsTable(db::Database& d)
{
    d.exec("CREATE TABLE IF NOT EXISTS " + kProps +
           " (table_name TEXT NOT NULL COLLATE NOCASE, field_name TEXT NOT NULL COLLATE NOCASE,"
           " allow_zero_length INTEGER NOT NULL DEFAULT 1, default_value TEXT, ordinal_position INTEGER,"
           " required INTEGER NOT NULL DEFAULT 0, validation_rule TEXT, validation_text TEXT,"
           " PRIMARY KEY (table_name, field_name))");
}

// Keeps the property table out of the loops over tables, so it gets no property rows about itself.
bool isOwnTable(const QString& name)
{
    return name.compare(kProps, Qt::CaseInsensitive) != 0;
}

// Returns the name as the list spells it, or an empty text when there is none. SQLite ignores case
// in names, so an exact comparison would try to add a table or column that is already there.
QString findNoCase(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// A validation rule the engine cannot evaluate on this field is skipped.
bool ruleAccepted(db::Database& d, const QString& table, const QString& rule)
{
    // An empty rule counts as accepted, so copyProperties writes it and clears a rule that the
    // shipped copy no longer has.
    if (rule.isEmpty())
        return true;
    try {
        // The rule is only compiled against the table, not run over its rows. A syntax error or an
        // unknown column already shows at this point as db::Error.
        d.prepare("SELECT 1 FROM " + db::quoteIdentifier(table) + " WHERE (" + rule + ") LIMIT 0");
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

// The shipped and the working spelling of the names are passed separately: the first pair finds
// the shipped row, the second keys the row written.
void copyProperties(db::Database& work, db::Database& shipped, const QString& shippedTable, const QString& table,
                    const QString& shippedField, const QString& field)
{
    db::RecordSet p = shipped.query("SELECT * FROM " + kProps + " WHERE table_name = ? AND field_name = ?",
                                    {shippedTable, shippedField});
    // Without a shipped row, whatever the working database holds for this field stays.
    if (p.count() == 0)
        return;
    p.moveFirst();
    // The validation rule is left out of this statement. If it is refused below, an existing row
    // keeps its earlier rule and a new row has none.
    work.exec("INSERT INTO " + kProps +
                  " (table_name, field_name, allow_zero_length, default_value, ordinal_position, required,"
                  " validation_text) VALUES (?, ?, ?, ?, ?, ?, ?)"
                  " ON CONFLICT(table_name, field_name) DO UPDATE SET allow_zero_length = excluded.allow_zero_length,"
                  " default_value = excluded.default_value, ordinal_position = excluded.ordinal_position,"
                  " required = excluded.required, validation_text = excluded.validation_text",
              {table, field, p.value("allow_zero_length"), p.value("default_value"), p.value("ordinal_position"),
               p.value("required"), p.value("validation_text")});
    // A rule the engine refuses for this field is skipped; the other properties stand.
    QString rule = p.text("validation_rule");
    if (ruleAccepted(work, table, rule))
        work.exec("UPDATE " + kProps + " SET validation_rule = ? WHERE table_name = ? AND field_name = ?",
                  {p.value("validation_rule"), table, field});
}

// A column added to an existing table may only default to a literal; an expression (a date of
// now, say) stays in the field's properties and the column is added without it.
bool literalDefault(const QString& text)
{
    // Anchored at both ends, so the whole text must be one literal: -1.5, 'a''b', X'0F' and NULL
    // match, while CURRENT_TIMESTAMP, datetime('now') and 1+2 do not.
    static const QRegularExpression literal(
        R"(^([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?|'([^']|'')*'|[xX]'[0-9a-fA-F]*'|NULL|TRUE|FALSE)$)",
        QRegularExpression::CaseInsensitiveOption);
    return literal.match(text.trimmed()).hasMatch();
}

// Builds the text after ADD COLUMN from name, type and literal default. NOT NULL is not carried
// over: SQLite refuses such a column unless it has a default other than NULL. The requirement can
// then reach the working database only as the required flag of the field's properties.
QString columnDefinition(const db::FieldInfo& f)
{
    QString def = db::quoteIdentifier(f.name);
    if (!f.type.isEmpty())
        def += ' ' + f.type;
    if (f.defaultValue.isValid() && literalDefault(f.defaultValue.toString()))
        def += " DEFAULT " + f.defaultValue.toString(); // taken verbatim from the shipped definition
    return def;
}

// The shipped indexes of a table that the working database lacks (by name). One that the rows
// already there refuse (a unique index over duplicates) is left out; the others still come.
void addMissingIndexes(db::Database& work, const db::Database& shipped, const QString& table)
{
    // Index names are unique across a whole SQLite database, so the names are read for all tables.
    // An index of the same name is kept as it is, even if its definition differs.
    db::RecordSet have = work.query("SELECT name FROM sqlite_master WHERE type = 'index'");
    QStringList names;
    for (have.moveFirst(); !have.eof(); have.moveNext())
        names << have.text("name");
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no SQL text and cannot be
    // created by a statement. The comparison of tbl_name is case-sensitive, so the table must be
    // given in its shipped spelling.
    db::RecordSet idx = shipped.query(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL", {table});
    for (idx.moveFirst(); !idx.eof(); idx.moveNext()) {
        if (!findNoCase(names, idx.text("name")).isEmpty())
            continue;
        try {
            work.execScript(idx.text("sql") + ";");
        } catch (const db::Error&) {
        }
    }
}

} // namespace

// Goes through the columns that exist now; property rows of columns that are gone are not removed.
// It opens no transaction, so a caller that needs all or nothing must hold one.
void FillFieldProperties(db::Database& d)
{
    ensurePropsTable(d);
    for (const QString& t : d.tables()) {
        if (!isOwnTable(t))
            continue;
        for (const auto& f : d.fields(t)) {
            QVariant dflt = f.defaultValue;
            // A row that is new here takes allow_zero_length 1 from the table's default and has no
            // validation rule.
            d.exec("INSERT INTO " + kProps +
                       " (table_name, field_name, default_value, ordinal_position, required) VALUES (?, ?, ?, ?, ?)"
                       " ON CONFLICT(table_name, field_name) DO UPDATE SET default_value = excluded.default_value,"
                       " ordinal_position = excluded.ordinal_position, required = excluded.required",
                   {t, f.name, dflt, f.position, f.notNull ? 1 : 0});
        }
    }
}

namespace {

// Tables shipped with rows that no operation writes: an empty one gets the shipped rows.
const QStringList kShippedRows = {QStringLiteral("IGA_IndGasto")};

// The shipped tables with rows that `work` holds empty.
QStringList emptyShippedTables(db::Database& work, db::Database& shipped)
{
    // The table must exist on both sides before its rows are counted, so a database without it is
    // passed over instead of failing.
    QStringList empty;
    for (const QString& table : kShippedRows)
        if (work.hasTable(table) && shipped.hasTable(table) &&
            work.scalar("SELECT count(*) FROM " + db::quoteIdentifier(table)).toLongLong() == 0)
            empty << table;
    return empty;
}

// Needs a transaction held by the caller: a table left half filled would no longer be empty, and
// the next start would pass it over.
void fillShippedRows(db::Database& work, db::Database& shipped)
{
    for (const QString& table : emptyShippedTables(work, shipped)) {
        const QString t = db::quoteIdentifier(table);
        const db::RecordSet rows = shipped.query("SELECT * FROM " + t);
        QStringList columns, marks;
        // Columns are matched by name, so their order may differ between the two databases. A
        // shipped column that the working table lacks makes the INSERT fail.
        for (const QString& f : rows.fields()) {
            columns << db::quoteIdentifier(f);
            marks << QStringLiteral("?");
        }
        db::Statement insert =
            work.prepare("INSERT INTO " + t + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")");
        for (int r = 0; r < rows.count(); ++r)
            insert.execute(rows.row(r));
    }
}

} // namespace

QString UpgradeSchema(const QString& shippedPath, const QString& workingPath, const db::Key& key)
{
    try {
        db::Database work = db::Database::open(workingPath, key, db::Mode::ReadWrite);
        db::Database shipped = db::Database::open(shippedPath, key, db::Mode::ReadOnly);
        // All or nothing: an upgrade that stops half-way would leave a structure no release has.
        db::Transaction tx(work);
        ensurePropsTable(work);
        // The shipped copy is open read-only, so its property table cannot be created when absent;
        // the copying of properties is then left out.
        const bool shippedHasProps = shipped.hasTable(kProps);
        QStringList workTables = work.tables();
        for (const QString& st : shipped.tables()) {
            if (!isOwnTable(st))
                continue;
            // From here on st is the shipped spelling, used to query the shipped copy, and wt the
            // working one, used for statements on the working database.
            QString wt = findNoCase(workTables, st);
            if (wt.isEmpty()) {
                // A new table: created complete, with its indexes, and no rows.
                QString sql =
                    shipped.scalar("SELECT sql FROM sqlite_master WHERE type='table' AND name = ?", {st}).toString();
                // The shipped SQL is run unchanged, so a new table keeps constraints and
                // expression defaults that a column added to an old table does not get.
                work.execScript(sql + ";");
                db::RecordSet idx = shipped.query(
                    "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name = ? AND sql IS NOT NULL", {st});
                // The table has no rows yet, so a unique index cannot meet duplicates. Unlike in
                // addMissingIndexes, an error here ends the whole upgrade.
                for (idx.moveFirst(); !idx.eof(); idx.moveNext())
                    work.execScript(idx.text("sql") + ";");
                wt = st;
                workTables << st;
            } else {
                QVector<db::FieldInfo> wf = work.fields(wt);
                QStringList workFields;
                for (const auto& f : wf)
                    workFields << f.name;
                for (const auto& f : shipped.fields(st)) {
                    if (findNoCase(workFields, f.name).isEmpty()) {
                        // SQLite puts an added column last, whatever its place in the shipped
                        // table; the shipped place is kept in ordinal_position.
                        work.exec("ALTER TABLE " + db::quoteIdentifier(wt) + " ADD COLUMN " + columnDefinition(f));
                        workFields << f.name;
                    }
                }
                // Comes after the columns, because a shipped index may cover one that was just
                // added.
                addMissingIndexes(work, shipped, st);
            }
            if (shippedHasProps) {
                // Read again, since the table or some of its columns may be new. Every shipped
                // field now has a match, so findNoCase does not return an empty name here.
                QStringList workFields;
                for (const auto& f : work.fields(wt))
                    workFields << f.name;
                for (const auto& f : shipped.fields(st))
                    copyProperties(work, shipped, st, wt, f.name, findNoCase(workFields, f.name));
            }
        }
        // Runs once all tables have their shipped columns, which the INSERT by column name needs.
        fillShippedRows(work, shipped);
        tx.commit();
        return {};
    } catch (const db::Error& e) {
        return e.text();
    }
}

void UpgradeStatements(const QString& modelPath, const QString& importDir, const db::Key& key)
{
    if (importDir.trimmed().isEmpty())
        return;
    const QString dir = paths::resolveExisting(importDir);
    try {
        db::Database model = db::Database::open(modelPath, key, db::Mode::ReadOnly);
        for (const QString& name : paths::listFiles(dir, {QStringLiteral("*.DAT")})) {
            // A failure ends the work on this file only; the loop goes on with the next. A model
            // that cannot be opened ends the whole function through the outer handler.
            try {
                // Read first: a statement filled already is not locked for writing at every start.
                const QString path = QDir(dir).filePath(name);
                // The read-only connection lives only as long as this if statement, so it is
                // closed before the file is opened for writing.
                if (db::Database reading = db::Database::open(path, key, db::Mode::ReadOnly);
                    emptyShippedTables(reading, model).isEmpty())
                    continue;
                db::Database statement = db::Database::open(path, key, db::Mode::ReadWrite);
                db::Transaction tx(statement);
                fillShippedRows(statement, model);
                tx.commit();
            } catch (const db::Error&) {
            }
        }
    } catch (const db::Error&) {
    }
}

// False (its message shown) when the upgrade failed.
static bool verify(const QString& fn, const QString& shippedPath, const QString& workingPath, const db::Key& key)
{
    QString err = UpgradeSchema(shippedPath, workingPath, key);
    if (!err.isEmpty())
        ui::MsgBox(err + "\r\r" + "Erro na função " + fn + "." + "\r" + "Entre em contato com o seu revendedor.",
                   ui::Critical, "Erro !!!");
    return err.isEmpty();
}

void VerificaEstruturaBanco(const QString& shippedPath, const QString& workingPath, const db::Key& key)
{
    // The conversion of pending work runs only on a database whose upgrade succeeded. verify has
    // already shown the message otherwise.
    if (!verify("VerificaEstruturaBanco", shippedPath, workingPath, key))
        return;
    try {
        db::Database index = db::Database::open(workingPath, key, db::Mode::ReadWrite);
        ConvertEarlierPendingWork(index);
    } catch (const db::Error& e) {
        ui::MsgBox(e.text() + "\r\r" + "Erro na função VerificaEstruturaBanco." + "\r" +
                       "Entre em contato com o seu revendedor.",
                   ui::Critical, "Erro !!!");
    }
}

void VerificaEstruturaBancoModel(const QString& shippedPath, const QString& workingPath, const db::Key& key)
{
    // The result is not needed: no step follows, and a failure has already been shown.
    verify("VerificaEstruturaBancoModel", shippedPath, workingPath, key);
}

} // namespace qor::core
