#pragma once
// Renaming tables of the index database: the card holders (CDM_CardMember) and companies
// (CMP_Company) of each statement database, copied once per statement, with the new names and
// numbers the users give them; the renaming step of the import applies them to the statements.
// Every function opens what it needs and closes it on return; failures come back as the message
// text the renaming windows show.
#include "masterdata/SaveSupport.h"

#include <QString>
#include <QVector>

namespace qor::masterdata {

// One statement database of the import folder as the renaming windows list it.
struct RenamingStatement {
    QString file; // file name in the import folder, ".DAT" included
    QString text; // "DD/MM/YY", 14 blanks, "SSS - DD/MM/YYYY - hh:mm:ss", " LW" for LW
    int sequence = 0;
};

// The list text of a statement database's name; empty for a name of no layout.
QString StatementItemText(const QString& fileName);

// Re-reads the configuration row, then lists every "Vemla*.DAT" of the import folder whose name
// follows one of the statement layouts, by sequence number and then name. `folder` receives the
// import folder as it lies on disk. A folder not configured or not found, or an index database
// that cannot be read, gives its message and no rows.
QString ListRenamingStatements(QVector<RenamingStatement>* rows, QString* folder);

// The key the renaming rows carry for a statement: its file name with every ".DAT" removed.
QString StatementKey(const QString& fileName);

// --- Card holders ---

struct CardRenamingRow {
    qint64 card = 0;
    QString oldName; // as the statement gives it, trimmed
    QString newName; // empty until the user sets one
};

// Copies the card holders of statement `fileName` of `folder` that have no row for that statement
// yet (all of them or none: one transaction). Returns the copy step's message, empty on success.
QString CopyCardHolders(const QString& folder, const QString& fileName);
// Appends the rows of statement `fileName` by issuer name.
QString ReadCardRenamings(const QString& fileName, QVector<CardRenamingRow>* rows);
// Stores the names of the row of card `cardText` in statement `fileName`, as given.
SaveResult SaveCardRenaming(const QString& fileName, const QString& cardText, const QString& oldName,
                            const QString& newName);

// --- Companies ---

struct CompanyRenamingRow {
    qint64 oldId = 0;
    QString oldName;
    QString newId; // empty until the user sets one
    QString newName;
};

// Copies the companies of statement `fileName` of `folder` whose number is neither the old nor the
// new number of a row of that statement yet, in the statement's row order (so of one number the
// first name read is kept); all of them or none. Returns the copy step's message, empty on success.
QString CopyCompanies(const QString& folder, const QString& fileName);
// Appends the rows of statement `fileName` by issuer name.
QString ReadCompanyRenamings(const QString& fileName, QVector<CompanyRenamingRow>* rows);
// Stores the new number and name of the row of company `oldIdText` in statement `fileName`. A new
// number whose text equals the old number's text is refused.
SaveResult SaveCompanyRenaming(const QString& fileName, const QString& oldIdText, const QString& oldName,
                               const QString& newIdText, const QString& newName);

} // namespace qor::masterdata
