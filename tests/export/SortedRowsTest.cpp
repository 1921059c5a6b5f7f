// The export's rows put in order in memory come out as the engine's ORDER BY over the same
// columns gives them, with every stored value as it was read.
#include "export/SortedRows.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace qor;
using namespace qor::exporting;

namespace {

// Turns a value read back through SortedRows into tagged text; an overload does the same for the
// engine's QVariant, so rows from both can be compared as strings. The main test takes the
// engine's ORDER BY over a table of mixed names as the expected result, loads the same rows
// unordered and compares position by position, under two memory budgets. A second test covers an
// empty load, a reload of the same object and rows with no kept columns.
QString shown(const RowValue& v)
{
    switch (v.type) {
    case db::Statement::Type::Null:
        return "null";
    case db::Statement::Type::Integer:
        return "int:" + QString::number(v.integer);
    case db::Statement::Type::Real:
        return "real:" + QString::number(v.real, 'g', 17);
    case db::Statement::Type::Text:
        return "text:" + QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size()));
    case db::Statement::Type::Blob:
        return "blob:" + QByteArray(v.bytes.data(), qsizetype(v.bytes.size())).toHex();
    }
    return {};
}

// The tags must match the other overload's: an invalid variant is SQL NULL, and 17 significant
// digits tell any two doubles apart. The blob x'c3a7' gives "blob:c3a7", so it can't pass for a
// text.
QString shown(const QVariant& v)
{
    if (!v.isValid())
        return "null";
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return "int:" + QString::number(v.toLongLong());
    case QMetaType::Double:
        return "real:" + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return "blob:" + v.toByteArray().toHex();
    default:
        return "text:" + v.toString();
    }
}

TEST(SortedRows, OrderOfTheEngineOverNamesOfEveryKind)
{
    QTemporaryDir dir;
    db::Database d = db::Database::open(dir.filePath("t.db"), db::Key(), db::Mode::Create);
    // No declared type: numbers and blobs stay what they are, beside texts compared case-blind.
    d.exec("CREATE TABLE t (name COLLATE NOCASE, id INTEGER, v, w)");
    // NOCASE folds ASCII letters only: 'Zé' equals 'zé' but not 'ZÉ'. '_', '[' and '`' lie between
    // 'Z' and 'a', so folding to upper case instead of lower would misplace them.
    const char* names[] = {"NULL",
                           "''",
                           "'a'",
                           "'A'",
                           "'b'",
                           "'B'",
                           "'_'",
                           "'['",
                           "'`'",
                           "'Zé'",
                           "'zé'",
                           "'ZÉ'",
                           "'ab'",
                           "'AB '",
                           "CAST(x'610062' AS TEXT)",
                           "CAST(x'610063' AS TEXT)",
                           "3",
                           "3.0",
                           "-2.5",
                           "x'00ff'",
                           "x'00'",
                           "'Portador 1'",
                           "'PORTADOR 1'"};
    const char* others[] = {"NULL", "7", "2.25", "'ção'", "x'c3a7'", "''"};
    const int kinds = int(std::size(names));
    d.begin();
    for (int i = 0; i < 400; ++i) {
        // 7 shares no factor with the 23 names, so all occur. Rows 20 and 168 are 'a' and 'A',
        // both with id 1: a tie under NOCASE.
        const int n = (i * 7) % kinds;
        const int id = (i * 13) % 37; // repeats: rows equal in name and number keep their reading order
        // The row's number goes into v, so two tied rows that came out swapped would still be
        // noticed.
        d.exec(QStringLiteral("INSERT INTO t VALUES (%1, %2, 'linha %3', %4)")
                   .arg(QString::fromUtf8(names[n]))
                   .arg(id)
                   .arg(i)
                   .arg(QString::fromLatin1(others[i % std::size(others)])));
    }
    d.commit();

    const db::RecordSet expected = d.query("SELECT v, w FROM t ORDER BY name, id");
    // All in memory; and in chunks of a few rows set aside in temporary files and merged.
    for (const size_t budget : {SortedRows::kMemoryBudget, size_t(600)}) {
        db::Statement q = d.prepare("SELECT v, w, name, id FROM t");
        SortedRows rows(budget);
        // Keeps the first two columns (v, w) and sorts by column 2 (name), then column 3 (id).
        rows.load(q, 2, 2, 3);
        q.reset();
        ASSERT_EQ(rows.size(), expected.count());
        std::vector<RowValue> row;
        for (int i = 0; i < expected.count(); ++i) {
            rows.row(i, row);
            ASSERT_EQ(row.size(), 2u);
            EXPECT_EQ(shown(row[0]) + " " + shown(row[1]), shown(expected.row(i)[0]) + " " + shown(expected.row(i)[1]))
                << "budget " << budget << ", row " << i;
        }
    }
}

TEST(SortedRows, NoRowsAndNoColumnsKept)
{
    QTemporaryDir dir;
    db::Database d = db::Database::open(dir.filePath("t.db"), db::Key(), db::Mode::Create);
    d.exec("CREATE TABLE t (name TEXT COLLATE NOCASE, id INTEGER)");
    SortedRows rows;
    db::Statement none = d.prepare("SELECT name, id FROM t");
    rows.load(none, 0, 0, 1);
    EXPECT_EQ(rows.size(), 0);
    d.exec("INSERT INTO t VALUES ('b', 1), ('a', 2)");
    db::Statement two = d.prepare("SELECT name, id FROM t");
    rows.load(two, 0, 0, 1);
    ASSERT_EQ(rows.size(), 2);
    // Starts with three elements to show that row() shrinks the vector to the kept columns, here
    // none.
    std::vector<RowValue> row(3);
    rows.row(1, row);
    EXPECT_TRUE(row.empty());
}

} // namespace
