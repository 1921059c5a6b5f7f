// The export's rows are counted for the bar without sorting them: the count drops the query's own
// ORDER BY and nothing else, and gives the number of rows stepped whether the database is small
// enough to be counted on the reading connection or is counted on one of its own.
#include "export/ReportRows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::exporting;

TEST(ReportRows, WithoutFinalOrderDropsOnlyTheOuterOrder)
{
    struct Case {
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT a FROM t ORDER BY a", "SELECT a FROM t"},
        {"select a from t order\n by a desc, b COLLATE PTBR", "select a from t"},
        {"SELECT a FROM t", "SELECT a FROM t"},
        // Orders inside parentheses, quotes or names are not the query's own.
        {"SELECT a FROM (SELECT a FROM t ORDER BY a) WHERE a IN (SELECT b FROM u ORDER BY b)",
         "SELECT a FROM (SELECT a FROM t ORDER BY a) WHERE a IN (SELECT b FROM u ORDER BY b)"},
        {"SELECT row_number() OVER (ORDER BY a) FROM t ORDER BY a", "SELECT row_number() OVER (ORDER BY a) FROM t"},
        {"SELECT a FROM t WHERE b = 'x ORDER BY a' AND c = 'it''s'",
         "SELECT a FROM t WHERE b = 'x ORDER BY a' AND c = 'it''s'"},
        {"SELECT [order by], \"ORDER BY\", `order by` FROM t", "SELECT [order by], \"ORDER BY\", `order by` FROM t"},
        {"SELECT SORT_ORDER, ORDERBY FROM t ORDER BY SORT_ORDER", "SELECT SORT_ORDER, ORDERBY FROM t"},
        {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1", "SELECT a FROM t UNION SELECT b FROM u"},
        // The order chooses the rows, or the text cannot be read with certainty: as given.
        {"SELECT a FROM t ORDER BY a LIMIT 3", "SELECT a FROM t ORDER BY a LIMIT 3"},
        {"SELECT a FROM t ORDER BY a LIMIT -1 OFFSET 2", "SELECT a FROM t ORDER BY a LIMIT -1 OFFSET 2"},
        {"SELECT a FROM t -- (\nORDER BY a", "SELECT a FROM t -- (\nORDER BY a"},
        {"SELECT a /* ' */ FROM t ORDER BY a", "SELECT a /* ' */ FROM t ORDER BY a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithoutFinalOrder(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

TEST(ReportRows, CountIsTheNumberOfRowsSmallOrLarge)
{
    QTemporaryDir dir;
    for (const bool large : {false, true}) {
        const QString path = dir.filePath(large ? "large.db" : "small.db");
        {
            db::Database d = db::Database::open(path, db::Key(), db::Mode::Create);
            d.exec("CREATE TABLE t (name TEXT, n INTEGER)");
            for (int i = 0; i < 50; ++i)
                d.exec("INSERT INTO t VALUES (?, ?)", {QStringLiteral("N%1").arg(i % 7), i});
            // Past any page cache a connection starts with: the count runs on its own connection.
            if (large)
                d.exec("CREATE TABLE pad AS SELECT zeroblob(8 << 20) AS b");
        }
        struct Case {
            core::ReportQuery query;
            qint64 rows;
        };
        const Case cases[] = {
            {{"SELECT name, n FROM t WHERE n >= ? ORDER BY name COLLATE PTBR, n DESC", {10}, {}}, 40},
            {{"SELECT name FROM t ORDER BY n LIMIT 5 OFFSET 43", {}, {}}, 5},
            {{"SELECT name, count(*) FROM t GROUP BY name ORDER BY 2;", {}, {}}, 7},
        };
        for (const Case& c : cases) {
            // As the exports do: the count asked for once the first row is read.
            ReportRows rows;
            QString error;
            ASSERT_TRUE(rows.open(path, db::Key(), c.query, 1000, &error)) << error.toStdString();
            rows.startCount();
            ASSERT_TRUE(rows.next(&error));
            EXPECT_EQ(rows.count(&error), c.rows) << large << " " << c.query.sql.toStdString();
            qint64 stepped = 1;
            while (rows.next(&error))
                ++stepped;
            EXPECT_EQ(stepped, c.rows);
            EXPECT_EQ(error, QString());
        }
    }
}
