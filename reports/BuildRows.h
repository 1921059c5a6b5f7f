#pragma once
// The rows a report build reads and writes: its query's rows streamed with the one before kept,
// typed reads of a row's fields, and prepared inserts into the report tables that bind stored
// values without a QVariant each.
#include "core/Amount.h"
#include "core/ReportQueries.h"
#include "core/TextHelpers.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace qor::reports::build {

[[noreturn]] void invalidNull(const QString& field);
[[noreturn]] void mismatch(const QString& field, const QVariant& v);
bool isEmpty(const QVariant& v);
bool isNull(const QVariant& v);
QVariant nullIfEmpty(const QString& s);

// A column of the report's query, found by name once.
struct Col {
    int i;
    const char* name;
};

using Type = db::Statement::Type;

// A stored value of a row, kept without a QVariant (whose texts cost an allocation per value): its
// type and number, or its UTF-8 bytes, whose room is kept from row to row.
struct Value {
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    std::string bytes; // Text and Blob

    // As the database layer reads it.
    QVariant variant() const
    {
        switch (type) {
        case Type::Integer:
            return QVariant(integer);
        case Type::Real:
            return QVariant(real);
        case Type::Text:
            return QVariant(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        case Type::Blob:
            return QVariant(QByteArray(bytes.data(), qsizetype(bytes.size())));
        case Type::Null:
            break;
        }
        return {};
    }
    // A text that reads the same as bytes and as a QString.
    bool asciiText() const { return type == Type::Text && core::IsAscii(bytes); }
};

// The comparison of the values as QVariants.
bool same(const Value& a, const Value& b);

using Row = std::vector<Value>;

// The rows of a query, streamed; the row before the current one is kept (runs end on a change).
class Rows {
public:
    Rows(db::Database& source, const core::ReportQuery& q) : stmt_(source.prepareSingle(q.sql))
    {
        stmt_.bindAll(q.values);
        buf_[0].resize(size_t(stmt_.columnCount()));
        buf_[1].resize(size_t(stmt_.columnCount()));
    }
    Col col(const char* name) const
    {
        const int i = stmt_.columnIndex(QString::fromLatin1(name));
        if (i < 0)
            throw Failure(Failure::kItemNotFound,
                          core::DescricaoErro(Failure::kItemNotFound) + " (" + QString::fromLatin1(name) + ")");
        return {i, name};
    }
    bool next()
    {
        if (!stmt_.step())
            return false;
        cur_ = 1 - cur_;
        Row& row = buf_[cur_];
        for (int i = 0; i < int(row.size()); ++i) {
            Value& v = row[size_t(i)];
            v.type = stmt_.columnType(i);
            switch (v.type) {
            case Type::Integer:
                v.integer = stmt_.columnInt64(i);
                break;
            case Type::Real:
                v.real = stmt_.column(i).toDouble();
                break;
            case Type::Text:
                v.bytes.assign(stmt_.columnUtf8(i));
                break;
            case Type::Blob: {
                const QByteArray b = stmt_.column(i).toByteArray();
                v.bytes.assign(b.constData(), size_t(b.size()));
                break;
            }
            case Type::Null:
                break;
            }
        }
        return true;
    }
    const Row& row() const { return buf_[cur_]; }
    const Row& previous() const { return buf_[1 - cur_]; }

private:
    db::Statement stmt_;
    Row buf_[2];
    int cur_ = 1;
};

// The sign a value gives, its ASCII bytes read without a text of their own. With `sqlText` an
// apostrophe counts as a blank, as in core::SqlTexto.
core::Sign signOf(const Value& v, bool sqlText);

// Reads of one row.
class Fields {
public:
    void on(const Row& row) { row_ = &row; }
    const Value& at(Col c) const { return (*row_)[size_t(c.i)]; }
    QVariant value(Col c) const { return at(c).variant(); }
    bool empty(Col c) const
    {
        const Value& v = at(c);
        return v.type == Type::Null || ((v.type == Type::Text || v.type == Type::Blob) && v.bytes.empty());
    }
    // A text with every apostrophe a blank; empty gives "".
    QString text(Col c) const { return core::SqlTexto(value(c)); }
    // A text as it is stored.
    QString raw(Col c) const { return core::TextoDoValor(value(c)); }
    // A text that must be there.
    QString need(Col c) const
    {
        check(c);
        return core::SqlTexto(value(c));
    }
    // Throws when the value is Null.
    void check(Col c) const
    {
        if (at(c).type == Type::Null)
            invalidNull(QString::fromLatin1(c.name));
    }
    qint64 number(Col c) const
    {
        const Value& stored = at(c);
        if (stored.type == Type::Integer)
            return stored.integer;
        const QVariant v = stored.variant();
        if (isNull(v))
            invalidNull(QString::fromLatin1(c.name));
        if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()))
            return qint64(v.toDouble());
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            mismatch(QString::fromLatin1(c.name), v);
        return n;
    }
    // The value as read, or `fallback` when empty.
    QVariant orValue(Col c, const QVariant& fallback) const { return empty(c) ? fallback : value(c); }
    // A signed amount of a sign field (apostrophes as blanks) and a cents field; both must be there.
    core::Amount signedCents(Col sign, Col amount) const
    {
        check(sign);
        return core::Amount::fromSigned(signOf(at(sign), true), number(amount));
    }
    // The same of the sign as stored.
    core::Amount signedRaw(Col sign, Col amount) const
    {
        return core::Amount::fromSigned(signOf(at(sign), false), number(amount));
    }
    // A day as "yyyy-MM-dd"; empty gives Null.
    QVariant day(Col c) const
    {
        std::string_view iso;
        if (isoDay(c, &iso))
            return QString::fromLatin1(iso.data(), qsizetype(iso.size()));
        const QVariant v = value(c);
        if (isEmpty(v))
            return {};
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString();
            if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && (t.size() == 10 || t[10] == ' ' || t[10] == 'T')) {
                bool y = false, m = false, d = false;
                const QDate date(t.left(4).toInt(&y), t.mid(5, 2).toInt(&m), t.mid(8, 2).toInt(&d));
                if (y && m && d && date.isValid())
                    return t.left(10);
            }
        }
        try {
            return core::LeData(v).date().toString(QStringLiteral("yyyy-MM-dd"));
        } catch (const ConversionError&) {
            mismatch(QString::fromLatin1(c.name), v);
        }
    }
    // The stored form "yyyy-mm-dd[ hh:mm:ss]" of a valid day in ASCII digits, without a parse per
    // row: its first ten bytes in *day.
    bool isoDay(Col c, std::string_view* day) const
    {
        const Value& v = at(c);
        if (v.type != Type::Text)
            return false;
        const std::string_view t = v.bytes;
        if (t.size() < 10 || t[4] != '-' || t[7] != '-' || (t.size() > 10 && t[10] != ' ' && t[10] != 'T'))
            return false;
        int n[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
        for (int k = 0; k < 3; ++k)
            for (int i = from[k]; i < to[k]; ++i) {
                if (t[size_t(i)] < '0' || t[size_t(i)] > '9')
                    return false;
                n[k] = n[k] * 10 + (t[size_t(i)] - '0');
            }
        if (!QDate::isValid(n[0], n[1], n[2]))
            return false;
        *day = t.substr(0, 10);
        return true;
    }

private:
    const Row* row_ = nullptr;
};

// A prepared insert bound value by value; the typed binds bind what the QVariant ones would, without
// a QVariant for a number or an ASCII text.
class Insert {
public:
    Insert(db::Database& out, const QString& table, const QStringList& columns)
        : stmt_(out.prepare(insertText(table, columns))), room_(size_t(columns.size()))
    {
    }
    Insert& operator<<(const QVariant& v)
    {
        stmt_.bind(++n_, v);
        return *this;
    }
    Insert& operator<<(const QString& v)
    {
        stmt_.bindText(++n_, v);
        return *this;
    }
    // The value as stored (<< of its QVariant).
    Insert& stored(const Value& v)
    {
        if (v.type == Type::Integer)
            stmt_.bindInt64(++n_, v.integer);
        else if (v.asciiText())
            utf8(v.bytes);
        else
            *this << v.variant();
        return *this;
    }
    // core::SqlTexto of the value (apostrophes as blanks), or core::TextoDoValor with `asStored`.
    Insert& text(const Value& v, bool asStored = false)
    {
        if (v.type == Type::Integer) {
            std::string& r = room();
            r = std::to_string(v.integer);
            utf8(r);
        } else if (v.asciiText() && (asStored || v.bytes.find('\'') == std::string::npos)) {
            utf8(v.bytes);
        } else if (v.asciiText()) {
            std::string& r = room();
            r = v.bytes;
            std::replace(r.begin(), r.end(), '\'', ' ');
            utf8(r);
        } else {
            *this << (asStored ? core::TextoDoValor(v.variant()) : core::SqlTexto(v.variant()));
        }
        return *this;
    }
    // UTF-8 bytes that stay unchanged until the row is run.
    Insert& utf8(std::string_view bytes)
    {
        // A null pointer would bind Null.
        stmt_.bindUtf8(++n_, bytes.data() ? bytes : std::string_view(""));
        return *this;
    }
    Insert& utf8(const QByteArray& bytes) { return utf8(std::string_view(bytes.constData(), size_t(bytes.size()))); }
    // The plain text of an amount, or of a rate in thousandths.
    Insert& amount(core::Amount a) { return plainUnits(a.cents(), 2); }
    Insert& thousandths(qint64 rate) { return plainUnits(rate, 3); }
    // Every row binds every parameter: nothing to clear between rows.
    void run()
    {
        Q_ASSERT(n_ == int(room_.size()));
        stmt_.step();
        stmt_.rewind();
        n_ = 0;
    }

private:
    Insert& plainUnits(qint64 units, int decimals)
    {
        std::string& r = room();
        r.clear();
        core::AppendPlainUnits(r, units, decimals, ",");
        return utf8(r);
    }
    // The next parameter's own bytes, kept until the row is run.
    std::string& room() { return room_[size_t(n_)]; }
    static QString insertText(const QString& table, const QStringList& columns)
    {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << '"' + c + '"';
            marks << QStringLiteral("?");
        }
        return "INSERT INTO " + table + " (" + quoted.join(QStringLiteral(", ")) + ") VALUES (" +
               marks.join(QStringLiteral(", ")) + ")";
    }
    db::Statement stmt_;
    std::vector<std::string> room_;
    int n_ = 0;
};

} // namespace qor::reports::build
