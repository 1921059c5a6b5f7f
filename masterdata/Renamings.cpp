/*
 * Works on the card holder and company renamings of imported statements, which live in two tables
 * of the index database under a key made from the statement's file name. A statement is first
 * picked from the sorted list of the import folder, then its holders or companies are copied from
 * the statement database into the index, and from there they are read for display and saved one by
 * one. The copy has to come first, because saving only updates rows and fails where there is none.
 * Statement databases are opened read-only, so new names and numbers end up in the index alone.
 * The listing, copying and reading calls return an empty text on success and the message to show
 * otherwise.
 */
#include "masterdata/Renamings.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "history/HistoryList.h"
#include "import/StatementNames.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace qor::masterdata {

namespace {

const QString kCopyFailed = QStringLiteral("Erro ao Gravar o Arquivo Qor_Corp\n");
const QString kNoCurrentRecordText = QStringLiteral("Nenhum registro atual.");

// Puts the heading of a failed copy above the failure's text and number; reading and saving return
// the formatted failure without that heading.
QString copyFailure(const std::exception& e)
{
    return kCopyFailed + FormatFailure(e, FailureLayout::TextNumber);
}

// The rows of one table of a statement database, in row order: a number and a trimmed name.
QVector<QPair<qint64, QString>> readStatementPairs(const QString& path, const QString& sql)
{
    // `sql` must select the number first and the name second, since the columns are taken by
    // position. All rows are held in memory, so the statement database is closed again before a
    // caller opens the index.
    QVector<QPair<qint64, QString>> out;
    db::Database statement = core::openStatement(path, db::Mode::ReadOnly);
    db::Statement read = statement.prepare(sql);
    while (read.step())
        out.push_back({NumberFromValue(read.column(0)), read.column(1).toString().trimmed()});
    return out;
}

// The numbers of one column of the rows of a statement in a renaming table.
QSet<qint64> numbersOf(db::Database& index, const QString& sql, const QString& key)
{
    // `key` is bound once, as parameter 1, so a query that needs it in several places has to
    // repeat `?1` instead of using plain `?` marks.
    QSet<qint64> out;
    db::Statement read = index.prepare(sql);
    read.bind(1, key);
    while (read.step())
        out.insert(read.column(0).toLongLong());
    return out;
}

} // namespace

// Due date, 14 blanks, the sequence padded to three digits, then the import date and time: due 5
// March 2024, sequence 7, imported 10 February 2024 at 14:30 gives "05/03/24", the blanks and "007
// - 10/02/2024 - 14:30:00". A longer sequence is not cut. A name that does not parse gives an
// empty text.
QString StatementItemText(const QString& fileName)
{
    const auto n = import::parseStatementName(fileName);
    if (!n)
        return {};
    QString text = n->due.toString(QStringLiteral("dd/MM/yy")) + QString(14, ' ') +
                   QStringLiteral("%1").arg(n->sequence, 3, 10, QLatin1Char('0')) + QStringLiteral(" - ") +
                   n->imported.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                   n->imported.toString(QStringLiteral("HH:mm:ss"));
    if (n->kind == import::StatementKind::LW)
        text += QStringLiteral(" LW");
    return text;
}

// Appends to `rows` and sets `folder` to the import folder the names belong to. Without a folder
// the error is returned and `rows` stays as it was.
QString ListRenamingStatements(QVector<RenamingStatement>* rows, QString* folder)
{
    folder->clear();
    QString error;
    *folder = history::ImportFolder(core::config().importDirectory(), &error);
    if (folder->isEmpty())
        return error;
    // Collected apart from `rows`, so that the sort below orders the new entries only and leaves
    // earlier ones in place.
    QVector<RenamingStatement> found;
    for (const QString& name : paths::listFiles(*folder, {QStringLiteral("Vemla*.DAT")})) {
        const auto n = import::parseStatementName(name);
        // The file pattern is looser than the naming scheme: a file that matches it but does not
        // parse is left out of the list.
        if (n)
            found.push_back({name, StatementItemText(name), n->sequence});
    }
    // Names come sorted already: equal numbers keep that order.
    std::stable_sort(found.begin(), found.end(),
                     [](const RenamingStatement& a, const RenamingStatement& b) { return a.sequence < b.sequence; });
    *rows += found;
    return {};
}

// Copying, reading and saving must all get the file name in the same spelling, or they miss each
// other's rows. The removal is case-sensitive: "VemlaX.DAT" gives "VemlaX", while "VemlaX.dat"
// stays whole.
QString StatementKey(const QString& fileName)
{
    return QString(fileName).remove(QStringLiteral(".DAT"));
}

// --- Card holders ---

QString CopyCardHolders(const QString& folder, const QString& fileName)
{
    // Can be repeated for the same statement: cards already in the index are skipped, so their new
    // names survive, and only missing ones are added. With card 20 present, a statement listing 10
    // "ANA", 10 "ANA B" and 20 "RUI" adds just 10 "ANA".
    try {
        const QString key = StatementKey(fileName);
        const auto holders =
            readStatementPairs(QDir(folder).filePath(fileName),
                               "SELECT CMR_NumCartaoGasto, CMR_NomePortador FROM CMR_CardMember ORDER BY rowid");
        db::Database index = core::openIndex();
        // One transaction for the whole statement: a failure at any card leaves none of this run's
        // rows behind.
        db::Transaction tx(index);
        // One indexed read of what the statement has already, instead of a lookup per card.
        QSet<qint64> present = numbersOf(index, "SELECT CDM_IdOld FROM CDM_CardMember WHERE CDM_File = ?", key);
        db::Statement insert =
            index.prepare("INSERT INTO CDM_CardMember (CDM_IdOld, CDM_NomeOld, CDM_File) VALUES (?, ?, ?)");
        for (const auto& [card, name] : holders) {
            if (present.contains(card))
                continue; // of one card the first name read is kept
            insert.execute({card, name, key});
            // Needed for a card listed twice in the same statement, as the set was read before the
            // first insert.
            present.insert(card);
        }
        tx.commit();
    } catch (const std::exception& e) {
        return copyFailure(e);
    }
    return {};
}

QString ReadCardRenamings(const QString& fileName, QVector<CardRenamingRow>* rows)
{
    try {
        db::Database index = core::openIndex();
        db::RecordSet rs = index.query("SELECT CDM_IdOld, CDM_NomeOld, CDM_NomeNew FROM CDM_CardMember"
                                       " WHERE CDM_File = ? ORDER BY CDM_NomeOld COLLATE NOCASE, rowid",
                                       {StatementKey(fileName)});
        // Rows are added after those `rows` already holds. The rowid in the sort keeps holders of
        // equal names in a fixed order.
        rows->reserve(rows->size() + rs.count());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.integer("CDM_IdOld"), rs.text("CDM_NomeOld"), rs.text("CDM_NomeNew")});
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

SaveResult SaveCardRenaming(const QString& fileName, const QString& cardText, const QString& oldName,
                            const QString& newName)
{
    try {
        db::Database index = core::openIndex();
        const qint64 card = NumberFromBox(cardText);
        // The row of the statement the window shows, not the card's first row of any statement.
        index.exec("UPDATE CDM_CardMember SET CDM_NomeOld = ?, CDM_NomeNew = ? WHERE CDM_File = ? AND CDM_IdOld = ?",
                   {oldName, newName, StatementKey(fileName), card});
        // SQLite counts the rows an UPDATE matches, even when their values stay the same, so zero
        // means the statement has no such card. The throw lands in the handler below, which
        // formats it like any engine failure.
        if (index.changes() == 0)
            throw db::Error(kNoCurrentRecordText, Failure::kNoCurrentRecord);
    } catch (const std::exception& e) {
        // A uniqueness conflict is an answer to the user, with its own text; any other failure is
        // reported with its number.
        if (FailureNumber(e) == Failure::kDuplicateKey)
            return {SaveResult::Refused, QStringLiteral("CardMember já Cadastrado")};
        return {SaveResult::Failed, FormatFailure(e, FailureLayout::TextNumber)};
    }
    return {};
}

// --- Companies ---

QString CopyCompanies(const QString& folder, const QString& fileName)
{
    // The NULL filters in the query matter: a row without a new number would otherwise read as 0
    // and keep a company numbered 0 from being copied.
    try {
        const QString key = StatementKey(fileName);
        const auto companies = readStatementPairs(QDir(folder).filePath(fileName),
                                                  "SELECT EMP_NumComp, EMP_NomeComp FROM EMP_Empresa ORDER BY rowid");
        db::Database index = core::openIndex();
        db::Transaction tx(index);
        // A number already the old or the new number of a row of this statement is not copied:
        // the renaming step may have replaced it in the statement.
        QSet<qint64> present =
            numbersOf(index,
                      "SELECT CMP_IdOld FROM CMP_Company WHERE CMP_File = ?1 AND CMP_IdOld IS NOT NULL"
                      " UNION SELECT CMP_IdNew FROM CMP_Company WHERE CMP_File = ?1 AND CMP_IdNew IS NOT NULL",
                      key);
        db::Statement insert =
            index.prepare("INSERT INTO CMP_Company (CMP_IdOld, CMP_NomeOld, CMP_File) VALUES (?, ?, ?)");
        // If a row has old number 10 and new number 50, and the statement now lists 50 and 60,
        // then 50 is skipped as already renamed and only 60 is added.
        for (const auto& [number, name] : companies) {
            if (present.contains(number))
                continue; // of one number the first name read is kept
            insert.execute({number, name, key});
            present.insert(number);
        }
        tx.commit();
    } catch (const std::exception& e) {
        return copyFailure(e);
    }
    return {};
}

QString ReadCompanyRenamings(const QString& fileName, QVector<CompanyRenamingRow>* rows)
{
    try {
        db::Database index = core::openIndex();
        db::RecordSet rs = index.query("SELECT CMP_IdOld, CMP_NomeOld, CMP_IdNew, CMP_NomeNew FROM CMP_Company"
                                       " WHERE CMP_File = ? ORDER BY CMP_NomeOld COLLATE NOCASE, rowid",
                                       {StatementKey(fileName)});
        rows->reserve(rows->size() + rs.count());
        // A missing new number becomes an empty text, which keeps "not renumbered yet" apart from
        // a stored 0.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.integer("CMP_IdOld"), rs.text("CMP_NomeOld"),
                             rs.isNull("CMP_IdNew") ? QString() : QString::number(rs.integer("CMP_IdNew")),
                             rs.text("CMP_NomeNew")});
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

SaveResult SaveCompanyRenaming(const QString& fileName, const QString& oldIdText, const QString& oldName,
                               const QString& newIdText, const QString& newName)
{
    const QString duplicate = QStringLiteral("Companhia já Cadastrada");
    try {
        db::Database index = core::openIndex();
        // The texts are compared before any conversion, so equal ones are refused even when they
        // are not numbers. A change of the name alone is refused here too.
        if (newIdText == oldIdText)
            return {SaveResult::Refused, duplicate};
        // The old number only finds the row and is never overwritten; the new one goes into its
        // own column, so the same row can be found and renamed again later.
        const qint64 oldId = NumberFromBox(oldIdText);
        const qint64 newId = NumberFromBox(newIdText);
        // The row of the statement the window shows, not the number's first row of any statement.
        index.exec("UPDATE CMP_Company SET CMP_NomeOld = ?, CMP_IdNew = ?, CMP_NomeNew = ?"
                   " WHERE CMP_File = ? AND CMP_IdOld = ?",
                   {oldName, newId, newName, StatementKey(fileName), oldId});
        if (index.changes() == 0)
            throw db::Error(kNoCurrentRecordText, Failure::kNoCurrentRecord);
    } catch (const std::exception& e) {
        if (FailureNumber(e) == Failure::kDuplicateKey)
            return {SaveResult::Refused, duplicate};
        return {SaveResult::Failed, FormatFailure(e, FailureLayout::TextNumber)};
    }
    return {};
}

} // namespace qor::masterdata
