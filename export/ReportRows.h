#pragma once
// The rows of one report query value (SQL and bound values), streamed from its database one at
// a time: the export assistant never holds a whole result in memory.
#include "core/Amount.h"
#include "core/ReportQueries.h"
#include "platform/db/Database.h"

#include <QString>
#include <future>
#include <optional>
#include <string_view>

namespace qor::exporting {

class ReportRows {
public:
    // Opens the database read-only and prepares the query; false with `error` (the text naming
    // the database) when the file is missing, locked, no database, or the query does not run.
    bool open(const QString& path, const db::Key& key, const core::ReportQuery& query, int busyTimeoutMs,
              QString* error);
    // Counts the query's rows on a connection of its own while this one reads: the first row of
    // a sorted query costs a pass over every row, and the count another. A database that fits
    // this connection's page cache is counted by count() on this one instead.
    void startCount();
    // The next row; false at the end, or on a failure with `error` set.
    bool next(QString* error);
    // How many rows the query yields (for the bar's maximum); -1 with `error` set on a failure.
    qint64 count(QString* error);

    // Column of a result name (case-blind), -1 when the query has none.
    int column(const QString& name) const;
    // Reads of the current row; an absent column reads as Null.
    bool isNull(int column) const { return column < 0 || statement_->columnType(column) == db::Statement::Type::Null; }
    QString text(int column) const { return column < 0 ? QString() : statement_->columnText(column); }
    qint64 integer(int column) const { return column < 0 ? 0 : statement_->columnInt64(column); }
    // An amount column, stored in cents.
    core::Amount amount(int column) const { return core::Amount::fromCents(integer(column)); }
    // The stored UTF-8 bytes (empty for Null or an absent column), valid until the next row.
    std::string_view utf8(int column) const { return column < 0 ? std::string_view() : statement_->columnUtf8(column); }
    bool isInteger(int column) const
    {
        return column >= 0 && statement_->columnType(column) == db::Statement::Type::Integer;
    }

private:
    QString failure() const;

    QString path_;
    db::Key key_;
    int busyTimeoutMs_ = 0;
    std::future<qint64> count_;
    db::Database database_;
    std::optional<db::Statement> statement_;
    QString sql_;
    db::Params values_;
    QString fileName_;
};

// Query text without the ";" and blanks that may end it (so it can be wrapped).
QString BareQuery(const QString& sql);

// A bare query without the ORDER BY clause that ends it (outside parentheses, quotes and names in
// brackets), for counting its rows without sorting them; the query as given when a LIMIT or an
// OFFSET follows the order, or when it holds a comment.
QString WithoutFinalOrder(const QString& sql);

} // namespace qor::exporting
