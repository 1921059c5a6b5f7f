/*
 * Reads, saves and deletes the employee limits in the index database and offers the card holders
 * of the newest statement as a pick list. Limits are text in the window and whole cents in the
 * table; ParseLimit and FormatLimit convert between the two, and SaveEmployee uses the same parser
 * as ReformatLimit. Each database function catches its own exceptions and turns them into a
 * message, so callers test the returned text or SaveResult instead of catching.
 */
#include "masterdata/Employees.h"

#include "core/Amount.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/TextHelpers.h"
#include "history/HistoryList.h"
#include "import/StatementNames.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <limits>

namespace qor::masterdata {

namespace {
const QString kFillForm = QStringLiteral("Por favor, preencha os campos do formulário...");
const QString kDuplicate = QStringLiteral("Funcionário já Cadastrado");
// A tenth of the 64-bit range, 922337203685477580 cents: the largest limit ParseLimit lets
// through.
constexpr qint64 kMaxCents = std::numeric_limits<qint64>::max() / 10;
} // namespace

// A failure in mid-read leaves the rows appended so far in `rows`, so a caller must look at the
// message before using them.
QString ReadEmployees(QVector<EmployeeRow>* rows)
{
    try {
        db::Database index = core::openIndex();
        db::RecordSet rs =
            index.query("SELECT empl_Account, empl_Name, empl_degree, empl_email, empl_limit FROM Employee");
        rows->reserve(rows->size() + rs.count());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.integer("empl_Account"), rs.text("empl_Name"), rs.text("empl_degree"),
                             rs.text("empl_email"), core::Amount::fromCents(rs.integer("empl_limit"))});
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

QString FormatLimit(core::Amount limit)
{
    return limit.text();
}

std::optional<core::Amount> ParseLimit(const QString& text)
{
    // A limit is typed without a sign.
    const QString t = text.trimmed();
    // The sign is tested on the text, since "-0" would pass the test of the value below.
    if (t.startsWith(u'-') || t.startsWith(u'+'))
        return std::nullopt;
    const std::optional<core::Amount> a = core::Amount::parse(t);
    if (!a || a->isNegative() || a->cents() > kMaxCents)
        return std::nullopt;
    return a;
}

QString ReformatLimit(const QString& text)
{
    // Text that does not parse comes back as typed, blanks included: "1500" becomes "1.500,00",
    // "15x" stays "15x".
    const std::optional<core::Amount> limit = ParseLimit(text);
    return limit ? FormatLimit(*limit) : text;
}

SaveResult SaveEmployee(const EmployeeInput& in)
{
    try {
        db::Database index = core::openIndex();
        // Only a new row is refused for an empty card box. A box of blanks is not empty here and
        // is left to NumberFromBox.
        if (!in.alterar && in.account.isEmpty())
            return {SaveResult::Refused, kFillForm};
        const qint64 account = NumberFromBox(in.account);
        const std::optional<core::Amount> limit = ParseLimit(in.limit);
        if (!limit)
            throw ConversionError(QStringLiteral("Tipos incompatíveis"));
        if (in.alterar) {
            // The card number only selects the row; an edit does not change it.
            index.exec("UPDATE Employee SET empl_Name = ?, empl_degree = ?, empl_email = ?, empl_limit = ?"
                       " WHERE empl_Account = ?",
                       {in.name, in.degree, in.email, limit->cents(), account});
            // A row deleted meanwhile: nothing was stored.
            if (index.changes() == 0)
                throw db::Error(QStringLiteral("Nenhum registro atual."), Failure::kNoCurrentRecord);
        } else {
            index.exec("INSERT INTO Employee (empl_Account, empl_Name, empl_degree, empl_email, empl_limit)"
                       " VALUES (?, ?, ?, ?, ?)",
                       {account, in.name, in.degree, in.email, limit->cents()});
        }
    } catch (const std::exception& e) {
        // Only a key that exists already counts as refused; a bad number or an engine failure goes
        // out as Failed.
        if (FailureNumber(e) == Failure::kDuplicateKey)
            return {SaveResult::Refused, kDuplicate};
        return {SaveResult::Failed, FormatFailure(e, FailureLayout::TextNumber)};
    }
    return {};
}

QString DeleteEmployee(const QString& accountText)
{
    try {
        const qint64 account = NumberFromBox(accountText);
        // A card without a row is no failure: the number of deleted rows is not looked at.
        core::openIndex().exec("DELETE FROM Employee WHERE empl_Account = ?", {account});
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

QString NewestStatement(const QString& importDir)
{
    QString newest;
    // Starts below zero so that a statement numbered 0 can win.
    int sequence = -1;
    for (const QString& name : paths::listFiles(importDir, {QStringLiteral("Vemla*.DAT")})) {
        const auto parsed = import::parseStatementName(name);
        // Names come sorted, so of one number the last name wins.
        if (parsed && parsed->sequence >= sequence) {
            sequence = parsed->sequence;
            newest = name;
        }
    }
    return newest;
}

QString ReadNewestCardHolders(QVector<CardHolderChoice>* rows)
{
    try {
        QString error;
        // The text put in `error` is not passed on: without a folder the list just stays as it is.
        const QString folder = history::ImportFolder(core::config().importDirectory(), &error);
        if (folder.isEmpty())
            return {};
        const QString newest = NewestStatement(folder);
        if (newest.isEmpty())
            return {};
        db::Database statement = core::openStatement(QDir(folder).filePath(newest), db::Mode::ReadOnly);
        // SQLite has no built-in PTBR collation, so this query needs a connection on which it is
        // registered.
        db::RecordSet rs = statement.query(
            "SELECT CMR_NumCartaoGasto, CMR_NomePortador FROM CMR_CardMember ORDER BY CMR_NomePortador COLLATE PTBR");
        rows->reserve(rows->size() + rs.count());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.text("CMR_NumCartaoGasto"), rs.text("CMR_NomePortador")});
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao abrir base de dados Vemla") + FormatFailure(e, FailureLayout::NumberDashText);
    }
    return {};
}

} // namespace qor::masterdata
