#pragma once
// The baselines' side of a report query: a connection of its own (the same raw key), the query
// prepared and its values bound through the C API, nothing of ours in the loop that steps it.
#include "core/ReportQueries.h"
#include "platform/db/Database.h"

#include <QFile>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace qor::bench {

class PlainQuery {
public:
    // Opens `path` read-only with `key` through the database layer (whatever it registers on a
    // connection, the query may use) and prepares `q` through the C API; with `tempFile` a sort
    // spills to a temporary file, as the export's connection does. ok() false after printing the
    // failure.
    PlainQuery(const QString& path, const db::Key& key, const core::ReportQuery& q, bool tempFile = true)
    {
        try {
            database_ =
                db::Database::open(path, key, db::Mode::ReadOnly, db::Database::kBusyTimeoutMs, db::Threads::One);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "plain query: %s\n", e.what());
            return;
        }
        sqlite3* db = database_.handle();
        const QByteArray sql = q.sql.toUtf8();
        if ((tempFile && sqlite3_exec(db, "PRAGMA temp_store = FILE", nullptr, nullptr, nullptr) != SQLITE_OK) ||
            sqlite3_prepare_v2(db, sql.constData(), -1, &s_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "plain query: %s\n", sqlite3_errmsg(db));
            return;
        }
        for (int i = 0; i < q.values.size(); ++i) {
            const QVariant& v = q.values[i];
            if (v.isNull())
                sqlite3_bind_null(s_, i + 1);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
                sqlite3_bind_int64(s_, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(s_, i + 1, v.toDouble());
            else {
                texts_.push_back(v.toString().toStdString());
                sqlite3_bind_text(s_, i + 1, texts_.back().data(), int(texts_.back().size()), SQLITE_TRANSIENT);
            }
        }
    }
    ~PlainQuery() { sqlite3_finalize(s_); }
    PlainQuery(const PlainQuery&) = delete;
    PlainQuery& operator=(const PlainQuery&) = delete;

    bool ok() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }
    // The column of a result name (case-blind), -1 when absent.
    int column(const char* name) const
    {
        for (int i = 0, n = sqlite3_column_count(s_); i < n; ++i)
            if (sqlite3_stricmp(sqlite3_column_name(s_, i), name) == 0)
                return i;
        return -1;
    }

private:
    db::Database database_;
    sqlite3_stmt* s_ = nullptr;
    std::vector<std::string> texts_;
};

} // namespace qor::bench
