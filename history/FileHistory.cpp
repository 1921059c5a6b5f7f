/*
 * Builds the import history rows of one selected line. The rows of VemlaHistory generated under
 * that name come first; a selection containing "VemlaIndex" then gets one more row, condensed from
 * the account summary table. Both queries run on one read-only connection, and a database error at
 * any point ends the reading and becomes the return value.
 */
#include "history/FileHistory.h"

#include "core/Databases.h"
#include "history/HistoryList.h"

#include <QRegularExpression>

namespace qor::history {

QString DayText(const QString& stored)
{
    // The pattern is anchored only at the start, so a time after the date is dropped: "2024-03-05
    // 10:20:00" gives "05/03/2024". The digits are not checked as a real date, and an empty text
    // comes back empty.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const auto m = iso.match(stored);
    if (!m.hasMatch())
        return stored;
    return m.captured(3) + '/' + m.captured(2) + '/' + m.captured(1);
}

std::optional<Failure> LoadFileHistory(const QString& selected, const SummaryGroup* group,
                                       QVector<FileHistoryRow>* rows)
{
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        db::RecordSet rs = index.query(
            "SELECT DateVencimento, NomeArquivo, DataImportacao, QuantidadeRegistros, TipoArquivo FROM VemlaHistory "
            "WHERE NomeArquivoGerado = ? ORDER BY DateVencimento, rowid",
            {selected});
        // Rows are appended, so whatever the caller already has in `rows` stays in front.
        for (; !rs.eof(); rs.moveNext())
            rows->append({DayText(rs.text("DateVencimento")), rs.text("NomeArquivo"),
                          DayText(rs.text("DataImportacao")), rs.text("QuantidadeRegistros"), rs.text("TipoArquivo")});

        if (selected.contains(QLatin1String("VemlaIndex"))) {
            db::Params params;
            QString where;
            if (group) {
                where = GroupCondition(*group, &params);
            } else {
                // Without the group's fields only the account name of the key is known.
                where = QStringLiteral("BasicControlAccountName = ?");
                // The second comma-separated field: "a,b,c" gives "b". A key without a comma gives
                // an empty name instead of failing.
                params << selected.split(',').value(1);
            }
            // Only the condition text is joined into the statement; the values travel in `params`,
            // in the order of its placeholders.
            db::RecordSet sums = index.query(
                "SELECT DataImportacaoArquivo, OriginalFileName, DataImportacao FROM TB_Account_Transactions_Summary3 "
                "WHERE " +
                    where + " ORDER BY rowid",
                params);
            // All matching records become one row: the texts come from the record with the lowest
            // rowid, the quantity is the number of records. No match adds nothing.
            if (sums.count() > 0)
                rows->append({DayText(sums.text("DataImportacaoArquivo")), sums.text("OriginalFileName"),
                              sums.text("DataImportacao"), QString::number(sums.count()), QStringLiteral("LW4410")});
        }
    } catch (const db::Error& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace qor::history
