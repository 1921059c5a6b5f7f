/*
 * Checks how company and card-member renamings recorded in the index database are carried into one
 * statement. A test writes renamings under the statement's name without its extension, calls
 * AtualizaCadastros and compares the statement's master rows, read as one text, with the expected
 * state. The index database, the selected file and the list of shown messages are shared state, so
 * SetUp clears the selection and the tests clear the messages between calls. The update is
 * expected to be all or nothing, and repeating it must change nothing.
 */
#include "import/Renaming.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementDatabase.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TqSample.h"

using namespace qor;

namespace {

const QString kName = QStringLiteral("Vemla0011612202610151020261220.DAT");
const QString kStem = QStringLiteral("Vemla0011612202610151020261220");

class RenamingTest : public test::UiTest {
protected:
    test::TempInstall install;
    QString path;

    // The selection is emptied first, so that a name found in it later was put there by the call
    // under test. The third company has no cost centre or card member, and both card members start
    // with the indicator F, which a renaming turns into E.
    void SetUp() override
    {
        UiTest::SetUp();
        test::setImportDirectory(install.path("IMPORTADOS"));
        core::session().setStatementFile({});
        ASSERT_EQ(import::createStatementDatabase(core::config().importDirectory(), kName, &path), "");
        db::Database s = core::openStatement(path);
        s.execScript("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NomeComp) VALUES (123, 'VELHA'), (456, 'OUTRA'),"
                     " (789, 'TERCEIRA');"
                     "INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_CentroDeCusto) VALUES (123, '1'), (456, '2');"
                     "INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador,"
                     " CMR_Indicador_F_E) VALUES (123, 376611111111111, 'JOSE', 'F'), (456, 376622222222222, 'ANA',"
                     " 'F');");
    }

    void renamings(const QString& sql)
    {
        db::Database index = core::openIndex();
        index.execScript(sql);
    }

    // The statement's rows as one text, to compare states.
    QString contents()
    {
        // Rows are read in insertion order, companies first and card members last. An update in
        // place therefore changes only the values in the text, and a check of its end looks at the
        // last card member.
        db::Database s = core::openStatement(path, db::Mode::ReadOnly);
        QStringList out;
        for (const char* sql :
             {"SELECT EMP_NumComp, EMP_NomeComp FROM EMP_Empresa ORDER BY rowid",
              "SELECT CCO_NumComp FROM CCO_CentroCusto ORDER BY rowid",
              "SELECT CMR_NumComp, CMR_NomePortador, CMR_Indicador_F_E FROM CMR_CardMember ORDER BY rowid"})
            out << test::tq::rowsText(s, sql);
        return out.join('|');
    }
};

const QString kBefore = "123,VELHA|456,OUTRA|789,TERCEIRA|123|456|123,JOSE,F|456,ANA,F";

} // namespace

TEST_F(RenamingTest, AppliesTheRenamingsRecordedForTheStatement)
{
    renamings("INSERT INTO CMP_Company (CMP_IdOld, CMP_NomeOld, CMP_IdNew, CMP_NomeNew, CMP_File) VALUES"
              " (123, 'VELHA', 900, 'NOVA D''ALVA', '" +
              kStem +
              "'),"
              " (456, 'OUTRA', 0, 'SO NOME', '" +
              kStem +
              "')," // no new number: not applied
              " (789, 'TERCEIRA', NULL, NULL, '" +
              kStem +
              "')," // recorded here, renamed elsewhere
              " (789, 'TERCEIRA', 950, 'DE OUTRO EXTRATO', 'Vemla0020101202600000020260115'),"
              " (555, 'AUSENTE', 960, 'NAO CONSTA', 'Vemla0020101202600000020260115');"
              "INSERT INTO CDM_CardMember (CDM_IdOld, CDM_NomeOld, CDM_NomeNew, CDM_File) VALUES"
              " (376611111111111, 'JOSE', 'JOSE D''ARC', '" +
              kStem +
              "'),"
              " (376622222222222, 'ANA', '', '" +
              kStem + "');");
    import::AtualizaCadastros(kName);
    // Company 123 becomes 900 in all three tables, since cost centres and card members refer to it
    // by number. Company 456 keeps even its name because its new number is 0, and ANA keeps both
    // name and indicator because her new name is empty.
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();
    EXPECT_EQ(core::gstrArquivoSelecionado(), kName);
    // 789 becomes 950 through the record of another statement, because this statement records the
    // old number too. 555 is recorded only elsewhere and has no effect.
    const QString after = "900,NOVA D'ALVA|456,OUTRA|950,DE OUTRO EXTRATO|900|456|900,JOSE D'ARC,E|456,ANA,F";
    EXPECT_EQ(contents(), after);

    import::AtualizaCadastros(kName); // found again through the new numbers: nothing changes
    EXPECT_EQ(contents(), after);
}

TEST_F(RenamingTest, StatementWithoutRenamingsIsLeftAsItIs)
{
    // Rows of other statements whose old numbers this one does not record do not apply.
    renamings("INSERT INTO CMP_Company (CMP_IdOld, CMP_NomeOld, CMP_IdNew, CMP_NomeNew, CMP_File) VALUES"
              " (123, 'VELHA', 900, 'NOVA', 'Vemla0020101202600000020260115');"
              "INSERT INTO CDM_CardMember (CDM_IdOld, CDM_NomeOld, CDM_NomeNew, CDM_File) VALUES"
              " (376611111111111, 'JOSE', 'OUTRO', 'Vemla0020101202600000020260115');");
    import::AtualizaCadastros(kName);
    EXPECT_EQ(contents(), kBefore);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// With an empty name the callback supplies the file. No callback and a selection of blanks are
// treated alike: one critical message and no update.
TEST_F(RenamingTest, EmptyNameTakesTheHistorySelection)
{
    import::AtualizaCadastros(QString());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Selecione uma linha na tela de Histórico dos Arquivos Importados");
    EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela - Vidariziz");
    // The style also carries other flags, so only the critical bits are compared.
    EXPECT_EQ(ui::testing::shown()[0].style & ui::Critical, ui::Critical);
    EXPECT_EQ(core::gstrArquivoSelecionado(), "");

    ui::testing::clear();
    import::AtualizaCadastros(QString(), [] { return QStringLiteral("   ");
});
EXPECT_EQ(ui::testing::shown().size(), 1);

ui::testing::clear();
renamings("INSERT INTO CDM_CardMember (CDM_IdOld, CDM_NomeOld, CDM_NomeNew, CDM_File) VALUES"
          " (376622222222222, 'ANA', 'ANA MARIA', '" +
          kStem + "');");
    import::AtualizaCadastros(QString(), [] { return kName;
    });
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    EXPECT_EQ(core::gstrArquivoSelecionado(), kName);
    // A card member can be renamed without any company renaming recorded for the statement.
    EXPECT_TRUE(contents().endsWith("456,ANA MARIA,E"));
    }

    TEST_F(RenamingTest, AFailureIsShownAndUndoesTheWholeUpdate)
    {
        renamings("INSERT INTO CMP_Company (CMP_IdOld, CMP_NomeOld, CMP_IdNew, CMP_NomeNew, CMP_File) VALUES"
                  " (123, 'VELHA', 900, 'NOVA', '" +
                  kStem +
                  "');"
                  "INSERT INTO CDM_CardMember (CDM_IdOld, CDM_NomeOld, CDM_NomeNew, CDM_File) VALUES"
                  " (376611111111111, 'JOSE', 'JOSE NOVO', '" +
                  kStem + "');");
        {
            db::Database s = core::openStatement(path);
            // The trigger fires only for updates that set the holder's name, so the company
            // renaming can go through first. RAISE(ABORT) undoes just the failing statement and
            // reports SQLite's constraint code 19; undoing the company's rows as well takes a
            // rollback of the surrounding transaction.
            s.execScript("CREATE TRIGGER no_names BEFORE UPDATE OF CMR_NomePortador ON CMR_CardMember"
                         " BEGIN SELECT RAISE(ABORT, 'somente leitura'); END;");
        }
        import::AtualizaCadastros(kName);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Ocorreu um erro na [Atualização dos Dados]\r\n"));
        EXPECT_TRUE(ui::testing::shown()[0].text.contains("somente leitura (SQLite 19)"));
        EXPECT_EQ(contents(), kBefore); // the company renaming before it is undone too

        ui::testing::clear();
        import::AtualizaCadastros("Vemla9999999999999999999999999.DAT");
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Ocorreu um erro na [Atualização dos Dados]\r\n"));
    }
