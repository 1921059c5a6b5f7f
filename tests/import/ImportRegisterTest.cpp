/*
 * Checks the register of imported files and the import history, both kept in the index database of
 * a temporary installation. The tests write through the import functions, then read the rows back
 * with plain SQL or through the lookup, so that both the stored formats and the returned messages
 * are fixed. The functions answer with text: an empty string means written, or not yet registered,
 * and other text is the message for the user.
 */
#include "import/ImportRegister.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

using namespace qor;

namespace {

class ImportRegister : public test::UiTest {
protected:
    // Constructed anew for each test, so one test can drop VemlaHistory without disturbing the
    // others.
    test::TempInstall install;
    // Day, month, hour, minute and second are all single digits, so a lost leading zero would show
    // in the stored text.
    const QDateTime moment{QDate(2025, 2, 3), QTime(9, 5, 7)};
};

} // namespace

TEST_F(ImportRegister, RegistersAndRefusesByKey)
{
    EXPECT_EQ(import::VerificaArquivoImportado("000123", "261220", ""), "");
    // The blanks and the apostrophe are deliberate: the row read back below has the first trimmed
    // and the second removed.
    ASSERT_EQ(import::GravaArquivoImportado(" 000123 ", " 261220", "em'___tq.txt", moment,
                                            "Vemla0010302202509050720261220.DAT"),
              "");

    db::Database index = core::openIndex();
    db::RecordSet rs = index.query("SELECT * FROM TOV_ArquivosImportados");
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.text("TOV_NrCia"), "000123261220"); // twelve characters, blanks trimmed
    EXPECT_EQ(rs.text("TOV_Data"), "03/02/2025 09:05:07");
    EXPECT_EQ(rs.text("TOV_NomeArq"), "em___tq.txt");
    // No purge date was given; the stored one is the import day at midnight.
    EXPECT_EQ(rs.text("TOV_DataExpurgo"), "2025-02-03 00:00:00");
    EXPECT_EQ(rs.text("File_type_indicator"), "");
    EXPECT_EQ(rs.text("TOV_ArquivoGerado"), "Vemla0010302202509050720261220.DAT");

    // The row holds the name in lower case, while the refusal shows it in upper case.
    const QString refused = "O arquivo EM___TQ.TXT Já foi importado em: 03/02/2025 09:05:07";
    QString checked;
    EXPECT_EQ(import::VerificaArquivoImportado(" 000123", "261220 ", "", &checked), refused);
    EXPECT_EQ(checked, " 000123261220 "); // the key as passed
    // The type letter is part of the match: the row's letter is empty, so asking with L finds
    // nothing.
    EXPECT_EQ(import::VerificaArquivoImportado("000123", "261220", "L"), "");

    // LW rows: purge date and file-type letter given.
    ASSERT_EQ(import::GravaArquivoImportadoTipo("123456789", "20250131", "LW4410.TXT", moment, QDate(2025, 3, 10), "L",
                                                "Vemla0022025031003022025090507L_LW.DAT"),
              "");
    EXPECT_EQ(import::VerificaArquivoImportado("123456789", "20250131", "L"),
              "O arquivo LW4410.TXT Já foi importado em: 03/02/2025 09:05:07");
    EXPECT_EQ(import::VerificaArquivoImportado("123456789", "20250131", "D"), "");
    EXPECT_EQ(
        index.scalar("SELECT TOV_DataExpurgo FROM TOV_ArquivosImportados WHERE File_type_indicator = 'L'").toString(),
        "2025-03-10 00:00:00");
    // Refusals come back as text only and open no dialog.
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(ImportRegister, WritesHistoryRows)
{
    ASSERT_EQ(import::GravaHistorico("Ga03022025090507tq.txt", "Vemla0010302202509050720250305.DAT", QDate(2025, 3, 5),
                                     QDateTime(QDate(2025, 3, 5), QTime(17, 40)), 1000001, false, "Vidariziz"),
              "");
    db::Database index = core::openIndex();
    db::RecordSet rs = index.query("SELECT * FROM VemlaHistory");
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.text("NomeArquivo"), "Ga03022025090507tq.txt");
    EXPECT_EQ(rs.text("NomeArquivoGerado"), "Vemla0010302202509050720250305.DAT");
    EXPECT_EQ(rs.text("DateVencimento"), "2025-03-05 00:00:00");
    EXPECT_EQ(rs.text("DataImportacao"), "2025-03-05 00:00:00"); // the day, without time
    EXPECT_EQ(rs.integer("QuantidadeRegistros"), 1000001);
    EXPECT_EQ(rs.integer("ArquivoSemRegistros"), 0);
    EXPECT_EQ(rs.text("TipoArquivo"), "Vidariziz");
}

TEST_F(ImportRegister, FailuresAreShownOnceAndReturned)
{
    // Without its table the insert must fail, and the error is expected to name the table.
    core::openIndex().exec("DROP TABLE VemlaHistory");
    const QString error = import::GravaHistorico("x", "y", QDate(2025, 3, 5),
                                                 QDateTime(QDate(2025, 3, 5), QTime(17, 40)), 0, true, "LW4410");
    EXPECT_TRUE(error.contains("VemlaHistory")) << error.toStdString();
    // The text has already been shown when it is returned, so a caller that showed it again would
    // repeat it.
    EXPECT_EQ(ui::testing::shownTexts(), QStringList{error});
}
