#include "export/ReportRows.h"

#include "export/AssistantValues.h"

#include <QFileInfo>

namespace qor::exporting {

QString BareQuery(const QString& sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    return s;
}

QString ReportRows::failure() const
{
    return DatabaseFailureText(fileName_);
}

bool ReportRows::open(const QString& path, const db::Key& key, const core::ReportQuery& query, int busyTimeoutMs,
                      QString* error)
{
    path_ = path;
    key_ = key;
    busyTimeoutMs_ = busyTimeoutMs;
    fileName_ = QFileInfo(path).fileName();
    sql_ = BareQuery(query.sql);
    values_ = query.values;
    try {
        database_ = db::Database::open(path, key, db::Mode::ReadOnly, busyTimeoutMs);
        // A query's sort spills to a temporary file instead of memory: a whole statement's rows
        // never stay in memory at once.
        database_.exec(QStringLiteral("PRAGMA temp_store = FILE"));
        statement_.emplace(database_.prepareSingle(sql_));
        statement_->bindAll(values_);
        return true;
    } catch (const std::exception&) {
        statement_.reset();
        *error = failure();
        return false;
    }
}

bool ReportRows::next(QString* error)
{
    try {
        return statement_->step();
    } catch (const std::exception&) {
        *error = failure();
        return false;
    }
}

namespace {
// -1 on a failure.
qint64 countRows(db::Database& database, const QString& sql, const db::Params& values)
{
    try {
        db::Statement c = database.prepareSingle(QStringLiteral("SELECT count(*) FROM (") + sql + QLatin1Char(')'));
        c.bindAll(values);
        return c.step() ? c.columnInt64(0) : 0;
    } catch (const std::exception&) {
        return -1;
    }
}
} // namespace

void ReportRows::startCount()
{
    count_ = std::async(std::launch::async,
                        [path = path_, key = key_, busy = busyTimeoutMs_, sql = sql_, values = values_]() -> qint64 {
                            try {
                                // Its own thread alone uses it: no engine mutexes.
                                db::Database own =
                                    db::Database::open(path, key, db::Mode::ReadOnly, busy, db::Threads::One);
                                own.exec(QStringLiteral("PRAGMA temp_store = FILE"));
                                return countRows(own, sql, values);
                            } catch (const std::exception&) {
                                return -1;
                            }
                        });
}

qint64 ReportRows::count(QString* error)
{
    const qint64 n = count_.valid() ? count_.get() : countRows(database_, sql_, values_);
    if (n < 0)
        *error = failure();
    return n;
}

int ReportRows::column(const QString& name) const
{
    return statement_ ? statement_->columnIndex(name) : -1;
}

} // namespace qor::exporting
