#pragma once
// Encrypted database files (SQLCipher). Every value is a bound parameter; no SQL text is
// ever built from outside input.
#include "platform/failure/Failure.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qor::db {

// A failure of the database layer; the message never contains a key.
class Error : public Failure {
public:
    // A failure under one of the system's numbers (Failure::kNoCurrentRecord, kItemNotFound, ...).
    Error(const QString& message, int number);
    // A failure of the engine, from its extended result code and its own message: a unique or
    // primary-key violation is Failure::kDuplicateKey, a file that is no database (or a wrong key)
    // Failure::kBadPassword; any other has no number and keeps the engine's code. The text is the
    // Portuguese description, after `context` when given, with the engine's message as detail
    // when it says more than the bare code does.
    static Error engine(int extendedCode, const QString& engineMessage, const QString& context = {});
    // The engine's primary result code; for a failure under a system number, that number.
    int code() const { return code_; }
    // Another connection holds the database or one of its tables.
    bool busy() const;

private:
    Error(int number, const QString& text, int engineCode, int code);
    int code_;
};

// An identifier (table, column, index, schema name) quoted for SQL text.
QString quoteIdentifier(const QString& name);

// Raw 256-bit key derived once per process from an installation password.
// An empty password means "no key" (the report database).
class Key {
public:
    Key() = default;
    static Key fromPassword(const QString& password);
    bool empty() const { return hex_.isEmpty(); }
    // The pragma literal x'...'; only the db layer uses it.
    QByteArray pragmaLiteral() const;

private:
    QByteArray hex_;
};

using Params = QVector<QVariant>;

class Database;

// A read-only record set: rows fetched in full, fields addressed by name (case-blind) or index.
class RecordSet {
public:
    RecordSet() = default;
    bool eof() const { return row_ >= rows_.size(); }
    bool bof() const { return row_ < 0 || rows_.isEmpty(); }
    int count() const { return rows_.size(); }
    void moveFirst() { row_ = 0; }
    void moveNext() { ++row_; }
    void moveTo(int row) { row_ = row; }
    int position() const { return row_; }
    QVariant value(const QString& field) const;
    QVariant value(int column) const;
    QString text(const QString& field) const;   // Null gives ""
    qint64 integer(const QString& field) const; // Null gives 0
    bool boolean(const QString& field) const;   // any non-zero is true
    bool isNull(const QString& field) const;
    int fieldIndex(const QString& field) const; // -1 when absent
    const QStringList& fields() const { return fields_; }
    const QVector<QVariant>& row(int r) const { return rows_[r]; }

private:
    friend class Database;
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
    int row_ = 0;
};

// A prepared statement for hot loops (bind, step, reset).
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();
    void bind(int index, const QVariant& v); // 1-based
    void bindAll(const Params& params);
    // Typed binds for hot loops, without a QVariant per value.
    void bindNull(int index);
    void bindInt64(int index, qint64 v);
    void bindText(int index, const QString& v);
    // UTF-8 bytes used in place: they must stay unchanged until the next step() or reset().
    void bindUtf8(int index, std::string_view utf8);
    // Binds the values as parameters 1, 2, ... by their types (integers, QString, UTF-8 bytes in
    // place, nullptr or an empty optional for Null), without a QVariant.
    template <class... Values> void bindValues(const Values&... values)
    {
        int index = 0;
        (bindTyped(++index, values), ...);
    }
    // bindValues(), run to the end, reset.
    template <class... Values> void run(const Values&... values)
    {
        reset();
        bindValues(values...);
        while (step()) {
        }
        reset();
    }
    // Runs the statement; true while a row is available.
    bool step();
    void reset();
    // Ready to run again, the bound values kept (a loop that binds every parameter each time).
    void rewind();
    // One-shot: bind, run to the end, reset.
    void execute(const Params& params);
    QVariant column(int i) const;
    // Typed reads of the current row: Null gives 0 or the null QString.
    qint64 columnInt64(int i) const;
    QString columnText(int i) const;
    // The stored type of a column of the current row.
    enum class Type { Integer, Real, Text, Blob, Null };
    Type columnType(int i) const;
    // The UTF-8 bytes of a column of the current row, valid until the next step() or reset().
    std::string_view columnUtf8(int i) const;
    // Binds the value of `source`'s column in its current row as it is stored (type and bytes).
    void bindColumn(int index, const Statement& source, int column);
    bool columnIsNull(int i) const;
    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const; // case-blind; -1 when absent
    // Named parameters (":name"), 1-based; positional ones have an empty name.
    int parameterCount() const;
    QString parameterName(int index) const;
    // True when running the statement cannot change a database file.
    bool isReadOnly() const;

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    void bindTyped(int index, qint64 v) { bindInt64(index, v); }
    void bindTyped(int index, const QString& v) { bindText(index, v); }
    void bindTyped(int index, std::string_view v) { bindUtf8(index, v); }
    void bindTyped(int index, std::nullptr_t) { bindNull(index); }
    template <class T> void bindTyped(int index, const std::optional<T>& v)
    {
        if (v)
            bindTyped(index, *v);
        else
            bindNull(index);
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

struct FieldInfo {
    QString name;
    QString type;
    QVariant defaultValue;
    bool notNull = false;
    bool primaryKey = false;
    int position = 0;
};

enum class Mode { ReadWrite, ReadOnly, Create };
// Any: the connection may be used from several threads (SQLite serialises each call with its
// mutex). One: a single thread owns it, without that mutex.
enum class Threads { Any, One };

class Database {
public:
    Database() = default;
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // How long a statement waits for a lock that another connection holds, unless told otherwise.
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens a file with its key. Throws Error when the file is missing (unless Create), the key
    // is wrong, or the file is not a database.
    static Database open(const QString& path, const Key& key, Mode mode = Mode::ReadWrite,
                         int busyTimeoutMs = kBusyTimeoutMs, Threads threads = Threads::Any);

    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }
    void close();

    void exec(const QString& sql, const Params& params = {});
    // Executes several statements without parameters (schema scripts).
    void execScript(const QString& sql);
    RecordSet query(const QString& sql, const Params& params = {}) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {}) const;
    Statement prepare(const QString& sql);
    // As prepare, but refuses a text that holds more than one statement.
    Statement prepareSingle(const QString& sql);
    qint64 lastInsertId() const;
    int changes() const;

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Another file in the same connection, for one transaction over both.
    void attach(const QString& path, const QString& alias, const Key& key);
    void detach(const QString& alias);

    QStringList tables(const QString& schema = "main") const;
    QVector<FieldInfo> fields(const QString& table, const QString& schema = "main") const;
    bool hasTable(const QString& table) const;

    // Copies this live database into `target` (online backup), keeping its key. The copy is
    // taken in one step, so it is consistent while other connections write, under a temporary
    // name beside the target that is renamed over it when complete; a failure leaves neither.
    // A source that another connection keeps locked is waited for up to the busy timeout, then
    // the copy fails with SQLITE_BUSY.
    void backupTo(const QString& target, const Key& key) const;

    // Calls `call` every `steps` steps of the engine while a statement of this connection runs:
    // a long query lets the interface breathe. nullptr stops the calls.
    void callDuringWork(void (*call)(), int steps = 20000);

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;
    QString path_;
};

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction();
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

// True when another connection (this process or another) holds the database open.
bool isInUse(const QString& path);

// A list of values of any length bound as one parameter: InList("col") gives
// "col IN (SELECT value FROM json_each(?))" and JsonList(values) the value to bind there.
// Numbers stay numbers and texts texts, so the column's own comparison applies.
QString InList(const QString& column);
QString JsonList(const QVariantList& values);

// Whether a file starts with the plain SQLite header (i.e. is not encrypted).
bool hasPlainHeader(const QString& path);

namespace testing {
// Key derivations done in this process (each password is derived once).
int keyDerivations();
} // namespace testing

// Properties of fields that the engine has no place for; kept in a table of each database.
inline constexpr const char* kFieldPropsTable = "qor_field_props";

} // namespace qor::db
