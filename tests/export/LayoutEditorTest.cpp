// The layout editor's work without its window: the catalog, the checks before a save (a table of
// cases), the save's transaction and the load's refusals.
#include "export/LayoutEditor.h"
#include "tests/export/ExportFixtures.h"

using namespace qor;
using namespace qor::test;
using namespace qor::exporting;

namespace {

class LayoutEditorTest : public ExportInstall {
protected:
    LayoutToSave valid() const
    {
        LayoutToSave l;
        l.name = "Novo";
        l.isDefault = true;
        l.folder = destination;
        l.fileType = "Texto";
        l.keys[1] = {"%key%FixedValue|T|1|texto|n|T|"};
        l.types[1] = {"texto"};
        l.newLayout = true;
        return l;
    }
};

TEST_F(LayoutEditorTest, CatalogHasItsEntriesInOrder)
{
    const auto& c = FieldCatalog();
    ASSERT_EQ(c.size(), 27);
    EXPECT_EQ(c[0].key, QString::fromUtf8("%key%EMP_Empresa|EMP_NumComp|4|número|Número da Companhia|Número da "
                                          "Companhia|HT"));
    EXPECT_EQ(c[21].text, "Data Atual");
    EXPECT_EQ(KeyParts(c[21].key)[5], "Data Atual Formato DDMMAAAA");
    int orange = 0;
    for (const CatalogEntry& e : c)
        orange += ColourOfKey(e.key) == ItemColour::Orange;
    EXPECT_EQ(orange, 10);
    EXPECT_EQ(CurrencyFormatEntries().indexOf("99.990.00"), 3);
}

TEST_F(LayoutEditorTest, ChecksBeforeSavingInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(LayoutToSave&)> change;
        int check;
        const char* message;
    };
    const Case cases[] = {
        {"name empty, default", [](LayoutToSave& l) { l.name.clear(), l.folder.clear(); }, 1,
         "Por favor informe o [Nome do Layout]"},
        {"folder", [](LayoutToSave& l) { l.folder.clear(); }, 2, "Por favor informe a [Pasta Destino]"},
        {"transaction", [](LayoutToSave& l) { l.keys[1].clear(), l.types[1].clear(); }, 3,
         " Por Favor, preencha os campos do TRANSACTION !"},
        {"period 0 only", [](LayoutToSave& l) { l.period = 0; }, 4,
         "Por favor, informe a hora que deseja agendar o [Export]!"},
        {"short time", [](LayoutToSave& l) { l.hour = "9:30"; }, 4,
         "Por favor, informe a hora que deseja agendar o [Export] (CORRETAMENTE)!\r\n\r\nFormato: hh:mm"},
        {"time past 23:59", [](LayoutToSave& l) { l.hour = "24:00", l.scheduleKind = "daily"; }, 4,
         "Por favor, informe a hora que deseja agendar o [Export] (CORRETAMENTE)!\r\n\r\nFormato: hh:mm"},
        {"no kind", [](LayoutToSave& l) { l.hour = "08:00"; }, 4,
         "Por favor, informe se deseja agendar o [Export] como: (Diário/Semanal/Mensal)!"},
        {"weekly without period", [](LayoutToSave& l) { l.hour = "08:00", l.scheduleKind = "weekly", l.period = 0; }, 4,
         "Por favor, informe o período que deseja agendar o [Export]!"},
        {"daily without period", [](LayoutToSave& l) { l.hour = "08:00", l.scheduleKind = "daily"; }, 0, ""},
        {"date in trailer", [](LayoutToSave& l) { l.types[2] = {"data"}, l.types[1] = {"moeda"}; }, 8,
         "Por favor informe o [Formato de Data]"},
        {"currency", [](LayoutToSave& l) { l.types[0] = {"moeda"}; }, 9, "Por favor informe [Formato de Moeda]"},
        {"capital Data", [](LayoutToSave& l) { l.types[0] = {"Data"}; }, 0, ""},
        {"first layout unticked", [](LayoutToSave& l) { l.isDefault = false; }, 10,
         "Para funcionar corretamente, o sistema precisa de um Layout Padrão. Salve este Layout como Padrão."},
    };
    for (const Case& c : cases) {
        LayoutToSave l = valid();
        c.change(l);
        const SaveCheck r = CheckLayoutForSave(l);
        EXPECT_EQ(r.number, c.check) << c.name;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.name;
    }
}

TEST_F(LayoutEditorTest, DefaultCheckCountsOtherLayoutsAndNameComesLast)
{
    StoredLayout stored;
    stored.transaction = {freeField("T", 1)};
    store(stored);
    LayoutToSave own = valid();
    own.name = QString::fromUtf8("Padrão");
    own.isDefault = false;
    EXPECT_EQ(CheckLayoutForSave(own).number, 10); // unticking the only default leaves none
    LayoutToSave unnamed = valid();
    unnamed.name.clear();
    unnamed.isDefault = false;
    EXPECT_EQ(CheckLayoutForSave(unnamed).message, "Por favor informe o [Nome do Template]");
}

TEST_F(LayoutEditorTest, AMissingIndexFailsTheChecksBeforeAnyWrite)
{
    QFile::remove(indexDbPath());
    EXPECT_THROW(CheckLayoutForSave(valid()), std::exception);
}

TEST_F(LayoutEditorTest, SaveWritesKeysInOrderAndSwitchesTheDefault)
{
    StoredLayout old;
    old.transaction = {freeField("T", 1)};
    store(old);
    LayoutToSave l = valid();
    l.keys[0] = {"%key%EMP_Empresa|EMP_NumComp|4|número|d2|a|HT|", "%key%FixedValue|H|1|texto|n|H|"};
    l.types[0] = {"número", "texto"};
    ASSERT_EQ(SaveLayout(l), SaveStatus::Saved);
    const db::RecordSet rs = openIndex().query(
        "SELECT exp_template, exp_fl_default, exp_type, exp_order, exp_ht FROM exp_export ORDER BY rowid");
    ASSERT_EQ(rs.count(), 4);
    EXPECT_EQ(rs.row(0)[1].toInt(), 0); // the old default
    EXPECT_EQ(rs.row(1)[0].toString(), "Novo");
    EXPECT_EQ(rs.row(1)[3].toInt(), 1);
    EXPECT_EQ(rs.row(1)[4].toString(), "HT");
    EXPECT_EQ(rs.row(2)[3].toInt(), 2);
    EXPECT_EQ(rs.row(3)[2].toString(), "transaction");
    EXPECT_EQ(rs.row(3)[1].toInt(), 1);
}

TEST_F(LayoutEditorTest, AShortKeyRollsEverythingBack)
{
    StoredLayout old;
    old.transaction = {freeField("T", 1)};
    store(old);
    LayoutToSave l = valid();
    l.keys[2] = {"%key%FixedValue|Z|1"};
    EXPECT_THROW(SaveLayout(l), Failure);
    const db::RecordSet rs = openIndex().query("SELECT exp_fl_default FROM exp_export");
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.row(0)[0].toInt(), 1);
}

TEST_F(LayoutEditorTest, LoadRefusesNullsAndSkipsOtherSections)
{
    StoredLayout l;
    l.transaction = {freeField("T", 1)};
    store(l);
    openIndex().exec("UPDATE exp_export SET exp_type = 'Header'");
    DefaultLoad load;
    LoadDefaultLayout(load);
    EXPECT_TRUE(load.hasDefault);
    EXPECT_TRUE(load.layout.sections[1].isEmpty());
    openIndex().exec("UPDATE exp_export SET exp_type = 'transaction', exp_field_size = NULL");
    DefaultLoad again;
    EXPECT_THROW(LoadDefaultLayout(again), Failure);
    EXPECT_THROW(OpenLayout("Nenhum"), Failure);
}

} // namespace
