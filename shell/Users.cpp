/*
 * Maintains the VemlaUser table: each operation opens the index database for itself and binds the
 * user's input as parameters of its SQL. The operations that return a Result do their database
 * work inside guarded(), which turns an exception into Outcome::Failed with a text fit for
 * display; LeUsuarios has no such wrapper and lets exceptions reach its caller. Passwords are
 * hashed before they are written, and a typed one is checked with VerifyPassword in code, not by
 * the SQL.
 */
#include "shell/Users.h"

#include "core/Databases.h"
#include "core/PasswordHash.h"

namespace qor::shell {

namespace {
constexpr int kConstraint = 19; // engine's primary code for a key violation

Result failed(const std::exception& e)
{
    return {Outcome::Failed, FailureText(e)};
}

// Runs `work`, turning any failure into the window's generic message.
template <typename F> Result guarded(F&& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        return failed(e);
    }
}
} // namespace

bool IsAdministrator(const QString& userId)
{
    return userId.trimmed() == QLatin1String("111");
}

QString FailureText(const std::exception& e)
{
    return FormatFailure(e, FailureLayout::TextNumber);
}

Result CheckLogin(const QString& userId, const QString& password)
{
    return guarded([&]() -> Result {
        db::Database d = core::openIndex(db::Mode::ReadOnly);
        db::RecordSet rs = d.query("SELECT UserPassword FROM VemlaUser WHERE UserID = ?", {userId});
        // eof() is tested first because the hash can only be read from an existing row. An unknown
        // id and a wrong password give the same Refused with an empty text.
        if (rs.eof() || !core::VerifyPassword(password, rs.text("UserPassword")))
            return {Outcome::Refused, {}};
        return {};
    });
}

QVector<UserRow> LeUsuarios()
{
    db::Database d = core::openIndex(db::Mode::ReadOnly);
    db::RecordSet rs = d.query("SELECT UserID, UserName FROM VemlaUser");
    QVector<UserRow> out;
    out.reserve(rs.count());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.push_back({rs.text("UserID"), rs.text("UserName")});
    return out;
}

Result IncluiUsuario(const QString& id, const QString& name, const QString& password)
{
    return guarded([&]() -> Result {
        const QString hash = core::HashPassword(password);
        db::Database d = core::openIndex();
        try {
            d.exec("INSERT INTO VemlaUser (UserID, UserName, UserPassword) VALUES (?, ?, ?)", {id, name, hash});
        } catch (const db::Error& e) {
            // The low byte holds the primary code, so an extended code such as 2067 (8 * 256 + 19)
            // matches too. Other codes are rethrown and end as Failed in guarded().
            if ((e.code() & 0xff) == kConstraint)
                return {Outcome::Refused, QStringLiteral("Usuário já Cadastrado")};
            throw;
        }
        return {};
    });
}

Result AlteraUsuario(const QString& id, const QString& name, const QString& password)
{
    return guarded([&]() -> Result {
        const QString hash = core::HashPassword(password);
        db::Database d = core::openIndex();
        d.exec("UPDATE VemlaUser SET UserName = ?, UserPassword = ? WHERE UserID = ?", {name, hash, id});
        // An UPDATE that matches no row is no error to the engine, so only the change count shows
        // that the id is gone. guarded() turns this throw into Failed.
        if (d.changes() == 0)
            throw db::Error(QStringLiteral("Nenhum registro atual."), 3021);
        return {};
    });
}

Result ExcluiUsuario(const QString& id)
{
    return guarded([&]() -> Result {
        db::Database d = core::openIndex();
        // An id that is not in the table deletes nothing and still counts as Done.
        d.exec("DELETE FROM VemlaUser WHERE UserID = ?", {id});
        return {};
    });
}

Result TrocaSenha(const QString& userId, const QString& current, const QString& newPassword,
                  const QString& confirmation)
{
    // Tested before the database is opened, so Mismatch wins when the current password is wrong as
    // well.
    if (newPassword != confirmation)
        return {Outcome::Mismatch, QStringLiteral("As Senhas digitadas não conferem")};
    return guarded([&]() -> Result {
        db::Database d = core::openIndex();
        const QVariant stored = d.scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = ?", {userId});
        // An invalid value means that the query found no user; it is refused like a wrong
        // password.
        if (!stored.isValid() || !core::VerifyPassword(current, stored.toString()))
            return {Outcome::Refused, QStringLiteral("A senha atual não confere.")};
        d.exec("UPDATE VemlaUser SET UserPassword = ? WHERE UserID = ?", {core::HashPassword(newPassword), userId});
        return {};
    });
}

} // namespace qor::shell
