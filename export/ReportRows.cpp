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

qint64 ReportRows::count(QString* error)
{
    try {
        db::Statement c = database_.prepareSingle(QStringLiteral("SELECT count(*) FROM (") + sql_ + QLatin1Char(')'));
        c.bindAll(values_);
        return c.step() ? c.columnInt64(0) : 0;
    } catch (const std::exception&) {
        *error = failure();
        return -1;
    }
}

int ReportRows::column(const QString& name) const
{
    return statement_ ? statement_->columnIndex(name) : -1;
}

} // namespace qor::exporting
