/*
 * Wraps SQLite connections, optionally keyed, behind classes that release their handles themselves
 * and turn engine failures into Error exceptions. Database::open tries the file, registers the
 * name collation, applies the key and reads the schema to prove both. SQL then runs either in one
 * go, through exec, query and scalar, or step by step through a Statement, which keeps a raw
 * pointer to the connection. query copies every row into a RecordSet, so its result needs no
 * connection afterwards. Each open Database also holds a shared file lock, which isInUse looks
 * for.
 */
#include "platform/db/Database.h"

#include "platform/db/Collation.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace qor::db {

Error::Error(const QString& message, int number) : Failure(number, message), code_(number) {}

Error::Error(int number, const QString& text, int engineCode, int code) : Failure(number, text, engineCode), code_(code)
{
}

// The low byte of an extended code is its primary code: 2067, a unique violation, gives 19, the
// general constraint code. Duplicate keys and files that are no database get a Failure number and
// an engine code of 0; other errors, such as a NOT NULL violation, keep number 0 and carry the
// primary code.
Error Error::engine(int extendedCode, const QString& engineMessage, const QString& context)
{
    const int primary = extendedCode & 0xff;
    int number = 0;
    if (extendedCode == SQLITE_CONSTRAINT_UNIQUE || extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY ||
        extendedCode == SQLITE_CONSTRAINT_ROWID)
        number = Failure::kDuplicateKey;
    else if (primary == SQLITE_NOTADB)
        number = Failure::kBadPassword;
    QString text = number ? Failure::numberDescription(number) : Failure::engineDescription(primary);
    if (text.isEmpty())
        text = QStringLiteral("Erro do mecanismo de banco de dados.");
    // The engine's bare text for the code says no more than the description; its own message
    // names the table, column or trigger.
    if (!engineMessage.isEmpty() && engineMessage != QString::fromUtf8(sqlite3_errstr(primary)) &&
        engineMessage != QString::fromUtf8(sqlite3_errstr(extendedCode)))
        text += QStringLiteral(" Detalhe: ") + engineMessage;
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    return Error(number, text, number ? 0 : primary, primary);
}

bool Error::busy() const
{
    // Comparing with the plain codes is enough because engine() stores the primary one: 517, a
    // busy snapshot, is kept as 5.
    return engineCode() == SQLITE_BUSY || engineCode() == SQLITE_LOCKED;
}

// Identifiers cannot be bound as parameters, so they are quoted into the SQL, with inner quotes
// doubled: a"b becomes "a""b".
QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

namespace {

// With a connection, the code and message are read from it and rc is not used, so this must run
// before another call on that connection replaces its last error.
[[noreturn]] void fail(sqlite3* db, int rc)
{
    if (!db)
        throw Error::engine(rc, {});
    throw Error::engine(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(db, rc);
}

// Positions start at 1. An invalid variant becomes NULL. Dates go in as year-first text, so that
// comparing them as text also orders them by time; fractions of a second are dropped. The buffers
// are locals, hence SQLITE_TRANSIENT, which makes SQLite take its own copy.
void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QDate: {
            QByteArray t = v.toDate().toString("yyyy-MM-dd").toUtf8();
            rc = sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            QByteArray t = v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
            rc = sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db, rc);
}

// Follows the type stored in this row, not the declared column type, so one column may give
// different variant types. NULL becomes an invalid QVariant, which the RecordSet accessors test
// for.
QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

// SQLite compiles only the first statement of a text, and a text of blanks or comments gives a
// null statement without an error. With single set, both cases are refused: "SELECT 1; -- x"
// passes, while "SELECT 1; DELETE FROM t" throws.
sqlite3_stmt* prepareRaw(sqlite3* db, const QString& sql, bool single = false)
{
    sqlite3_stmt* st = nullptr;
    QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), text.size(), &st, &tail);
    if (rc != SQLITE_OK)
        fail(db, rc);
    if (single && !st)
        throw Error("Nenhuma instrução SQL", SQLITE_MISUSE);
    if (single) {
        // What follows may only be blanks, comments and semicolons.
        const char* end = text.constData() + text.size();
        while (tail && tail < end) {
            sqlite3_stmt* next = nullptr;
            const char* rest = nullptr;
            // Compiling the remainder is the test: success with a null statement means that piece
            // held only blanks or comments. A syntax error there is refused like a second
            // statement.
            rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &rest);
            sqlite3_finalize(next);
            if (rc != SQLITE_OK || next) {
                sqlite3_finalize(st);
                throw Error("Mais de uma instrução SQL", SQLITE_MISUSE);
            }
            // No progress means nothing is left to read; without this the loop would never end.
            if (rest == tail)
                break;
            tail = rest;
        }
    }
    return st;
}

// Finalizes on every way out, exceptions included. fail() has copied the error text into the
// exception before unwinding gets here.
struct StmtGuard {
    sqlite3_stmt* st;
    ~StmtGuard() { sqlite3_finalize(st); }
};

} // namespace

// ---- Key -------------------------------------------------------------------------------------

namespace {
// Counts the keys actually computed; one served from the cache leaves it unchanged.
std::atomic<int> gDerivations{0};
}

namespace testing {
int keyDerivations()
{
    return gDerivations;
}
} // namespace testing

Key Key::fromPassword(const QString& password)
{
    Key k;
    if (password.isEmpty())
        return k;
    static QMutex mutex;
    // Keyed by a hash of the password under a per-process random key, so the cache never holds a
    // password in clear nor a hash that could be checked against guesses outside this process.
    static QHash<QByteArray, QByteArray> cache;
    QMutexLocker lock(&mutex);
    if (sodium_init() < 0)
        throw Error("libsodium could not start", -1);
    // Drawn once per process, and only after sodium_init, which has to come before the library's
    // other calls.
    static const auto cacheKey = [] {
        QByteArray random(crypto_generichash_KEYBYTES, Qt::Uninitialized);
        randombytes_buf(random.data(), size_t(random.size()));
        return random;
    }();
    QByteArray pw = password.toUtf8();
    auto hash = [&pw](const unsigned char* key, size_t keyLen) {
        QByteArray out(32, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                           reinterpret_cast<const unsigned char*>(pw.constData()), size_t(pw.size()), key, keyLen);
        return out;
    };
    const QByteArray id = hash(reinterpret_cast<const unsigned char*>(cacheKey.constData()), size_t(cacheKey.size()));
    auto it = cache.find(id);
    if (it == cache.end()) {
        // Installation passwords are random and long: a keyed hash is enough, and it keeps
        // every open free of a slow key derivation.
        static const char context[] = "qor-database-key-v1";
        // Here the fixed context is the hash key and the password the message. The 32 bytes become
        // 64 hex digits. Changing the context, the output length or the hash would give every
        // password another key, and existing files would no longer open.
        QByteArray raw = hash(reinterpret_cast<const unsigned char*>(context), sizeof context - 1);
        it = cache.insert(id, raw.toHex());
        ++gDerivations;
        sodium_memzero(raw.data(), size_t(raw.size()));
    }
    // Only now, because the hash lambda reads this buffer by reference for both the cache id and
    // the key.
    sodium_memzero(pw.data(), size_t(pw.size()));
    k.hex_ = *it;
    return k;
}

// Gives the hex digits inside x'...' with double quotes around it. attach() cuts off exactly one
// character at each end, so the two must change together.
QByteArray Key::pragmaLiteral() const
{
    return "\"x'" + hex_ + "'\"";
}

// ---- RecordSet -------------------------------------------------------------------------------

int RecordSet::fieldIndex(const QString& field) const
{
    // Case is ignored, and of several columns with the same name the leftmost wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordSet::value(int column) const
{
    // The row is checked first, so an empty result reports a missing record even when the column
    // does not exist either.
    if (row_ < 0 || row_ >= rows_.size())
        throw Error("Nenhum registro atual.", Failure::kNoCurrentRecord);
    if (column < 0 || column >= fields_.size())
        throw Error("Item não encontrado nesta coleção.", Failure::kItemNotFound);
    return rows_[row_][column];
}

QVariant RecordSet::value(const QString& field) const
{
    int i = fieldIndex(field);
    if (i < 0)
        throw Error("Item não encontrado nesta coleção: " + field, Failure::kItemNotFound);
    return value(i);
}

QString RecordSet::text(const QString& field) const
{
    QVariant v = value(field);
    return v.isValid() ? v.toString() : QString();
}

// NULL reads as 0 here, and as an empty string in text(); isNull() is what tells them apart from
// stored values.
qint64 RecordSet::integer(const QString& field) const
{
    QVariant v = value(field);
    return v.isValid() ? v.toLongLong() : 0;
}

bool RecordSet::boolean(const QString& field) const
{
    QVariant v = value(field);
    if (!v.isValid())
        return false;
    // Flags may be stored as text: " Falso ", "0" and blanks are false, other text is true.
    // Numbers are true unless zero, so -1 counts as true.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toLower();
        return !(s.isEmpty() || s == "0" || s == "false" || s == "falso");
    }
    return v.toLongLong() != 0;
}

bool RecordSet::isNull(const QString& field) const
{
    return !value(field).isValid();
}

// ---- Statement -------------------------------------------------------------------------------

Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_)
{
    // The source is left with a null statement, which its destructor may finalize without effect.
    o.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = o.stmt_;
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const QVariant& v)
{
    bindValue(db_, stmt_, index, v);
}

void Statement::bindAll(const Params& params)
{
    // The list counts from 0 and SQL parameters from 1. Parameters beyond the end of the list keep
    // what was bound before.
    for (int i = 0; i < params.size(); ++i)
        bindValue(db_, stmt_, i + 1, params[i]);
}

void Statement::bindNull(int index)
{
    if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        fail(db_, rc);
}

void Statement::bindInt64(int index, qint64 v)
{
    if (int rc = sqlite3_bind_int64(stmt_, index, v); rc != SQLITE_OK)
        fail(db_, rc);
}

void Statement::bindText(int index, const QString& v)
{
    const QByteArray t = v.toUtf8();
    if (int rc = sqlite3_bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT); rc != SQLITE_OK)
        fail(db_, rc);
}

void Statement::bindUtf8(int index, std::string_view utf8)
{
    // SQLITE_STATIC means the bytes are not copied: the caller must keep them unchanged until the
    // parameter is bound again or cleared, or the statement is gone. A view with a null data
    // pointer binds NULL. bindText is the copying counterpart.
    if (int rc = sqlite3_bind_text(stmt_, index, utf8.data(), int(utf8.size()), SQLITE_STATIC); rc != SQLITE_OK)
        fail(db_, rc);
}

bool Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    int code = rc;
    // Takes the failed statement out of its run so that it can be used again. SQLite keeps the
    // error on the connection across this reset, where fail() then reads it.
    sqlite3_reset(stmt_);
    fail(db_, code);
}

// Also sets all parameters back to NULL. rewind() restarts the statement with its bindings kept.
void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::rewind()
{
    sqlite3_reset(stmt_);
}

void Statement::execute(const Params& params)
{
    // SQLite refuses to bind while a statement is in the middle of a run, so an earlier one is
    // ended first. Result rows are stepped over and dropped, and the closing reset leaves no
    // values bound.
    sqlite3_reset(stmt_);
    bindAll(params);
    while (step()) {
    }
    reset();
}

QVariant Statement::column(int i) const
{
    return columnValue(stmt_, i);
}
qint64 Statement::columnInt64(int i) const
{
    // SQLite converts as needed: NULL gives 0 and the text 12 gives 12.
    return sqlite3_column_int64(stmt_, i);
}

QString Statement::columnText(int i) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // NULL gives a null QString and an empty text an empty one, so isNull() on the result still
    // tells them apart.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i)) : QString();
}

// Ask before reading the value: once columnText or a similar call has converted it, SQLite no
// longer defines the type it reports.
Statement::Type Statement::columnType(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

// The view points into SQLite's own memory. It ends with the next step, reset or destruction of
// the statement, or when the same column is read as another type.
std::string_view Statement::columnUtf8(int i) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}

// Passes the value on with its stored type and without a QVariant between. The source must stand
// on a row, that is, its last step() returned true.
void Statement::bindColumn(int index, const Statement& source, int column)
{
    if (int rc = sqlite3_bind_value(stmt_, index, sqlite3_column_value(source.stmt_, column)); rc != SQLITE_OK)
        fail(db_, rc);
}

bool Statement::columnIsNull(int i) const
{
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}
int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}
QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

int Statement::columnIndex(const QString& name) const
{
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(stmt_);
}

QString Statement::parameterName(int index) const
{
    const char* name = sqlite3_bind_parameter_name(stmt_, index);
    // A bare ? has no name and gives a null string; named parameters come back with their prefix,
    // as in :id.
    return name ? QString::fromUtf8(name) : QString();
}

bool Statement::isReadOnly() const
{
    return sqlite3_stmt_readonly(stmt_) != 0;
}

// ---- Database --------------------------------------------------------------------------------

Database::Database(Database&& o) noexcept : db_(o.db_), lockFd_(o.lockFd_), path_(o.path_)
{
    // The connection pointer itself does not change in a move, so statements prepared earlier stay
    // usable. The source is emptied so that its destructor closes nothing.
    o.db_ = nullptr;
    o.lockFd_ = -1;
}

Database& Database::operator=(Database&& o) noexcept
{
    if (this != &o) {
        close();
        db_ = o.db_;
        lockFd_ = o.lockFd_;
        path_ = o.path_;
        o.db_ = nullptr;
        o.lockFd_ = -1;
    }
    return *this;
}

Database::~Database()
{
    close();
}

void Database::callDuringWork(void (*call)(), int steps)
{
    if (!db_)
        return;
    // A null function removes the callback. Otherwise it runs about every given number of the
    // engine's internal steps, with 1 as the least, since SQLite takes anything lower as switching
    // the handler off.
    if (!call) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // The function rides in the context pointer; returning 0 lets the statement go on.
    sqlite3_progress_handler(
        db_, std::max(1, steps),
        [](void* context) {
            reinterpret_cast<void (*)()>(context)();
            return 0;
        },
        reinterpret_cast<void*>(call));
}

void Database::close()
{
    if (db_) {
        // The v2 form accepts statements that are still alive: the connection is then freed when
        // the last of them is finalized, so a Statement may be destroyed after its Database.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

namespace {
// Adapts CompareNames to SQLite's callback, which passes texts by length and without a terminator.
int compareNames(void*, int na, const void* a, int nb, const void* b)
{
    return CompareNames({static_cast<const char*>(a), size_t(na)}, {static_cast<const char*>(b), size_t(nb)});
}

// One attempt at opening: the file, its key, then the schema, which proves both. On failure the
// connection is closed and the engine's extended code and own message are left for the caller.
int tryOpen(sqlite3** db, const QByteArray& path, const Key& key, int flags, int busyTimeoutMs, int* code,
            QString* message, Threads threads = Threads::Any)
{
    // Code and message belong to the connection, so they are copied out before it is closed.
    // SQLite may hand back a connection even when opening fails, and that one needs closing too.
    auto failed = [&](int rc) {
        *code = *db ? sqlite3_extended_errcode(*db) : rc;
        *message = *db ? QString::fromUtf8(sqlite3_errmsg(*db)) : QString();
        sqlite3_close_v2(*db);
        *db = nullptr;
        return rc;
    };
    int rc = sqlite3_open_v2(path.constData(), db,
                             flags | (threads == Threads::One ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX), nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    // Set before anything touches the file, so that the schema read below already waits for a lock
    // instead of failing at once.
    sqlite3_busy_timeout(*db, busyTimeoutMs);
    rc = sqlite3_create_collation_v2(*db, kNamesCollation, SQLITE_UTF8, nullptr, compareNames, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    // The key has to be given before the first read of the file. Setting it proves nothing; a
    // wrong one shows up only when the schema is read.
    if (!key.empty()) {
        QByteArray pragma = "PRAGMA key = " + key.pragmaLiteral() + ";";
        rc = sqlite3_exec(*db, pragma.constData(), nullptr, nullptr, nullptr);
        sodium_memzero(pragma.data(), pragma.size());
        if (rc != SQLITE_OK)
            return failed(rc);
    }
    rc = sqlite3_exec(*db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    return SQLITE_OK;
}
} // namespace

Database Database::open(const QString& path, const Key& key, Mode mode, int busyTimeoutMs, Threads threads)
{
    // Tells a missing file apart from one that cannot be opened. Create mode skips the check and
    // also accepts a file that already exists.
    if (mode != Mode::Create && !QFile::exists(path))
        throw Error("Arquivo não encontrado: " + path, Failure::kFileNotFound);
    Database d;
    d.path_ = path;
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == Mode::Create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                                             : SQLITE_OPEN_READWRITE;
    const QByteArray p = path.toUtf8();
    const QString context = "Não foi possível abrir o banco de dados " + path;
    int code = 0;
    QString message;
    int rc = tryOpen(&d.db_, p, key, flags, busyTimeoutMs, &code, &message, threads);
    if (rc != SQLITE_OK && code == SQLITE_READONLY_ROLLBACK) {
        // A write cut short (a killed import) left a hot journal, which only a connection that
        // may write can play back: it is undone once, then the file is opened read-only again.
        sqlite3* writer = nullptr;
        int writerCode = 0;
        QString writerMessage;
        if (tryOpen(&writer, p, key, SQLITE_OPEN_READWRITE, busyTimeoutMs, &writerCode, &writerMessage) != SQLITE_OK)
            throw Error::engine(writerCode, writerMessage,
                                context + " (a gravação interrompida nele não pôde ser desfeita)");
        // Nothing more is needed from this connection: its schema read in tryOpen already made
        // SQLite play the journal back.
        sqlite3_close_v2(writer);
        rc = tryOpen(&d.db_, p, key, flags, busyTimeoutMs, &code, &message, threads);
    }
    if (rc != SQLITE_OK) {
        // A wrong key and a file of another kind give the same engine code, so the message has to
        // name both.
        if ((code & 0xff) == SQLITE_NOTADB)
            throw Error("Senha inválida ou arquivo não é um banco de dados: " + path, Failure::kBadPassword);
        throw Error::engine(code, message, context);
    }
    d.lockFd_ = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    // Paired with isInUse(), whose exclusive attempt fails while this lock is held. Shared locks
    // do not exclude each other, so several connections can hold theirs at once. Failing to get it
    // does not fail the open.
    if (d.lockFd_ >= 0)
        ::flock(d.lockFd_, LOCK_SH | LOCK_NB);
    return d;
}

// Runs the first statement of the text only and drops its rows; execScript runs several but takes
// no parameters.
void Database::exec(const QString& sql, const Params& params)
{
    StmtGuard g{prepareRaw(db_, sql)};
    for (int i = 0; i < params.size(); ++i)
        bindValue(db_, g.st, i + 1, params[i]);
    int rc;
    while ((rc = sqlite3_step(g.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(db_, rc);
}

void Database::execScript(const QString& sql)
{
    char* err = nullptr;
    QByteArray text = sql.toUtf8();
    int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed.
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        throw Error::engine(sqlite3_extended_errcode(db_), msg);
    }
}

RecordSet Database::query(const QString& sql, const Params& params) const
{
    StmtGuard g{prepareRaw(db_, sql)};
    for (int i = 0; i < params.size(); ++i)
        bindValue(db_, g.st, i + 1, params[i]);
    RecordSet rs;
    int n = sqlite3_column_count(g.st);
    // Column names are taken before stepping, so a result without rows still knows its fields.
    for (int i = 0; i < n; ++i)
        rs.fields_ << QString::fromUtf8(sqlite3_column_name(g.st, i));
    int rc;
    while ((rc = sqlite3_step(g.st)) == SQLITE_ROW) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = columnValue(g.st, i);
        rs.rows_.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(db_, rc);
    return rs;
}

// Gives the first column of the first row. No row and a NULL value both come back as an invalid
// QVariant.
QVariant Database::scalar(const QString& sql, const Params& params) const
{
    StmtGuard g{prepareRaw(db_, sql)};
    for (int i = 0; i < params.size(); ++i)
        bindValue(db_, g.st, i + 1, params[i]);
    int rc = sqlite3_step(g.st);
    if (rc == SQLITE_ROW)
        return columnValue(g.st, 0);
    if (rc != SQLITE_DONE)
        fail(db_, rc);
    return QVariant();
}

Statement Database::prepare(const QString& sql)
{
    return Statement(db_, prepareRaw(db_, sql));
}
Statement Database::prepareSingle(const QString& sql)
{
    return Statement(db_, prepareRaw(db_, sql, true));
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}
int Database::changes() const
{
    return sqlite3_changes(db_);
}

void Database::begin()
{
    // IMMEDIATE takes the write lock now, after waiting at most the busy timeout, so a competing
    // writer shows up here and not halfway through the changes.
    check(db_, sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr));
}
void Database::commit()
{
    check(db_, sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr));
}
// Some errors make SQLite roll back on its own, and a second ROLLBACK would then fail, hence the
// test. The result is ignored because the destructor of Transaction calls this and must not throw.
void Database::rollback()
{
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
}
bool Database::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

void Database::attach(const QString& path, const QString& alias, const Key& key)
{
    if (!QFile::exists(path))
        throw Error("Arquivo não encontrado: " + path, Failure::kFileNotFound);
    // The key travels as a bound value, in the same raw form as PRAGMA key takes it.
    QByteArray keyText = key.empty() ? QByteArray() : key.pragmaLiteral().mid(1).chopped(1);
    StmtGuard g{prepareRaw(db_, "ATTACH DATABASE ? AS " + quoteIdentifier(alias) + " KEY ?")};
    QByteArray p = path.toUtf8();
    sqlite3_bind_text(g.st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(g.st, 2, keyText.constData(), keyText.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(g.st);
    // Wiped before the result is checked, so a failed attach clears it as well.
    sodium_memzero(keyText.data(), keyText.size());
    if (rc != SQLITE_DONE)
        fail(db_, rc);
    // Prove the key of the attached file.
    QString probe = "SELECT count(*) FROM " + quoteIdentifier(alias) + ".sqlite_master";
    try {
        scalar(probe);
    } catch (const Error&) {
        // Frees the alias again, so that a later attempt with another key can use the same name.
        detach(alias);
        throw Error("Senha inválida ou arquivo não é um banco de dados: " + path, Failure::kBadPassword);
    }
}

void Database::detach(const QString& alias)
{
    exec("DETACH DATABASE " + quoteIdentifier(alias));
}

QStringList Database::tables(const QString& schema) const
{
    QStringList out;
    RecordSet rs = query("SELECT name FROM " + quoteIdentifier(schema) +
                         ".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text("name");
    return out;
}

QVector<FieldInfo> Database::fields(const QString& table, const QString& schema) const
{
    QVector<FieldInfo> out;
    RecordSet rs =
        query("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?)", {table, schema});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        FieldInfo f;
        f.position = int(rs.integer("cid"));
        f.name = rs.text("name");
        f.type = rs.text("type");
        f.notNull = rs.boolean("notnull");
        f.defaultValue = rs.value("dflt_value");
        f.primaryKey = rs.integer("pk") != 0;
        out << f;
    }
    return out;
}

bool Database::hasTable(const QString& table) const
{
    // Looks in the main database only, not in attached ones, and views do not count.
    return scalar("SELECT count(*) FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE", {table})
               .toLongLong() > 0;
}

void Database::backupTo(const QString& target, const Key& key) const
{
    // Made exclusively under a hidden unpredictable name beside the target: a link planted there is
    // never followed, listings skip it and the rename stays on one file system.
    paths::TempFile temp(target, QStringLiteral("copia"));
    if (!temp.isOpen() || !temp.closeFd())
        throw Error(
            QStringLiteral("Não foi possível criar a cópia de %1: %2").arg(target, SystemErrorText(temp.error())),
            SQLITE_CANTOPEN);
    {
        Database out = Database::open(temp.path(), key, Mode::Create);
        sqlite3_backup* b = sqlite3_backup_init(out.db_, "main", db_, "main");
        if (!b)
            fail(out.db_, sqlite3_errcode(out.db_));
        // One step holds the source's read lock for the whole copy: no restart when another
        // connection writes meanwhile, and the busy timeout bounds the wait for that lock.
        const int rc = sqlite3_backup_step(b, -1);
        // Called before the result is checked, so that the backup handle is released on failure
        // too. Anything but SQLITE_DONE, even SQLITE_OK, would mean the copy is incomplete.
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            throw Error::engine(rc, {}, QStringLiteral("Cópia de ") + path_);
        // The copy must be closed before commit() gives it the target's name.
        out.close();
    }
    // Flushed before it takes the target's name, so that a power cut leaves the old copy or the new one.
    const QString error = temp.commit();
    if (!error.isEmpty())
        throw Error(error, SQLITE_CANTOPEN);
}

// ---- Transaction -----------------------------------------------------------------------------

Transaction::~Transaction()
{
    // Reached without a successful commit, on an early return, an exception or a commit that
    // threw, the changes are undone.
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    db_.commit();
    done_ = true;
}

// ---- helpers ---------------------------------------------------------------------------------

bool isInUse(const QString& path)
{
    QByteArray p = path.toUtf8();
    int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock held by any open Database makes this attempt fail, even one in this same
    // process, because flock ties the lock to the opened file and not to the process. A lock
    // gained here goes with the close below. The answer holds only for this moment, and a file
    // that cannot be opened counts as not in use.
    bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

bool hasPlainHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The 16 bytes include the terminating zero, hence the explicit length. A shorter or empty
    // file does not match.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// One parameter carries the whole list as built by JsonList, so the SQL stays the same for any
// number of values. For the values 1 and 2 the parameter is [1,2]; an empty list is [] and matches
// no row. The column goes into the SQL as given.
QString InList(const QString& column)
{
    return column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

QString JsonList(const QVariantList& values)
{
    QString out = QStringLiteral("[");
    for (const QVariant& v : values) {
        if (out.size() > 1)
            out += ',';
        if (!v.isValid() || v.isNull()) {
            out += QStringLiteral("null");
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            out += QString::number(v.toLongLong());
            continue;
        case QMetaType::Double:
        case QMetaType::Float:
            // JSON has no infinity or NaN, so those fall through to the quoted form. For the
            // others, 17 significant digits are enough to read back the same double.
            if (std::isfinite(v.toDouble())) {
                out += QString::number(v.toDouble(), 'g', 17);
                continue;
            }
            break;
        default:
            break;
        }
        out += '"';
        for (const QChar c : v.toString()) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
            } else {
                out += c;
            }
        }
        out += '"';
    }
    return out + ']';
}

} // namespace qor::db
