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
        // The caller's thread alone reads it (a count apart has its own): no engine mutexes.
        database_ = db::Database::open(path, key, db::Mode::ReadOnly, busyTimeoutMs, db::Threads::One);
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
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Whether `word` (upper case) stands at `at` as a word of its own.
bool wordAt(const QString& sql, qsizetype at, QLatin1StringView word)
{
    return (at == 0 || !isWordChar(sql[at - 1])) && sql.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           (at + word.size() == sql.size() || !isWordChar(sql[at + word.size()]));
}
} // namespace

QString WithoutFinalOrder(const QString& sql)
{
    int depth = 0;
    qsizetype order = -1;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (sql.mid(i, 2) == QLatin1String("--") || sql.mid(i, 2) == QLatin1String("/*")) {
            return sql;
        } else if (depth == 0 && wordAt(sql, i, QLatin1StringView("ORDER"))) {
            qsizetype by = i + 5;
            while (by < sql.size() && sql[by].isSpace())
                ++by;
            if (by > i + 5 && wordAt(sql, by, QLatin1StringView("BY")))
                order = i;
        } else if (depth == 0 && order >= 0 &&
                   (wordAt(sql, i, QLatin1StringView("LIMIT")) || wordAt(sql, i, QLatin1StringView("OFFSET")))) {
            return sql; // the order chooses the rows
        }
    }
    return order < 0 ? sql : sql.left(order).trimmed();
}

namespace {
// -1 on a failure. The order of the rows does not change their number: counted unsorted.
qint64 countRows(db::Database& database, const QString& sql, const db::Params& values)
{
    try {
        db::Statement c = database.prepareSingle(QStringLiteral("SELECT count(*) FROM (") + WithoutFinalOrder(sql) +
                                                 QLatin1Char(')'));
        c.bindAll(values);
        return c.step() ? c.columnInt64(0) : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

// What the connection's page cache holds at most; 0 when it cannot tell.
qint64 cacheBytes(db::Database& database)
{
    try {
        db::Statement size = database.prepareSingle(QStringLiteral("PRAGMA cache_size"));
        const qint64 n = size.step() ? size.columnInt64(0) : 0;
        if (n <= 0)
            return -n * 1024; // in KiB
        db::Statement page = database.prepareSingle(QStringLiteral("PRAGMA page_size"));
        return page.step() ? n * page.columnInt64(0) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
} // namespace

void ReportRows::startCount()
{
    // A database that fits the connection's page cache is counted on it once the first row is
    // read: that pass reads no page from the file again, which costs less than a connection and a
    // thread of its own.
    if (QFileInfo(path_).size() <= cacheBytes(database_))
        return;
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
