/*
 * Pins down the file names of the statement databases and what rests on them: parsing a name into
 * its parts and building it back, numbering and finding statements in a folder, and creating a new
 * database from the working model. The last test runs the calls in their working order:
 * nextStatementSequence gives the number, buildStatementName the name, createStatementDatabase the
 * file, and openStatement reads it. An empty string means success from createStatementDatabase and
 * "not found" from findStatementDatabase.
 */
#include "import/StatementNames.h"
#include "core/Databases.h"
#include "import/StatementDatabase.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace qor;

TEST(StatementNames, LayoutsRoundTrip)
{
    struct Case {
        QString name;
        import::StatementKind kind;
        // The sequence has at least three digits and grows to four from 1000 on. Everything behind
        // it then moves by one place, so fixed offsets from the left cannot serve both widths.
        int sequence;
        // The import time has the same form in all three layouts, day first: 16122026101510 is 16
        // December 2026, 10:15:10.
        QDateTime imported;
        // The due date changes form and place with the layout: TQ ends in 20261220, TF ends in the
        // short 250131, and LW has 20240315 before the import time.
        QDate due;
        // Only the LW names carry a letter; for TQ and TF the parser must give a null QChar.
        QChar currency;
    } cases[] = {
        {"Vemla0031612202610151020261220.DAT",
         import::StatementKind::TQ,
         3,
         {QDate(2026, 12, 16), QTime(10, 15, 10)},
         QDate(2026, 12, 20),
         QChar()},
        {"Vemla10001612202610151020261220.DAT",
         import::StatementKind::TQ,
         1000,
         {QDate(2026, 12, 16), QTime(10, 15, 10)},
         QDate(2026, 12, 20),
         QChar()},
        {"Vemla00705012025143022250131_TF.DAT",
         import::StatementKind::TF,
         7,
         {QDate(2025, 1, 5), QTime(14, 30, 22)},
         QDate(2025, 1, 31),
         QChar()},
        {"Vemla100105012025143022250131_TF.DAT",
         import::StatementKind::TF,
         1001,
         {QDate(2025, 1, 5), QTime(14, 30, 22)},
         QDate(2025, 1, 31),
         QChar()},
        {"Vemla0122024031502042024143005D_LW.DAT",
         import::StatementKind::LW,
         12,
         {QDate(2024, 4, 2), QTime(14, 30, 5)},
         QDate(2024, 3, 15),
         QChar('D')},
        {"Vemla99992024031502042024143005L_LW.DAT",
         import::StatementKind::LW,
         9999,
         {QDate(2024, 4, 2), QTime(14, 30, 5)},
         QDate(2024, 3, 15),
         QChar('L')},
    };
    for (const Case& c : cases) {
        const auto n = import::parseStatementName(c.name);
        // A fatal check, because the lines below dereference the result.
        ASSERT_TRUE(n) << c.name.toStdString();
        EXPECT_EQ(n->kind, c.kind);
        EXPECT_EQ(n->sequence, c.sequence);
        EXPECT_EQ(n->imported, c.imported);
        EXPECT_EQ(n->due, c.due);
        EXPECT_EQ(n->currency, c.currency);
        // Building the name back from the parsed parts shows that no part is lost and that the
        // zeros return: sequence 3 becomes 003 again.
        EXPECT_EQ(import::buildStatementName(*n), c.name);
    }
    EXPECT_TRUE(import::parseStatementName("vemla0031612202610151020261220.dat")); // letter case of the ends

    // The right number of digits is not enough, the date must exist too: 007 05012025 143022
    // 250231 has the 23 digits of a TF name and is refused for its 31 February.
    for (const char* bad : {"VemlaIndex.DAT", "Vemla031612202610151020261220.DAT", // two-digit sequence
                            "Vemla0033212202610151020261220.DAT",                  // day 32
                            "Vemla0031612202625151020261220.DAT",                  // hour 25
                            "Vemla0031612202610151020261320.DAT",                  // month 13
                            "Vemla00705012025143022250231_TF.DAT",                 // 31 February
                            "Vemla0122024031502042024143005_LW.DAT",               // no letter
                            "Vemla003161220261015102026122A.DAT", "Vemla0031612202610151020261220.TXT",
                            "Outro0031612202610151020261220.DAT"})
        EXPECT_FALSE(import::parseStatementName(bad)) << bad;
}

TEST(StatementNames, SequenceAndLookupInTheFolder)
{
    QTemporaryDir dir;
    // A folder without statements starts the numbering at 1.
    EXPECT_EQ(import::nextStatementSequence(dir.path()), 1);
    const QStringList files = {"Vemla0010101202510000020250110.DAT",     // TQ due 2025-01-10
                               "Vemla00201012025100000250110_TF.DAT",    // TF due 2025-01-10
                               "Vemla0032025011501012025101500D_LW.DAT", // LW due 2025-01-15, imported at 10:15 in 2025
                               "Vemla0042025101502012025101500D_LW.DAT", // LW due 2025-10-15
                               "vemla005x.dat",                          // counts, though no layout
                               "VemlaIndex.DAT.bak",
                               "Outro.DAT"};
    // One byte of content will do, since these lookups go by the names alone.
    for (const QString& f : files)
        test::writeFile(dir.filePath(f), "x");
    // One above the highest number found. That number is the 5 of vemla005x.dat, in small letters
    // and without a valid layout; counting only well-formed names would give 4 + 1 = 5 and use its
    // number a second time.
    EXPECT_EQ(import::nextStatementSequence(dir.path()), 6);

    // The TQ statement has the same due date, so the kind must take part in the match. The result
    // is the bare file name, not a path.
    EXPECT_EQ(import::findStatementDatabase(dir.path(), import::StatementKind::TF, QDate(2025, 1, 10)),
              "Vemla00201012025100000250110_TF.DAT");
    EXPECT_EQ(import::findStatementDatabase(dir.path(), import::StatementKind::TF, QDate(2025, 1, 11)), "");
    // The LW name whose import time holds the digits 20251015 is passed over.
    EXPECT_EQ(import::findStatementDatabase(dir.path(), import::StatementKind::LW, QDate(2025, 10, 15), 'D'),
              "Vemla0042025101502012025101500D_LW.DAT");
    // For LW the currency letter belongs to the key: the same due date with the other letter finds
    // nothing.
    EXPECT_EQ(import::findStatementDatabase(dir.path(), import::StatementKind::LW, QDate(2025, 10, 15), 'L'), "");
    EXPECT_EQ(import::findStatementDatabase(dir.path(), import::StatementKind::TQ, QDate(2025, 1, 10)),
              "Vemla0010101202510000020250110.DAT");
}

TEST(StatementDatabase, CopiesTheWorkingModel)
{
    test::TempInstall install;
    QTemporaryDir dir;
    // A mark in the working model shows the copy is of it, not of the shipped one.
    core::openModel().exec("INSERT INTO IGA_IndGasto (IGA_Codigo, IGA_Nome) VALUES (77, 'MARCA DO MODELO')");

    // The folder is still empty, so the sequence is 1 and the name begins with Vemla001.
    const QString name =
        import::buildStatementName({import::StatementKind::TQ, import::nextStatementSequence(dir.path()),
                                    QDateTime(QDate(2026, 12, 16), QTime(10, 15, 10)), QDate(2026, 12, 20), QChar()});
    QString path;
    ASSERT_EQ(import::createStatementDatabase(dir.path(), name, &path), "");
    EXPECT_EQ(path, QDir(dir.path()).filePath("Vemla0011612202610151020261220.DAT"));

    db::Database s = core::openStatement(path);
    EXPECT_EQ(s.scalar("SELECT IGA_Nome FROM IGA_IndGasto WHERE IGA_Codigo = 77").toString(), "MARCA DO MODELO");
    struct Table {
        const char* name;
        int columns;
    } tables[] = {{"EMP_Empresa", 20},
                  {"CCO_CentroCusto", 4},
                  {"CMR_CardMember", 12},
                  {"TRA_Transacao", 13},
                  {"TAX_Juros", 6},
                  {"IGA_IndGasto", 2},
                  {"TB_Transactions_Summary2", 34},
                  {"TB_Account_Transactions_Summary3", 30},
                  {"TB_Overall_File_Summary4", 35}};
    // The column counts fix the schema of the model; a column added to or taken from one of these
    // tables has to be followed here.
    for (const Table& t : tables)
        EXPECT_EQ(s.fields(t.name).size(), t.columns) << t.name;
    // New transactions are not exported yet; the counter is the database's.
    s.exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_ValTransa) VALUES (376612345678901, 12345)");
    EXPECT_EQ(s.scalar("SELECT TRA_Export FROM TRA_Transacao").toInt(), 0);
    // A card number of 15 digits does not fit a 32-bit integer, so it has to be read with
    // toLongLong.
    EXPECT_EQ(s.scalar("SELECT TRA_NumCartaoGasto FROM TRA_Transacao").toLongLong(), 376612345678901LL);
    s.close();

    EXPECT_TRUE(import::createStatementDatabase(dir.path(), name).contains("já existe")); // never replaced
    // A missing folder is reported, not created.
    EXPECT_TRUE(
        import::createStatementDatabase(dir.filePath("nada"), name).startsWith("A pasta de importação não existe"));
}
