#pragma once
// The employee limits (table Employee of the index database): each card's limit per billing
// cycle in cents, with the holder's name, grade and e-mail; and the card holders of the newest
// statement database as a pick list. Every function opens what it needs and closes it on return;
// failures come back as the message text the limits window shows.
#include "core/Amount.h"
#include "masterdata/SaveSupport.h"

#include <QString>
#include <QVector>
#include <optional>

namespace qor::masterdata {

struct EmployeeRow {
    qint64 account = 0; // the spending card number
    QString name, degree, email;
    core::Amount limit;
};

// Appends every row in the order the table returns them. Returns the failure message, empty on
// success.
QString ReadEmployees(QVector<EmployeeRow>* rows);

// "#,##0.00" with "." between thousands and a decimal comma, whatever the machine's locale:
// 1500 reais -> "1.500,00".
QString FormatLimit(core::Amount limit);
// A limit typed the Brazilian way ("1.500,5", "9,50", "1500"), rounded half away from zero to
// the cent; nothing when the text is not such a number (blanks inside, two commas, no digit, a
// sign, ...).
std::optional<core::Amount> ParseLimit(const QString& text);
// What leaving the limit box makes of its text: the "#,##0.00" form, or the text unchanged when
// it is not a number.
QString ReformatLimit(const QString& text);

struct EmployeeInput {
    bool alterar = false;        // edit of the row whose card number is `account`; otherwise a new row
    QString account;             // digits ("." and surrounding blanks dropped)
    QString name, degree, email; // stored as typed
    QString limit;               // a number the Brazilian way; stored in cents
};
SaveResult SaveEmployee(const EmployeeInput& input);

// Deletes the row of the card `accountText`; the failure message, empty on success.
QString DeleteEmployee(const QString& accountText);

// One card holder of the pick list: "card - name".
struct CardHolderChoice {
    QString card;
    QString name;
    QString text() const { return card + QStringLiteral(" - ") + name; }
};
// The statement database of the import folder with the highest sequence number (names of no
// layout are skipped); empty when there is none.
QString NewestStatement(const QString& importDir);
// Re-reads the configuration row, then appends the card holders of the newest statement of the
// import folder, by name. No statement (or no folder) gives no rows and no message; a failure
// gives its message (rows read before it stay).
QString ReadNewestCardHolders(QVector<CardHolderChoice>* rows);

} // namespace qor::masterdata
