#include "core/PendingWork.h"

#include <QJsonDocument>

namespace qor::core {

namespace {
QString table(const QString& schema)
{
    return db::quoteIdentifier(schema) + '.' + QString::fromLatin1(kPendingTable);
}

void ensureTable(db::Database& conn, const QString& schema)
{
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " routine TEXT NOT NULL, work TEXT NOT NULL)")
                  .arg(table(schema)));
}
} // namespace

qint64 RecordPendingWork(db::Database& conn, const QString& routine, const QJsonObject& work, const QString& schema)
{
    ensureTable(conn, schema);
    conn.exec(QStringLiteral("INSERT INTO %1 (routine, work) VALUES (?, ?)").arg(table(schema)),
              {routine, QString::fromUtf8(QJsonDocument(work).toJson(QJsonDocument::Compact))});
    return conn.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

QVector<PendingWork> ListPendingWork(db::Database& index, const QString& routine)
{
    QVector<PendingWork> out;
    if (!index.hasTable(QString::fromLatin1(kPendingTable)))
        return out;
    db::RecordSet rs = index.query(
        QStringLiteral("SELECT id, work FROM %1 WHERE routine = ? ORDER BY id").arg(table("main")), {routine});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.push_back({rs.integer("id"), QJsonDocument::fromJson(rs.text("work").toUtf8()).object()});
    return out;
}

void ForgetPendingWork(db::Database& index, qint64 id)
{
    index.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table("main")), {id});
}

} // namespace qor::core
