/*
 * Checks how the history list is filled, labelled and sorted, and how a statement's export mark is
 * read. ListHistory puts statement rows from the .DAT files of the import folder first, then
 * summary groups from the index, and returns an error text that is empty on success. The tests
 * create files and rows through HistoryInstall and compare the display texts as well as the
 * structured group fields that a deletion works from.
 */
#include "history/HistoryList.h"
#include "tests/history/HistoryFixtures.h"

using namespace qor;
using namespace qor::history;

namespace {
// The result points into rows, so it is good only while rows is unchanged. It is null when no row
// has exactly this name, case included.
const HistoryRow* byFile(const QVector<HistoryRow>& rows, const QString& file)
{
    for (const HistoryRow& r : rows)
        if (r.file == file)
            return &r;
    return nullptr;
}
} // namespace

TEST(HistoryList, EmptyFolderAndNoSummariesGiveAnEmptyList)
{
    test::HistoryInstall h;
    QVector<HistoryRow> rows;
    EXPECT_EQ(ListHistory(h.importDir, &rows), "");
    EXPECT_TRUE(rows.isEmpty());
}

TEST(HistoryList, StatementRowsOfEveryLayoutAndOfNone)
{
    test::HistoryInstall h;
    const QDate due(2006, 4, 10);
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20, 9, 5, 7), due));
    const QString tf = h.statement(test::tfName(2, test::at(2006, 3, 21), due), "EMPRESA TF");
    // The null company leaves the company table without a new row, so the name comes from the file
    // summary, trimmed to CONTA LW.
    const QString lwD = h.statement(test::lwName(3, test::at(2006, 3, 22), due, 'D'), QString(), "  CONTA LW  ");
    // A blank company counts as none, and with no file summary name added either, the row shows
    // the not-found text. The letter X has no type text of its own, so the type stays plain
    // LW4410.
    const QString lwX = h.statement(test::lwName(4, test::at(2006, 3, 22), due, 'X'), "   ");
    const QString lower = h.statement("vemla0052003200610000020060410.dat", "MINUSCULA");
    const QString foreign = h.text("Outro.DAT", QByteArray(4096, 'x')); // not a database at all
    h.text("Leiame.txt");

    QVector<HistoryRow> rows;
    ASSERT_EQ(ListHistory(h.importDir, &rows), "");
    ASSERT_EQ(rows.size(), 6); // every ".DAT" file, in name order, nothing else

    // TF rows show the year with two digits. The file that is no database still gets a row, with
    // due date and sequence left empty, instead of failing the whole list.
    struct Case {
        QString file, due, company, seq, type;
    } cases[] = {
        {tq, "10/04/2006", "EMPRESA TESTE LTDA", "001", "Vidariziz"},
        {tf, "10/04/06", "EMPRESA TF", "002", "Vidariziz"},
        {lwD, "10/04/2006", "CONTA LW", "003", "LW4410 - Real e Dólar"},
        {lwX, "10/04/2006", "Não encontrado", "004", "LW4410"},
        {foreign, "", "Não encontrado", "", "Vidariziz"},
    };
    for (const Case& c : cases) {
        const HistoryRow* r = byFile(rows, c.file);
        ASSERT_TRUE(r) << c.file.toStdString();
        EXPECT_EQ(r->key, c.file);
        EXPECT_EQ(r->due, c.due) << c.file.toStdString();
        EXPECT_EQ(r->company, c.company) << c.file.toStdString();
        EXPECT_EQ(r->seq, c.seq) << c.file.toStdString();
        EXPECT_EQ(r->type, c.type) << c.file.toStdString();
        EXPECT_EQ(r->kind, RowKind::Statement);
    }
    ASSERT_TRUE(byFile(rows, lower));
    EXPECT_EQ(byFile(rows, lower)->company, "MINUSCULA");
}

// A more specific marker replaces a general one: LW alone gives LW4410, and the letter before _LW
// adds Real, Dólar or both. LW counts inside a word and in lower case too, as xlwx.dat shows; the
// name without it falls back to Vidariziz.
TEST(HistoryList, TypeTextsFollowTheLastMatchingMarker)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Vemla0012006041022032006100000L_LW.DAT", "LW4410 - Real"},
        {"Vemla0012006041022032006100000U_LW.DAT", "LW4410 - Dólar"},
        {"Vemla0012006041022032006100000D_LW.DAT", "LW4410 - Real e Dólar"},
        {"xlwx.dat", "LW4410"},
        {"Vemla00120032006100000060410_TF.DAT", "Vidariziz"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(StatementTypeText(name), QString::fromUtf8(type)) << name;
}

TEST(HistoryList, MissingImportFolderStillListsTheSummaryGroups)
{
    test::HistoryInstall h;
    test::HistoryInstall::summary("CONTA A", "123", "LW4410 - Real", "2006-03-15", "X.txt");
    QVector<HistoryRow> rows;
    // Error and rows are independent: the groups are filled in although the folder cannot be read,
    // so an error does not mean an empty list.
    EXPECT_NE(ListHistory(h.importDir + "/nao-existe", &rows), "");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, RowKind::SummaryGroup);
}

TEST(HistoryList, SummaryGroupsMonthBeforeYearWithStructuredFields)
{
    test::HistoryInstall h;
    h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    using H = test::HistoryInstall;
    H::summary("CONTA A  ", "123", "LW4410 - Real", "2005-12-05", "A1.txt");
    H::summary("CONTA A  ", "123", "LW4410 - Real", "2005-12-20", "A2.txt");
    H::summary("CONTA A  ", "123", "LW4410 - Real", "2006-01-05", "A3.txt");
    H::summary("CONTA A  ", "123", "LW4410 - Dólar", "2006-01-05", "A4.txt");
    H::summary("CONTA B", "456", "LW4410 - Real", "2006-03-15", "B1.txt");

    QVector<HistoryRow> rows;
    ASSERT_EQ(ListHistory(h.importDir, &rows), "");
    // One statement and four groups: the two December rows share account, company, type and month,
    // and fall together.
    ASSERT_EQ(rows.size(), 5);
    // Month descending before year descending: December 2005, March 2006, January 2006.
    QStringList order;
    // Starts at 1 because row 0 is the statement, which comes before the groups.
    for (int i = 1; i < rows.size(); ++i)
        order << rows[i].due + " " + rows[i].type;
    EXPECT_EQ(order, QStringList({"12/2005 LW4410 - Real", "03/2006 LW4410 - Real", "01/2006 LW4410 - Dólar",
                                  "01/2006 LW4410 - Real"}));

    const HistoryRow& march = rows[2];
    EXPECT_EQ(march.key, "Key2");
    // The month is unpadded here, 3, whereas the due column shows 03/2006. The group's numbers are
    // also kept as separate fields, so they need not be parsed back out of this text.
    EXPECT_EQ(march.file, "VemlaIndex,CONTA B,3,2006,LW4410 - Real");
    EXPECT_EQ(march.company, "456 - CONTA B");
    EXPECT_EQ(march.seq, "456");
    EXPECT_EQ(march.group.month, 3);
    EXPECT_EQ(march.group.year, 2006);
    EXPECT_EQ(rows[1].key, "Key1");
    EXPECT_EQ(rows[1].group.accountName, "CONTA A  "); // kept as stored, for the deletion
    EXPECT_EQ(rows[1].file, "VemlaIndex,CONTA A,12,2005,LW4410 - Real");
}

// The direction flips on each of these clicks, even when the column changes: ascending,
// descending, ascending, then descending on column 1.
TEST(HistoryList, SortToggleAndTextOrder)
{
    SortState s;
    EXPECT_FALSE(s.on());
    s.click(0);
    EXPECT_TRUE(s.ascending());
    s.click(0);
    EXPECT_FALSE(s.ascending());
    s.click(0);
    s.click(1); // another column after an ascending sort: descending
    EXPECT_EQ(s.column(), 1);
    EXPECT_FALSE(s.ascending());
    EXPECT_TRUE(s.on());

    QVector<HistoryRow> rows(3);
    rows[0].due = "15/01/2006";
    rows[1].due = "01/02/2006";
    rows[2].due = "10/01/2006";
    SortRows(rows, ColDue, true); // as text: day first
    // By date 1 February would be the latest of the three, but as text 01 comes before 10 and 15.
    EXPECT_EQ(rows[0].due, "01/02/2006");
    EXPECT_EQ(rows[2].due, "15/01/2006");
    SortRows(rows, ColDue, false);
    EXPECT_EQ(rows[0].due, "15/01/2006");

    // Company names as Portuguese readers order them.
    QVector<HistoryRow> named(5);
    // Plain character codes would put JOSÉ before JOÃO and Álvaro after Zélia, since accented
    // letters have codes above Z. The expected order ranks them with their base letters.
    const QStringList names = {"Zélia", "JOSÉ", "ALBERTO", "JOÃO", "Álvaro"};
    for (int i = 0; i < 5; ++i)
        named[i].company = names[i];
    SortRows(named, ColCompany, true);
    QStringList order;
    for (const HistoryRow& r : named)
        order << r.company;
    EXPECT_EQ(order, (QStringList{"ALBERTO", "Álvaro", "JOÃO", "JOSÉ", "Zélia"}));
}

TEST(HistoryList, ExportMarksOfAStatement)
{
    test::HistoryInstall h;
    const QString name = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // Starts as true, so that the false below proves the call has written it.
    bool exported = true;
    EXPECT_EQ(StatementWasExported(h.file(name), &exported), "");
    EXPECT_FALSE(exported);
    // The temporary connection ends with this statement, before the file is read again.
    core::openStatement(h.file(name)).exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_Export) VALUES (1, 1)");
    EXPECT_EQ(StatementWasExported(h.file(name), &exported), "");
    EXPECT_TRUE(exported);
    // A missing file gives an error, so it cannot be mistaken for a statement that was not
    // exported.
    EXPECT_NE(StatementWasExported(h.file("nao-existe.DAT"), &exported), "");
}
