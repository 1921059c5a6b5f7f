#include "masterdata/Employees.h"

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
constexpr qint64 kMaxCents = std::numeric_limits<qint64>::max() / 10;
} // namespace

QString ReadEmployees(QVector<EmployeeRow>* rows)
{
    try {
        db::Database index = core::openIndex();
        db::RecordSet rs =
            index.query("SELECT empl_Account, empl_Name, empl_degree, empl_email, empl_limit FROM Employee");
        rows->reserve(rows->size() + rs.count());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.integer("empl_Account"), rs.text("empl_Name"), rs.text("empl_degree"),
                             rs.text("empl_email"), rs.integer("empl_limit")});
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

QString FormatLimit(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    QString whole = QString::number(magnitude / 100);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, '.');
    const QString out = whole + ',' + QString::number(magnitude % 100).rightJustified(2, '0');
    return negative ? '-' + out : out;
}

std::optional<qint64> ParseLimit(const QString& text)
{
    // Grouping points may stand anywhere, as the Brazilian number reading lets them.
    const QString t = text.trimmed().remove('.');
    const qsizetype comma = t.indexOf(',');
    const QString whole = comma < 0 ? t : t.left(comma);
    const QString decimals = comma < 0 ? QString() : t.mid(comma + 1);
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    for (const QString& part : {whole, decimals})
        for (QChar c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
    qint64 cents = 0;
    for (QChar c : whole) {
        if (cents > kMaxCents / 10)
            return std::nullopt;
        cents = cents * 10 + (c.unicode() - '0');
    }
    if (cents > kMaxCents / 100)
        return std::nullopt;
    cents *= 100;
    const QString padded = (decimals + "000").left(3);
    cents += padded.left(2).toInt();
    if (padded[2] >= '5')
        ++cents;
    return cents;
}

QString ReformatLimit(const QString& text)
{
    const std::optional<qint64> cents = ParseLimit(text);
    return cents ? FormatLimit(*cents) : text;
}

SaveResult SaveEmployee(const EmployeeInput& in)
{
    try {
        db::Database index = core::openIndex();
        if (!in.alterar && in.account.isEmpty())
            return {SaveResult::Refused, kFillForm};
        const qint64 account = NumberFromBox(in.account);
        const std::optional<qint64> limit = ParseLimit(in.limit);
        if (!limit)
            throw ConversionError(QStringLiteral("Tipos incompatíveis"));
        if (in.alterar) {
            index.exec("UPDATE Employee SET empl_Name = ?, empl_degree = ?, empl_email = ?, empl_limit = ?"
                       " WHERE empl_Account = ?",
                       {in.name, in.degree, in.email, *limit, account});
            // A row deleted meanwhile: nothing was stored.
            if (index.changes() == 0)
                throw db::Error(QStringLiteral("Nenhum registro atual."), Failure::kNoCurrentRecord);
        } else {
            index.exec("INSERT INTO Employee (empl_Account, empl_Name, empl_degree, empl_email, empl_limit)"
                       " VALUES (?, ?, ?, ?, ?)",
                       {account, in.name, in.degree, in.email, *limit});
        }
    } catch (const std::exception& e) {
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
        core::openIndex().exec("DELETE FROM Employee WHERE empl_Account = ?", {account});
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

QString NewestStatement(const QString& importDir)
{
    QString newest;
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
        core::LeConfiguracao();
        QString error;
        const QString folder = history::ImportFolder(core::gstrImportDirectory, &error);
        if (folder.isEmpty())
            return {};
        const QString newest = NewestStatement(folder);
        if (newest.isEmpty())
            return {};
        db::Database statement = core::openStatement(QDir(folder).filePath(newest), db::Mode::ReadOnly);
        db::RecordSet rs = statement.query(
            "SELECT CMR_NumCartaoGasto, CMR_NomePortador FROM CMR_CardMember ORDER BY CMR_NomePortador");
        rows->reserve(rows->size() + rs.count());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.text("CMR_NumCartaoGasto"), rs.text("CMR_NomePortador")});
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao abrir base de dados Vemla") + FormatFailure(e, FailureLayout::NumberDashText);
    }
    return {};
}

} // namespace qor::masterdata
