/*
 * Lists, adds, changes and deletes industries, and converts between a value and its list key.
 * Codes arrive as typed text and pass through NumberFromBox before they reach a statement, where
 * values are bound as parameters and not put into the SQL. Each database function opens the index
 * for itself and turns exceptions into the message it returns.
 */
#include "masterdata/Industries.h"

#include "core/Databases.h"

namespace qor::masterdata {

QString LimpaChave(QString& key)
{
    // The percent signs go first, so "%key%12" becomes "key12" and then "12". The caller's string
    // is changed as well.
    key.remove('%');
    key.remove(QStringLiteral("key"), Qt::CaseInsensitive);
    key.remove('\'');
    return key;
}

QString ListKey(const QString& value)
{
    return QStringLiteral("%key%") + value;
}

QString ReadIndustries(QVector<IndustryRow>* rows)
{
    try {
        db::Database index = core::openIndex();
        db::RecordSet rs = index.query("SELECT Codigo, Descricao, ControleLimite FROM TOV_Industria ORDER BY Codigo");
        rows->reserve(rows->size() + rs.count());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows->push_back({rs.integer("Codigo"), rs.text("Descricao"), rs.boolean("ControleLimite")});
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao Atualizar Indústrias\n ") + FormatFailure(e, FailureLayout::NumberJoined);
    }
    return {};
}

QString ReadIndustryLimitControl(const QString& codeText, bool* limitControl)
{
    try {
        const qint64 code = NumberFromBox(codeText);
        db::Database index = core::openIndex();
        const QVariant flag = index.scalar("SELECT ControleLimite FROM TOV_Industria WHERE Codigo = ?", {code});
        // An invalid value means that no row has this code. `limitControl` is written only after
        // this test, so it keeps its old value on failure.
        if (!flag.isValid())
            throw db::Error(QStringLiteral("Nenhum registro atual."), Failure::kNoCurrentRecord);
        *limitControl = flag.toLongLong() != 0;
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao Abrir Propriedades da Indústria\n") +
               FormatFailure(e, FailureLayout::NumberText);
    }
    return {};
}

SaveResult SaveIndustry(const IndustryInput& in)
{
    try {
        // The code is converted before the database is opened, so a mistyped one touches nothing.
        const qint64 code = NumberFromBox(in.code);
        const QString description = in.description.trimmed();
        const int flag = in.limitControl ? 1 : 0;
        db::Database index = core::openIndex();
        if (in.alterar) {
            // The old code finds the row and the new one may differ, say from 5 to 8 in one
            // statement. If 8 is taken, the key violation is caught below.
            const qint64 oldCode = NumberFromBox(in.oldCode);
            index.exec("UPDATE TOV_Industria SET Codigo = ?, Descricao = ?, ControleLimite = ? WHERE Codigo = ?",
                       {code, description, flag, oldCode});
            // A row deleted meanwhile: nothing was stored.
            if (index.changes() == 0)
                throw db::Error(QStringLiteral("Nenhum registro atual."), Failure::kNoCurrentRecord);
        } else {
            index.exec("INSERT INTO TOV_Industria (Codigo, Descricao, ControleLimite) VALUES (?, ?, ?)",
                       {code, description, flag});
        }
    } catch (const std::exception& e) {
        if (FailureNumber(e) == Failure::kDuplicateKey)
            return {SaveResult::Refused, QStringLiteral("Código da Industria já Cadastrado")};
        return {SaveResult::Failed,
                QStringLiteral("Erro ao Gravar Indústria\n") + FormatFailure(e, FailureLayout::TextNumber)};
    }
    return {};
}

QString DeleteIndustry(const QString& codeText)
{
    try {
        const qint64 code = NumberFromBox(codeText);
        // A code without a row counts as deleted, since the number of changes is not looked at.
        core::openIndex().exec("DELETE FROM TOV_Industria WHERE Codigo = ?", {code});
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao Excluir Indústria\n") + FormatFailure(e, FailureLayout::NumberText);
    }
    return {};
}

} // namespace qor::masterdata
