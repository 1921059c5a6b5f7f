/*
 * Checks what deleting a history entry removes and what it must leave, using files in a temporary
 * import folder and rows in the index database. The deletion tests build statements, archives and
 * index rows through HistoryInstall, call DeleteStatement or DeleteSummaryGroup, then look at the
 * folder and count rows with SQL. The result carries two separate answers: error is empty when the
 * deletion went through, and notes names what was left or not found along the way. Setups often
 * pair an item that belongs to the deleted entry with a near match that has to survive.
 */
#include "history/HistoryDelete.h"
#include "history/HistoryList.h"
#include "tests/history/HistoryFixtures.h"

using namespace qor;
using namespace qor::history;
using H = qor::test::HistoryInstall;

TEST(HistoryDelete, ArchivePatterns)
{
    QDate day;
    QString received;
    // The stamp is ddMMyyyy followed by HHmmss, 14 digits in all: 20032006 and 093000 give 20
    // March 2006.
    EXPECT_TRUE(IsTqArchive("Em20032006093000tq.txt", &day));
    EXPECT_EQ(day, QDate(2006, 3, 20));
    EXPECT_TRUE(IsTqArchive("cu20032006093000TQ.TXT"));
    EXPECT_FALSE(IsTqArchive("Cu2003200609300tq.txt")); // 13 digits
    EXPECT_FALSE(IsTqArchive("Cupom.txt"));
    EXPECT_FALSE(IsTqArchive("Cu99999999093000tq.txt")); // no date

    // The name is cut at the stamp's "_", not at the first one.
    EXPECT_TRUE(IsLwArchive("LW4410_EMPRESA_X_220320061015301.txt", &received, &day));
    // The 15 digits are the date 22032006, the time 101530 and the counter 1. What stands before
    // them is the received name, so the underscores in LW4410_EMPRESA_X survive and the extension
    // is put back.
    EXPECT_EQ(received, "LW4410_EMPRESA_X.txt");
    EXPECT_EQ(day, QDate(2006, 3, 22));
    // The counter may have more than one digit, here 12. The received name ends in a lower-case
    // .txt although the archive ends in .TXT.
    EXPECT_TRUE(IsLwArchive("lw4410_2203200610153012.TXT", &received));
    EXPECT_EQ(received, "lw4410.txt");
    EXPECT_FALSE(IsLwArchive("LW4410_22032006101530.txt")); // no counter
    EXPECT_FALSE(IsLwArchive("TF_22032006101530.txt"));     // no counter either
    EXPECT_FALSE(IsLwArchive("LW4410.txt"));
}

// The due date is shown differently for each kind of statement: 10 April 2006 reads 10/04/2006 for
// TQ, 10/04/06 for TF and 2006/04/10 for LW. A summary group is named by its account instead, with
// the trailing blanks of the stored name removed.
TEST(HistoryDelete, Questions)
{
    const QDate due(2006, 4, 10);
    HistoryRow tq, tf, lw, group;
    tq.file = test::tqName(1, test::at(2006, 3, 20), due);
    tf.file = test::tfName(2, test::at(2006, 3, 20), due);
    lw.file = test::lwName(3, test::at(2006, 3, 20), due, 'L');
    group.kind = RowKind::SummaryGroup;
    group.group.accountName = "CONTA A  ";
    EXPECT_EQ(DeleteQuestion(tq),
              "Exclusão do arquivo " + tq.file + "\nreferente a data de vencimento 10/04/2006.\nConfirma a exclusão ?");
    EXPECT_TRUE(DeleteQuestion(tf).contains("vencimento 10/04/06."));
    EXPECT_TRUE(DeleteQuestion(lw).contains("vencimento 2006/04/10."));
    EXPECT_EQ(DeleteQuestion(group), "Exclusão referente á CONTA A.\nConfirma a exclusão ?");
}

// Both statements carry the import day 20/03/2006, so the day cannot tell their archives apart.
// The history rows, which pair an archive with the database made from it, have to decide, and
// register rows are decided by their own link to that database.
TEST(HistoryDelete, TqStatementTakesOnlyItsOwnArchivesAndRegisterRows)
{
    H h;
    const QDate due(2006, 4, 10);
    // Two statements imported on the same day.
    const QString mine = h.statement(test::tqName(1, test::at(2006, 3, 20, 9, 30), due));
    const QString other = h.statement(test::tqName(2, test::at(2006, 3, 20, 14, 0), due));
    for (const char* p : {"Cu", "Em", "Ga", "Me"}) {
        H::history(h.text(QString(p) + "20032006093001tq.txt"), mine);
        H::history(h.text(QString(p) + "20032006140001tq.txt"), other);
    }
    H::reg("EM_MINE.TXT", "2006-03-20 09:30:00", mine);
    H::reg("EM_OTHER.TXT", "2006-03-20 14:00:00", other);
    H::reg("EM_OLD.TXT", "2006-03-20 08:00:00"); // without the link: two statements that day

    const DeleteResult r = DeleteStatement(h.importDir, mine);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(h.exists(mine));
    EXPECT_TRUE(h.exists(other));
    for (const char* p : {"Cu", "Em", "Ga", "Me"}) {
        EXPECT_FALSE(h.exists(QString(p) + "20032006093001tq.txt"));
        EXPECT_TRUE(h.exists(QString(p) + "20032006140001tq.txt"));
    }
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_NomeArq = 'EM_MINE.TXT'"), 0);
    // Left are EM_OTHER.TXT, linked to the other statement, and EM_OLD.TXT, which either statement
    // could claim.
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 2);
    ASSERT_EQ(r.notes.size(), 1); // the old row is left and said so
    EXPECT_TRUE(r.notes[0].contains("20/03/2006"));
    // A TQ statement's history rows stay.
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory WHERE NomeArquivoGerado = ?", {mine}), 4);
}

// With no history rows to name the archives, they are found by the day in their stamp. That is
// unambiguous here because no other statement was imported on 20/03/2006.
TEST(HistoryDelete, OldTqStatementFallsBackToItsDayWhenAloneThatDay)
{
    H h;
    const QString alone = h.statement(test::tqName(1, test::at(2006, 3, 20, 9, 30), QDate(2006, 4, 10)));
    const QString tf = h.statement(test::tfName(2, test::at(2006, 3, 21, 9, 30), QDate(2006, 4, 10)));
    for (const char* p : {"Cu", "Em", "Ga", "Me"})
        h.text(QString(p) + "20032006093001tq.txt");
    h.text("Em21032006093001tq.txt");
    // The day fits, but the name does not have the form of a TQ archive, so the search by day has
    // to pass it over.
    h.text("TF_20032006093001.txt");
    H::reg("EM_OLD.TXT", "2006-03-20 09:30:00");
    H::reg("LW_DUE.TXT", "2006-03-20", {}, "L"); // an LW row whose due date is that day
    H::reg("TF_OLD.TXT", "2006-03-21 09:30:00");

    const DeleteResult r = DeleteStatement(h.importDir, alone);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join('|').toStdString();
    for (const char* p : {"Cu", "Em", "Ga", "Me"})
        EXPECT_FALSE(h.exists(QString(p) + "20032006093001tq.txt"));
    EXPECT_TRUE(h.exists("Em21032006093001tq.txt"));
    EXPECT_TRUE(h.exists("TF_20032006093001.txt"));
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_NomeArq = 'EM_OLD.TXT'"), 0);
    // LW_DUE.TXT and TF_OLD.TXT remain: the first holds a due date rather than an import day, the
    // second belongs to the next day.
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 2);

    // A TF statement: its own database and register rows, never archives.
    const DeleteResult rtf = DeleteStatement(h.importDir, tf);
    EXPECT_EQ(rtf.error, "");
    EXPECT_FALSE(h.exists(tf));
    // This stamp holds 21/03/2006, the TF statement's own import day, so the archive would go if
    // the search by day also ran for TF.
    EXPECT_TRUE(h.exists("Em21032006093001tq.txt"));
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_NomeArq = 'TF_OLD.TXT'"), 0);
}

// The history rows name the archives of an LW statement, and an archive's name without its stamp
// gives the received name to look for in the register. Deleting the statement also clears its
// history rows, which a TQ statement keeps.
TEST(HistoryDelete, LwStatementWithArchivesReceivedNamesAndHistory)
{
    H h;
    const QString lw = h.statement(test::lwName(1, test::at(2006, 3, 22), QDate(2006, 4, 10), 'L'));
    const QString a1 = h.text("LW4410_EMPRESA_X_220320061015301.txt");
    const QString a2 = "LW4410_B_230320061015302.txt"; // expected but missing
    H::history(a1, lw, "LW4410 - Real");
    H::history(a2, lw, "LW4410 - Real");
    // Found without a link: the first archive yields LW4410_EMPRESA_X.txt, which equals this name
    // except for case, and the date is the statement's due date.
    H::reg("lw4410_empresa_x.txt", "2006-04-10", {}, "L"); // registered before the link existed
    H::reg("LW4410_EMPRESA.txt", "2006-04-10", {}, "L");   // another file: the first "_" would take it
    H::reg("LW4410_B.txt", "2006-04-10", lw, "L");

    const DeleteResult r = DeleteStatement(h.importDir, lw);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(h.exists(lw));
    EXPECT_FALSE(h.exists(a1));
    // A missing archive is reported but is no failure, and its history row goes all the same.
    EXPECT_EQ(r.notes, QStringList({"Arquivo não encontrado: " + a2}));
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory"), 0);
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 1);
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_NomeArq = 'LW4410_EMPRESA.txt'"), 1);
}

// A deletion that fails has to leave files and index rows as they were, or the two would no longer
// agree. The same statement is tried three times: blocked by an archive, blocked by an open
// connection, then free to go.
TEST(HistoryDelete, AFailureLeavesEverythingInPlace)
{
    H h;
    const QString name = h.statement(test::lwName(1, test::at(2006, 3, 22), QDate(2006, 4, 10), 'L'));
    H::history(h.text("LW4410_220320061015301.txt"), name);
    H::reg("LW4410.txt", "2006-04-10", name, "L");
    // An archive whose name leaves no room to set it aside: the deletion cannot remove it.
    const QString longName = QString(230, 'A') + "_220320061015302.txt";
    // The name has 230 + 20 = 250 characters, so a suffix of more than five would pass the usual
    // limit of 255.
    H::history(h.text(longName), name);

    DeleteResult r = DeleteStatement(h.importDir, name);
    EXPECT_NE(r.error, "");
    EXPECT_TRUE(h.exists(name));
    EXPECT_TRUE(h.exists("LW4410_220320061015301.txt"));
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 1);
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory"), 2);
    // The three are the statement and its two archives. Hidden files are counted as well, so one
    // renamed out of sight would show up.
    EXPECT_EQ(QDir(h.importDir).entryList(QDir::Files | QDir::Hidden).size(), 3); // nothing left aside

    // A statement held open elsewhere is refused before anything is touched.
    core::openIndex().exec("DELETE FROM VemlaHistory WHERE NomeArquivo = ?", {longName});
    {
        // The inner block limits the life of this connection. It has to close before the last
        // attempt, which would otherwise be refused too.
        db::Database open = core::openStatement(h.file(name));
        r = DeleteStatement(h.importDir, name);
        EXPECT_TRUE(r.error.contains("em uso")) << r.error.toStdString();
        EXPECT_TRUE(h.exists("LW4410_220320061015301.txt"));
    }
    r = DeleteStatement(h.importDir, name);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(h.exists(name));
    EXPECT_FALSE(h.exists("LW4410_220320061015301.txt"));
}

// Of the five summary rows, two belong to March 2006, company 123 and the Real type. The other
// three differ from them in just one thing, the month, the company or the type, and have to stay.
TEST(HistoryDelete, SummaryGroupOfOneMonthAndCompany)
{
    H h;
    const QString type = "LW4410 - Real";
    H::summary("CONTA A  ", "123", type, "2006-03-05", h.text("LW4410_220320061015301.txt"));
    H::summary("CONTA A  ", "123", type, "2006-03-25", "LW4410_250320061015301.txt"); // missing file
    H::summary("CONTA A  ", "123", type, "2006-04-02", h.text("LW4410_020420061015301.txt"));
    H::summary("CONTA A  ", "999", type, "2006-03-05", h.text("LW4410_050320061015309.txt"));
    H::summary("CONTA A  ", "123", "LW4410 - Dólar", "2006-03-05", h.text("LW4410_050320061015308.txt"));
    H::history("LW4410_220320061015301.txt", "VemlaIndex");
    H::history("LW4410_020420061015301.txt", "VemlaIndex");
    H::reg("lw4410.txt", "2006-03-05", {}, "L");

    QVector<HistoryRow> rows;
    ASSERT_EQ(ListSummaryGroups(&rows), "");
    // Points into rows, so rows must not change until the deletion has used it.
    const HistoryRow* march = nullptr;
    for (const HistoryRow& r : rows)
        if (r.group.month == 3 && r.group.companyNumber == "123" && r.type == type)
            march = &r;
    ASSERT_TRUE(march);

    const DeleteResult r = DeleteSummaryGroup(h.importDir, march->group);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.notes, QStringList({"Arquivo não encontrado: LW4410_250320061015301.txt"}));
    EXPECT_EQ(H::count("SELECT count(*) FROM TB_Account_Transactions_Summary3"), 3);
    EXPECT_FALSE(h.exists("LW4410_220320061015301.txt"));
    for (const char* kept : {"LW4410_020420061015301.txt", "LW4410_050320061015309.txt", "LW4410_050320061015308.txt"})
        EXPECT_TRUE(h.exists(kept)) << kept;
    EXPECT_EQ(H::count("SELECT count(*) FROM VemlaHistory"), 1);
    // lw4410.txt is the received name of the deleted archive, yet deleting a group leaves the
    // register alone, unlike deleting an LW statement.
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 1);
}

// A relative path, an absolute path and the parent folder itself are each turned down with a note.
// That does not stop the rest: the statement is still deleted, and so is the summary row in the
// second half, while the file outside stays.
TEST(HistoryDelete, NamesFromTheIndexNeverReachOutsideTheImportFolder)
{
    H h;
    const QString lw = h.statement(test::lwName(1, test::at(2006, 3, 22), QDate(2006, 4, 10), 'L'));
    const QString outside = QDir(h.importDir).filePath("../fora.txt");
    test::writeFile(outside, "dados");
    QDir().mkpath(h.file("sub"));
    H::history("../fora.txt", lw);
    H::history(QFileInfo(outside).absoluteFilePath(), lw);
    H::history("..", lw);
    H::summary("CONTA A", "123", "LW4410 - Real", "2006-03-05", "../fora.txt");

    DeleteResult r = DeleteStatement(h.importDir, lw);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(h.exists(lw));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFileInfo(h.importDir).isDir());
    EXPECT_EQ(r.notes.filter("não está na pasta de importação").size(), 3) << r.notes.join('|').toStdString();

    QVector<HistoryRow> rows;
    ASSERT_EQ(ListSummaryGroups(&rows), "");
    ASSERT_EQ(rows.size(), 1);
    r = DeleteSummaryGroup(h.importDir, rows[0].group);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(H::count("SELECT count(*) FROM TB_Account_Transactions_Summary3"), 0);
}
