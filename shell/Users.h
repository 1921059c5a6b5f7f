#pragma once
// The users table: login check, user maintenance and the password change. Every function opens
// the index database itself and closes it before it returns.
#include <QString>
#include <QVector>
#include <exception>

namespace qor::shell {

// The built-in administrator, whatever blanks surround the id.
bool IsAdministrator(const QString& userId);

// An unexpected failure as the windows show it: its description immediately followed by its
// number in parentheses.
QString FailureText(const std::exception& e);

enum class Outcome {
    Done,     // written / accepted
    Refused,  // the rule of the operation said no (wrong login, duplicate id, wrong password, ...)
    Mismatch, // the two typed passwords differ
    Failed,   // unexpected failure; `error` holds FailureText
};

struct Result {
    Outcome outcome = Outcome::Done;
    QString error;
    bool ok() const { return outcome == Outcome::Done; }
};

// The id is looked up as typed (case-blind); the password must match the stored hash.
Result CheckLogin(const QString& userId, const QString& password);

struct UserRow {
    QString id;
    QString name; // empty when the column is empty
};
// Every user in the order the table returns them. Throws db::Error.
QVector<UserRow> LeUsuarios();

// A new user; Refused when the id is taken (case-blind).
Result IncluiUsuario(const QString& id, const QString& name, const QString& password);
// New name and password of an existing user; Failed when the id is no longer in the table.
Result AlteraUsuario(const QString& id, const QString& name, const QString& password);
Result ExcluiUsuario(const QString& id);

// The logged-in user replaces his own password: Mismatch when the new ones differ (compared
// exactly), Refused when the current password is wrong; nothing is written in either case.
Result TrocaSenha(const QString& userId, const QString& current, const QString& newPassword,
                  const QString& confirmation);

} // namespace qor::shell
