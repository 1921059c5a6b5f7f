// What the LW batch import leaves for the history list: the account-summary groups of files
// without due date (replaced by the next import of the same company, month and type) and the
// name of an LW statement from its file summary.
#include "history/HistoryList.h"
#include "import/LwImport.h"
#include "tests/import/LwSample.h"

using namespace qor;
namespace s = qor::test::lwfile;

namespace {

class LwHistoryTest : public s::LwFixture {
protected:
    QStringList listed()
    {
        QVector<history::HistoryRow> rows;
        EXPECT_EQ(history::ListHistory(importDir, &rows), "");
        QStringList out;
        for (const history::HistoryRow& r : rows)
            out << QStringList{r.due, r.company, r.seq, r.file, r.type}.join('|');
        return out;
    }

    // A file without due date: two control accounts and the requesting account `name`.
    void importWithoutDueDate(const QString& file, const std::string& date, const std::string& name)
    {
        s::AccountSummary a;
        a.cycleAccount = "";
        s::AccountSummary b = a;
        b.account = "CONTA02";
        receive(file,
                s::file({s::header("123456789", date), s::layout3(a), s::layout3(b), s::layout4({.name = name})}));
        ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
    }
};

} // namespace

TEST_F(LwHistoryTest, AccountSummaryGroupsShowAndAreReplaced)
{
    importWithoutDueDate("LW_A.txt", "20240315", "CONTA REQUISITANTE");
    importWithoutDueDate("LW_B.txt", "20240410", "CONTA DE ABRIL");
    EXPECT_EQ(listed(), (QStringList{"04/2024|123456789 - CONTA DE ABRIL|123456789|VemlaIndex,CONTA DE ABRIL,4,2024,"
                                     "LW4410 - Real|LW4410 - Real",
                                     "03/2024|123456789 - CONTA REQUISITANTE|123456789|VemlaIndex,CONTA "
                                     "REQUISITANTE,3,2024,LW4410 - Real|LW4410 - Real"}));

    // The same company, month and type again: its group takes the place of the earlier one.
    importWithoutDueDate("LW_C.txt", "20240328", "CONTA NOVA");
    EXPECT_EQ(listed(), (QStringList{"04/2024|123456789 - CONTA DE ABRIL|123456789|VemlaIndex,CONTA DE ABRIL,4,2024,"
                                     "LW4410 - Real|LW4410 - Real",
                                     "03/2024|123456789 - CONTA NOVA|123456789|VemlaIndex,CONTA NOVA,3,2024,"
                                     "LW4410 - Real|LW4410 - Real"}));
    EXPECT_EQ(historyRows().size(), 2);
}

TEST_F(LwHistoryTest, AnLwStatementWithoutCompanyNamesIsNamedByItsFileSummary)
{
    receive("LW_S.txt", s::file({s::header(), s::layout3({}), s::layout4({.name = "REQUISITANTE S A"})}));
    ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
    const QStringList rows = listed();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("10/04/2024|REQUISITANTE S A|001|Vemla001")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("L_LW.DAT|LW4410 - Real"));
}
