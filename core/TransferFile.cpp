/*
 * Carries configuration from a transfer database into the index database, and can create such a
 * file with the same table definitions. ApplyTransferFile reads both sides first, then inserts or
 * updates the configuration row and replaces the remote-file list in one index transaction, and
 * last empties the transfer file in a second one. Passwords pass through the sealing helpers on
 * both the insert and the update path.
 */
#include "core/TransferFile.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/SecretBox.h"
#include "core/TextHelpers.h"
#include "platform/paths/Paths.h"

namespace qor::core {

namespace {

const QString kPasswordColumn = QStringLiteral("cfg_stu_pwd");

// The stored (sealed) form of a password taken from the transfer file. A text already sealed is
// copied as it is.
QString sealedPassword(const QString& value)
{
    // Sealing a sealed text again would wrap it twice. Letting the empty text out here also means
    // that an empty result below can only be a failure.
    if (value.isEmpty() || IsSealedSecret(value))
        return value;
    QString error;
    QString sealed = EncryptSecret(value, &error);
    if (sealed.isEmpty())
        throw ConversionError(error);
    return sealed;
}

// The clear text of a stored password where this installation can open it, else the stored text.
QString comparablePassword(const QString& value)
{
    // One side may be sealed and the other clear, so updateConfigRow compares the opened forms and
    // does not rewrite an unchanged password.
    QString clear;
    return DecryptSecret(value, &clear) ? clear : value;
}

bool emptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

void insertConfigRow(db::Database& index, const db::RecordSet& transfer)
{
    // Takes the leading entries of ConfigColumns(), so the order of that list decides which
    // columns are inserted.
    const QStringList columns = ConfigColumns().mid(0, kTransferInsertColumns);
    QStringList names, marks;
    db::Params values;
    for (const QString& c : columns) {
        names << c;
        // Names, marks and values grow together, one of each per column; a branch that added no
        // value would shift the rest.
        marks << "?";
        if (c == "cfg_project_nickname")
            values << kProjectNickname; // the row is always this system's own
        else if (IsConfigSwitch(c))
            values << (transfer.boolean(c) ? 1 : 0);
        else if (c == kPasswordColumn)
            values << sealedPassword(transfer.text(c));
        else
            values << TextoDoValor(transfer.value(c));
    }
    index.exec("INSERT INTO cfg_config (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
}

// Walks the fields of the index row and writes each changed one by its own UPDATE; the caller's
// transaction holds them together.
void updateConfigRow(db::Database& index, const db::RecordSet& current, const db::RecordSet& transfer)
{
    for (const QString& field : current.fields()) {
        if (field.compare("cfg_project_nickname", Qt::CaseInsensitive) == 0)
            continue;
        const QVariant mine = current.value(field);
        const QVariant theirs = transfer.value(field); // a field the transfer row lacks is a failure
        // Only a field already filled in the index is updated. The two sides are tested
        // differently: an incoming Null is skipped, but an incoming empty text is not, so "abc"
        // against "" becomes "".
        if (emptyValue(mine) || !theirs.isValid() || theirs.isNull())
            continue;
        QVariant newValue;
        if (IsConfigSwitch(field)) {
            // Compared as truth values, so two stored forms of the same state cause no write.
            if (current.boolean(field) == transfer.boolean(field))
                continue;
            newValue = transfer.boolean(field) ? 1 : 0;
        } else if (field.compare(kPasswordColumn, Qt::CaseInsensitive) == 0) {
            const QString incoming = TextoDoValor(theirs);
            if (comparablePassword(mine.toString()) == comparablePassword(incoming))
                continue;
            // Takes the text as it arrived, not the opened form, so a password that came sealed is
            // stored unchanged.
            newValue = sealedPassword(incoming);
        } else {
            const QString incoming = TextoDoValor(theirs);
            // Both sides go through the same layout first, so the number 5 and the text "5" count
            // as equal.
            if (TextoDoValor(mine) == incoming)
                continue;
            newValue = incoming;
        }
        // The field name comes from the index database's own table definition.
        index.exec("UPDATE cfg_config SET " + db::quoteIdentifier(field) + " = ? WHERE cfg_project_nickname = ?",
                   {newValue, kProjectNickname});
    }
}

} // namespace

QString transferFilePath()
{
    return paths::app(kTransferFileName);
}

void CreateTransferFile(const QString& path, const db::Key& key, db::Database& schemaSource)
{
    db::Database t = db::Database::open(path, key, db::Mode::Create);
    db::Transaction tx(t);
    for (const char* table : {"cfg_config", "cff_config_files"}) {
        // SQLite keeps the CREATE TABLE text in sqlite_master; running it gives the same columns
        // without copying rows or separate indexes.
        const QString sql =
            schemaSource.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {QString(table)})
                .toString();
        // A table the source lacks gives an empty text. The throw comes before the commit, so
        // neither table is kept.
        if (sql.isEmpty())
            throw db::Error(QStringLiteral("Tabela ou consulta de entrada não encontrada: ") + table,
                            Failure::kTableNotFound);
        t.execScript(sql + ";");
    }
    tx.commit();
}

void ApplyTransferFile(const QString& indexPath, const db::Key& indexKey, const QString& transferPath,
                       const db::Key& transferKey)
{
    db::Database index = db::Database::open(indexPath, indexKey);
    db::Database transfer = db::Database::open(transferPath, transferKey);

    // The index row is chosen by nickname, the incoming one simply as the first in the file,
    // whatever nickname it has.
    const db::RecordSet current = index.query(
        "SELECT * FROM cfg_config WHERE cfg_project_nickname = ? ORDER BY rowid LIMIT 1", {kProjectNickname});
    const db::RecordSet incoming = transfer.query("SELECT * FROM cfg_config ORDER BY rowid LIMIT 1");
    // The loop below reads these columns by position, so their order must match the INSERT.
    const db::RecordSet files = transfer.query("SELECT cff_project_nickname, cff_stu_remote_file, cff_stu_file_name"
                                               " FROM cff_config_files WHERE cff_project_nickname = ? ORDER BY rowid",
                                               {kProjectNickname});

    {
        db::Transaction tx(index);
        if (incoming.count() > 0) {
            if (current.count() == 0)
                insertConfigRow(index, incoming);
            else
                updateConfigRow(index, current, incoming);
        }
        // An empty list in the transfer file leaves the present one alone. Otherwise the old list
        // goes as a whole, rows of other nicknames included.
        if (files.count() > 0) {
            index.exec("DELETE FROM cff_config_files");
            db::Statement ins = index.prepare("INSERT INTO cff_config_files"
                                              " (cff_project_nickname, cff_stu_remote_file, cff_stu_file_name)"
                                              " VALUES (?, ?, ?)");
            for (int r = 0; r < files.count(); ++r) {
                const auto& row = files.row(r);
                ins.execute({TextoDoValor(row[0]), TextoDoValor(row[1]), TextoDoValor(row[2])});
            }
        }
        tx.commit();
    }

    // If this part fails, the next run applies the same content again, with the same result: equal
    // fields are skipped and the list is replaced.
    db::Transaction tx(transfer);
    transfer.exec("DELETE FROM cfg_config");
    transfer.exec("DELETE FROM cff_config_files");
    tx.commit();
}

// Main calls this after the check of the index structure and before reading the configuration, so
// the process starts with the transferred values.
void SincronizaConfig()
{
    ApplyTransferFile(indexDbPath(), indexKey(), transferFilePath(), transferKey());
}

} // namespace qor::core
