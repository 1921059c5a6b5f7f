/*
 * Fills an import folder and the index tables, purges a range of import days with
 * PurgeImportedData, and then compares the folder, the tables and the current statement with what
 * should be left. The result carries an error text, empty on success, the deleted names, and a map
 * from old to new names. Both ends of the range belong to it, and the statements that stay are
 * renumbered from 001 even when nothing falls in the range. A refusal must leave the files and the
 * index rows as they were.
 */
#include "history/Purge.h"
#include "tests/history/HistoryFixtures.h"

using namespace qor;
using namespace qor::history;
using H = qor::test::HistoryInstall;

TEST(Purge, DateChecks)
{
    const QDate today(2026, 5, 10);
    EXPECT_EQ(CheckPurgeDates(today.addDays(1), today.addDays(1), today),
              "As datas para exclusão não podem ser maior que a data atual.");
    // A last day after today is enough for the refusal, even when the first day is in the past.
    EXPECT_EQ(CheckPurgeDates(today.addDays(-3), today.addDays(1), today),
              "As datas para exclusão não podem ser maior que a data atual.");
    // Neither date is in the future here, so the check reaches the order of the two.
    EXPECT_EQ(CheckPurgeDates(today, today.addDays(-1), today), "A data inicial não pode ser maior que a data final.");
    // Today is not in the future, and equal dates make a valid range of one day.
    EXPECT_EQ(CheckPurgeDates(today, today, today), "");
}

TEST(Purge, DeletesTheDaysInRangeAndRenumbersTheRest)
{
    H h;
    // Outside the purged range, so a purge that judged these statements by due date would keep
    // them and fail the checks.
    const QDate due(2006, 4, 10);
    // Five statements numbered 001 to 005; the three oldest were imported in the range.
    const QString s1 = h.statement(test::tqName(1, test::at(2006, 3, 1, 0, 0, 1), due));
    const QString s2 = h.statement(test::tfName(2, test::at(2006, 3, 2), due));
    // The last second of the last day still belongs to the range.
    const QString s3 = h.statement(test::tqName(3, test::at(2006, 3, 3, 23, 59, 59), due));
    // Due inside the range but imported after it: judged by the import day.
    const QString s4 = h.statement(test::lwName(4, test::at(2006, 3, 4), QDate(2006, 3, 2), 'L'));
    // One second before the range opens. It is older than s4 but has the higher number, so the new
    // numbers below show that the order follows the old number and not the import day.
    const QString s5 = h.statement(test::tqName(5, test::at(2006, 2, 28, 23, 59, 59), due));
    // The name gives day, month, year and time after its first two letters: this one and the Me
    // file fall on 1 and 3 March and go, while the Em file is at midnight on 4 March and stays.
    h.text("Cu01032006000001tq.txt");
    h.text("Me03032006235959tq.txt");
    h.text("Em04032006000000tq.txt");
    // Here the day follows the underscore: 2 March goes, 4 March stays.
    h.text("LW4410_020320061015301.txt");
    h.text("LW4410_040320061015301.txt");
    h.text("TF_02032006101530.txt"); // archived TF files are never touched
    h.text("Cupom.txt");             // not an archive: skipped
    h.text("Vemla_manual.DAT");      // no layout: neither deleted nor renumbered

    H::history("Em04032006000000tq.txt", s4);
    H::history("Cu01032006000001tq.txt", s1); // history rows of purged statements stay
    // Import dates are stored with or without a time. B must count as 3 March although its text
    // sorts after a bare "2006-03-03". A and B go, C and D stay.
    H::reg("A.txt", "2006-03-01", s1);
    H::reg("B.txt", "2006-03-03 23:59:59", s3);
    H::reg("C.txt", "2006-03-04 00:00:00", s4);
    H::reg("D.txt", "2006-02-28 23:59:59", s5);
    core::openIndex().exec("INSERT INTO AIM_ArquivosImportados (AIM_NomeArq, AIM_DataExpurgo) VALUES "
                           "('a', '2006-03-03 12:00:00'), ('b', '2006-03-04')");
    core::openIndex().exec("INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_DataExpurgo) VALUES "
                           "(1, '2006-03-01'), (2, '2006-03-04 00:00:00'), (3, '2006-02-28 10:00:00')");
    // These two tables hold the statement's name without its four-character extension, so a
    // renumbering has to change this shorter key as well.
    const QString key4 = s4.left(s4.size() - 4), key5 = s5.left(s5.size() - 4);
    core::openIndex().exec("INSERT INTO CMP_Company (CMP_IdOld, CMP_File) VALUES (1, ?), (1, ?)", {key4, key5});
    core::openIndex().exec("INSERT INTO CDM_CardMember (CDM_IdOld, CDM_File) VALUES (7, ?)", {key5});
    // The current statement is one that will be renamed, so the session must follow it to the new
    // name.
    core::session().setStatementFile(s4);

    const PurgeResult r = PurgeImportedData(h.importDir, QDate(2006, 3, 1), QDate(2006, 3, 3));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.notes.isEmpty());
    for (const QString& gone : {s1, s2, s3, QString("Cu01032006000001tq.txt"), QString("Me03032006235959tq.txt"),
                                QString("LW4410_020320061015301.txt")})
        EXPECT_FALSE(h.exists(gone)) << gone.toStdString();
    for (const char* kept : {"Em04032006000000tq.txt", "LW4410_040320061015301.txt", "TF_02032006101530.txt",
                             "Cupom.txt", "Vemla_manual.DAT"})
        EXPECT_TRUE(h.exists(kept)) << kept;

    // The two left (004, then 005) become 001 and 002, the rest of their names unchanged.
    const QString n4 = "Vemla001" + s4.mid(8), n5 = "Vemla002" + s5.mid(8);
    // "Vemla" takes positions 0 to 4 and the number 5 to 7, so mid(8) is the part that a
    // renumbering keeps.
    EXPECT_EQ(r.renamed.value(s4), n4);
    EXPECT_EQ(r.renamed.value(s5), n5);
    EXPECT_TRUE(h.exists(n4));
    EXPECT_TRUE(h.exists(n5));
    EXPECT_FALSE(h.exists(s4));
    EXPECT_EQ(core::gstrArquivoSelecionado(), n4);

    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 2);
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado = ?", {n4}), 1);
    EXPECT_EQ(H::count("SELECT count(*) FROM AIM_ArquivosImportados"), 1);
    EXPECT_EQ(H::count("SELECT count(*) FROM Vidariziz"), 2);
    // One row moved to the new name of s4; the other still names s1, whose file is gone.
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory"), 2);
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory WHERE NomeArquivoGerado = ?", {n4}), 1);
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory WHERE NomeArquivoGerado = ?", {s1}), 1);
    EXPECT_EQ(H::count("SELECT count(*) FROM CMP_Company WHERE CMP_File IN (?, ?)",
                       {n4.left(n4.size() - 4), n5.left(n5.size() - 4)}),
              2);
    EXPECT_EQ(H::count("SELECT count(*) FROM CDM_CardMember WHERE CDM_File = ?", {n5.left(n5.size() - 4)}), 1);

    // Nothing in range: every statement keeps the number of its place, and its name.
    const PurgeResult again = PurgeImportedData(h.importDir, QDate(2005, 1, 1), QDate(2005, 1, 1));
    EXPECT_EQ(again.error, "");
    EXPECT_TRUE(again.renamed.isEmpty());
    EXPECT_TRUE(again.deleted.isEmpty());
}

TEST(Purge, SwappedNumbersAndRefusals)
{
    H h;
    const QDate due(2006, 4, 10);
    // Numbers out of place: 003 and 007 become 001 and 002.
    const QString a = h.statement(test::tqName(7, test::at(2006, 3, 9), due));
    const QString b = h.statement(test::tqName(3, test::at(2006, 3, 8), due));
    PurgeResult r = PurgeImportedData(h.importDir, QDate(2006, 1, 1), QDate(2006, 1, 1));
    ASSERT_EQ(r.error, "");
    // The range matched nothing, yet the numbers were still closed up.
    EXPECT_TRUE(h.exists("Vemla001" + b.mid(8)));
    EXPECT_TRUE(h.exists("Vemla002" + a.mid(8)));

    // A statement held open is refused before anything changes.
    const QString held = "Vemla001" + b.mid(8);
    H::reg("X.txt", "2006-03-08", held);
    {
        // The open connection is what holds the file, and it lasts until the end of this block, so
        // the purge runs while the statement is in use.
        db::Database open = core::openStatement(h.file(held));
        r = PurgeImportedData(h.importDir, QDate(2006, 3, 8), QDate(2006, 3, 8));
        EXPECT_TRUE(r.error.contains("em uso")) << r.error.toStdString();
    }
    EXPECT_TRUE(h.exists(held));
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 1);

    // More statements than the numbering holds: refused, nothing deleted.
    for (int i = 0; i < kMaxStatements; ++i)
        h.text(test::tqName(10 + i, test::at(2005, 1, 1).addSecs(i), due), {});
    // The loop adds kMaxStatements names to the two statements already there, which is two over
    // the limit. The held statement is still in the range, so its survival shows that the refusal
    // came first.
    r = PurgeImportedData(h.importDir, QDate(2006, 3, 8), QDate(2006, 3, 8));
    EXPECT_NE(r.error, "");
    EXPECT_TRUE(h.exists(held));
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 1);

    r = PurgeImportedData(h.importDir + "/nao-existe", QDate(2006, 3, 8), QDate(2006, 3, 8));
    EXPECT_NE(r.error, "");
}
