/*
 * Reads the latest transfer jobs from stu_logs and turns their stored values into what a list and
 * its details show. LoadLogRows passes the dates through ShownDateTime but keeps the memo as
 * stored, the form StatusImageOf and MemoDetails work on. CleanReprocessDate and
 * ReprocessDateAccepted form a separate pair for a typed date: cleaning comes first, then the
 * check.
 */
#include "reception/ReceptionLog.h"

#include "core/Databases.h"

#include <QDateTime>

namespace qor::reception {

// The transfer flag outranks the memo. A null memo counts as Pendent, while an empty one is
// NotRecognized.
StatusImage StatusImageOf(bool transferred, const QVariant& memo)
{
    if (transferred)
        return StatusImage::Recognized;
    if (!memo.isValid() || memo.isNull())
        return StatusImage::Pendent;
    const QString text = memo.toString();
    if (text.contains(QStringLiteral("Não há arquivos disponíveis para download")) ||
        text.contains(QStringLiteral("EOF - Não há arquivos para retornar")))
        return StatusImage::NotFile;
    return StatusImage::NotRecognized;
}

QString ShownDateTime(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    const QString text = stored.toString();
    const QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // 2024-03-05 14:07:09 becomes 05/03/2024 14:07:09; text in another form is shown as stored.
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : text;
}

QString LoadLogRows(QVector<LogRow>* rows)
{
    rows->clear();
    try {
        const db::Database index = core::openIndex(db::Mode::ReadOnly);
        db::RecordSet rs =
            index.query(QStringLiteral("SELECT * FROM stu_logs ORDER BY id DESC LIMIT ?"), {kListedJobs});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            LogRow r;
            r.id = rs.integer("id");
            r.fileName = rs.text("file_name");
            r.connectionDate = ShownDateTime(rs.value("connection_date"));
            r.startTransfer = ShownDateTime(rs.value("start_transfer"));
            r.endTransfer = ShownDateTime(rs.value("end_transfer"));
            r.bytes = rs.text("bytes_transfer");
            // Null is kept apart from empty text because StatusImageOf gives them different
            // images.
            r.memo = rs.isNull("memo") ? QVariant() : QVariant(rs.text("memo"));
            r.transferred = rs.boolean("file_transfer");
            rows->push_back(r);
        }
    } catch (const std::exception& e) {
        // Rows read before the failure are dropped, so an error text comes with an empty list.
        rows->clear();
        return FormatFailure(e, FailureLayout::NumberDashText);
    }
    return {};
}

QString MemoDetails(const QVariant& memo)
{
    QString text = memo.isValid() && !memo.isNull() ? memo.toString() : QString();
    text.replace(QStringLiteral("|*|"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("|#|"), QStringLiteral("\r\n") + QString(165, '-') + QStringLiteral("\r\n"));
    return QStringLiteral("# D E T A L H E S  D A  C O N E X Ã O #") + text;
}

QString CleanReprocessDate(const QString& typed)
{
    QString out;
    for (QChar c : typed)
        if (c != ' ' && c != '/' && c != '.')
            out += c;
    return out;
}

// Checks the form only: "05/03/2024" cleaned to "05032024" passes, while "05-03-2024" keeps its
// hyphens and fails with ten characters.
bool ReprocessDateAccepted(const QString& cleaned)
{
    if (cleaned.size() != 8)
        return false;
    for (QChar c : cleaned)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace qor::reception
