// The layout editor's work without its window: the catalog, the checks before a save (a table of
// cases), the save's transaction and the load's refusals.
#include "export/LayoutEditor.h"
#include "tests/export/ExportFixtures.h"

using namespace qor;
using namespace qor::test;
using namespace qor::exporting;

namespace {

// Tests the layout editor's functions directly against the index database the fixture sets up. A
// LayoutToSave goes through CheckLayoutForSave and then SaveLayout, which writes one exp_export
// row per field; LoadDefaultLayout and OpenLayout read them back. The second half works on field
// keys alone: the parts after %key%, split at each bar, give table, column, size, type,
// description and alias, with HT added for header and trailer fields. In the arrays by section, 0
// is the header, 1 the transactions and 2 the trailer.
class LayoutEditorTest : public ExportInstall {
protected:
    // Passes the checks while the index holds no layout, so a case can spoil one thing and know
    // what caused the refusal. It must stay ticked as default, because a first layout that isn't
    // default is refused by check 10.
    LayoutToSave valid() const
    {
        LayoutToSave l;
        l.name = "Novo";
        l.isDefault = true;
        l.folder = destination;
        l.fileType = "Texto";
        // The keys and types of a section run in parallel: a test that changes one list must keep
        // the other at the same length and order.
        l.keys[1] = {"%key%FixedValue|T|1|texto|n|T|"};
        l.types[1] = {"texto"};
        l.newLayout = true;
        return l;
    }
};

TEST_F(LayoutEditorTest, CatalogHasItsEntriesInOrder)
{
    const auto& c = FieldCatalog();
    // Stops the test here on a wrong count, since the lines below index into the catalog. The
    // other tests pick entries by position too, so a new entry in the middle would shift them.
    ASSERT_EQ(c.size(), 27);
    EXPECT_EQ(c[0].key, QString::fromUtf8("%key%EMP_Empresa|EMP_NumComp|4|número|Número da Companhia|Número da "
                                          "Companhia|HT"));
    EXPECT_EQ(c[21].text, "Data Atual");
    // The alias differs from the text shown in the catalog, which is why this entry's wording
    // changes once it is moved within a section.
    EXPECT_EQ(KeyParts(c[21].key)[5], "Data Atual Formato DDMMAAAA");
    int orange = 0;
    for (const CatalogEntry& e : c)
        orange += ColourOfKey(e.key) == ItemColour::Orange;
    // Orange marks the entries meant for the header and trailer, so this also counts the keys
    // carrying HT.
    EXPECT_EQ(orange, 10);
    // The position has to agree with the index LayOutAmount takes: 3 is the section format that
    // groups with points and also ends with one, as in 1.234.56.
    EXPECT_EQ(CurrencyFormatEntries().indexOf("99.990.00"), 3);
}

TEST_F(LayoutEditorTest, ChecksBeforeSavingInTheirOrder)
{
    struct Case {
        const char* name;
        // Edits a fresh copy of the valid layout just before the check.
        std::function<void(LayoutToSave&)> change;
        // The number of the first check that fails, or 0 when the layout may be saved.
        int check;
        const char* message;
    };
    // Several rows break two rules to pin the order: with name and folder both empty the name is
    // reported, and with a date and an amount both lacking a format the date is. A schedule counts
    // as started once any part is set, even a period of 0, and is then checked as time, kind and
    // period. Daily needs no period, weekly does. Types are compared with case, so "Data" asks for
    // no date format.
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
    // Takes the stored layout's own name, so the only default found is the layout being saved, and
    // that one doesn't count as another.
    own.name = QString::fromUtf8("Padrão");
    own.isDefault = false;
    EXPECT_EQ(CheckLayoutForSave(own).number, 10); // unticking the only default leaves none
    // Here the stored default does count as another, so check 10 passes and the missing name is
    // caught last. The message says Template, not Layout: the first check asks for a name only
    // when the layout is ticked as default.
    LayoutToSave unnamed = valid();
    unnamed.name.clear();
    unnamed.isDefault = false;
    EXPECT_EQ(CheckLayoutForSave(unnamed).message, "Por favor informe o [Nome do Template]");
}

TEST_F(LayoutEditorTest, AMissingIndexFailsTheChecksBeforeAnyWrite)
{
    QFile::remove(core::indexDbPath());
    // The layout is valid and ticked as default, yet the checks still read the index. The caller
    // has to expect an exception here as well as a check number.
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
    // A time without a kind would be refused by check 4, yet SaveLayout stores it. Saving doesn't
    // repeat the checks, so the caller must run CheckLayoutForSave first.
    l.hour = "06:30";
    ASSERT_EQ(SaveLayout(l), SaveStatus::Saved);
    EXPECT_EQ(core::config().row().text("cfg_exp_time"), "06:30"); // the process works with what was saved
    // Order by rowid shows the rows as they were inserted: the old layout's one, the two header
    // fields, then the transaction field.
    const db::RecordSet rs = core::openIndex().query(
        "SELECT exp_template, exp_fl_default, exp_type, exp_order, exp_ht FROM exp_export ORDER BY rowid");
    ASSERT_EQ(rs.count(), 4);
    EXPECT_EQ(rs.row(0)[1].toInt(), 0); // the old default
    EXPECT_EQ(rs.row(1)[0].toString(), "Novo");
    EXPECT_EQ(rs.row(1)[3].toInt(), 1);
    // Comes from the seventh part of the key, which only header and trailer fields of the catalog
    // have.
    EXPECT_EQ(rs.row(1)[4].toString(), "HT");
    EXPECT_EQ(rs.row(2)[3].toInt(), 2);
    EXPECT_EQ(rs.row(3)[2].toString(), "transaction");
    // The default flag is repeated on the rows of a layout, so switching the default has to update
    // rows, not a single setting.
    EXPECT_EQ(rs.row(3)[1].toInt(), 1);
}

TEST_F(LayoutEditorTest, AShortKeyRollsEverythingBack)
{
    StoredLayout old;
    old.transaction = {freeField("T", 1)};
    store(old);
    LayoutToSave l = valid();
    // Ends after the size, with no type, description or alias. It sits in the trailer, the last
    // section, so whatever was written before it has to be undone.
    l.keys[2] = {"%key%FixedValue|Z|1"};
    EXPECT_THROW(SaveLayout(l), Failure);
    const db::RecordSet rs = core::openIndex().query("SELECT exp_fl_default FROM exp_export");
    // One row means no field of the new layout stayed behind; its flag still being 1 means the old
    // layout didn't lose its place as default.
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.row(0)[0].toInt(), 1);
}

TEST_F(LayoutEditorTest, LoadRefusesNullsAndSkipsOtherSections)
{
    StoredLayout l;
    l.transaction = {freeField("T", 1)};
    store(l);
    // Section names are compared with case: "Header" is not "header", so the row joins no section,
    // though its layout is still found as the default.
    core::openIndex().exec("UPDATE exp_export SET exp_type = 'Header'");
    DefaultLoad load;
    LoadDefaultLayout(load);
    EXPECT_TRUE(load.hasDefault);
    EXPECT_TRUE(load.layout.sections[1].isEmpty());
    core::openIndex().exec("UPDATE exp_export SET exp_type = 'transaction', exp_field_size = NULL");
    DefaultLoad again;
    // A null size is an error rather than a size of 0, which would drop the field from the line
    // without notice.
    EXPECT_THROW(LoadDefaultLayout(again), Failure);
    EXPECT_THROW(OpenLayout("Nenhum"), Failure);
}

} // namespace

namespace {

const QString kMark = QStringLiteral("%key%");

// Numbering of repeated fields against a section's recorded texts.
TEST_F(LayoutEditorTest, PlacedFieldsAreNumberedAgainstTheSectionTexts)
{
    const auto& c = FieldCatalog();
    const CatalogEntry& company = c[0]; // "Número da Companhia", HT
    const CatalogEntry& value = c[14];  // "Valor da Transação"
    const CatalogEntry& autoNumber = c[19];
    const QString companyText = company.text;
    struct Case {
        const char* name;
        Section section;
        const CatalogEntry* entry; // nullptr: the free field `content`
        QString content;
        QStringList texts;
        // Used for free fields only; PlaceCatalogField works from the texts alone. In each row it
        // equals the number of texts.
        int count;
        QString key; // empty: nothing placed
    };
    // The number added is not a count of repeats: X placed after Y and X becomes X2, although only
    // one X came before. Catalog fields take it in their description, free fields in their alias.
    // A match inside a longer text is enough, so Data is numbered because of "Data Atual", and a
    // blank becomes Filler3 because recorded texts contain blanks. A field of the wrong section,
    // or a second AutoNumber, is not placed.
    const Case cases[] = {
        {"first in the header", Section::Header, &company, {}, {}, 0, company.key},
        {"second in the header: eight parts",
         Section::Header,
         &company,
         {},
         {companyText},
         1,
         QString::fromUtf8("%key%EMP_Empresa|EMP_NumComp|4|número|Número da Companhia1|Número da Companhia|HT|")},
        {"third in the trailer: the last match numbers",
         Section::Trailer,
         &company,
         {},
         {companyText, companyText},
         2,
         QString::fromUtf8("%key%EMP_Empresa|EMP_NumComp|4|número|Número da Companhia2|Número da Companhia|HT|")},
        {"second in the transactions: seven parts",
         Section::Transaction,
         &value,
         {},
         {value.text},
         1,
         QString::fromUtf8("%key%TRA_Transacao|TRA_ValTransa|17|moeda|Valor da Transação1|Valor da Transação|")},
        {"a header field in the transactions", Section::Transaction, &company, {}, {}, 0, {}},
        {"a transaction field in the trailer", Section::Trailer, &value, {}, {}, 0, {}},
        {"AutoNumber once", Section::Transaction, &autoNumber, {}, {value.text}, 1, autoNumber.key},
        {"AutoNumber twice", Section::Transaction, &autoNumber, {}, {value.text, "AutoNumber"}, 2, {}},
        {"a free field once", Section::Trailer, nullptr, "X", {"Y"}, 1, "%key%FixedValue|X|3|texto|nota|X|"},
        {"a free field twice", Section::Trailer, nullptr, "X", {"Y", "X"}, 2, "%key%FixedValue|X|3|texto|nota|X2|"},
        {"one blank, no blank recorded", Section::Header, nullptr, " ", {"AB"}, 1, "%key%FixedValue| |3|texto|nota| |"},
        {"one blank after texts with blanks",
         Section::Header,
         nullptr,
         " ",
         {"Data Atual", "X", "Hora Atual"},
         3,
         "%key%FixedValue| |3|texto|nota|Filler3|"},
        {"Data inside a recorded text",
         Section::Header,
         nullptr,
         "Data",
         {companyText, "Data Atual"},
         2,
         "%key%FixedValue|Data|3|texto|nota|Data2|"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        if (t.entry) {
            const auto item = PlaceCatalogField(t.section, *t.entry, t.texts);
            ASSERT_EQ(item.has_value(), !t.key.isEmpty());
            // A refused field gives no item, and reading one below would be undefined.
            if (!item)
                continue;
            EXPECT_EQ(item->key, t.key);
            EXPECT_EQ(item->text, t.entry->text);
            EXPECT_EQ(item->obs, KeyParts(t.entry->key)[4]); // the catalog's description, unnumbered
            EXPECT_EQ(item->colour, t.section == Section::Transaction ? ItemColour::Default : ItemColour::Orange);
        } else {
            // The 2 selects the type "texto", as the expected keys show; 3 is a date and 4 an
            // amount in the size checks further down.
            const SectionItem item = PlaceFreeField(t.content, "3", 2, "nota", t.texts, t.count);
            EXPECT_EQ(item.key, t.key);
            EXPECT_EQ(item.text, t.content);
            EXPECT_EQ(item.colour, ItemColour::Green);
        }
    }
}

TEST_F(LayoutEditorTest, AMoveTradesPlacesWithTheNeighbourOrNothing)
{
    const QStringList five = {"a", "b", "c", "d", "e"};
    struct Case {
        const char* name;
        QStringList keys;
        int selected;
        bool up;
        // The item's new position, or -1 when nothing moved.
        int to;
        QStringList after;
    };
    const Case cases[] = {
        {"one item", {"a"}, 0, true, -1, {"a"}},
        {"one item, none selected", {"a"}, -1, false, -1, {"a"}},
        {"first up", five, 0, true, -1, five},
        {"last down", five, 4, false, -1, five},
        {"third up", five, 2, true, 1, {"a", "c", "b", "d", "e"}},
        {"third down", five, 2, false, 3, {"a", "b", "d", "c", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList keys = c.keys;
        EXPECT_EQ(MoveKey(keys, c.selected, c.up), c.to);
        EXPECT_EQ(keys, c.after);
    }
    QStringList two = {"a", "b"};
    // With one item a missing selection is harmless and returns -1, but with two it is a failure,
    // so the test for a single item comes before the one for the selection. The list must be
    // unchanged after the throw.
    EXPECT_THROW(MoveKey(two, -1, true), Failure);
    EXPECT_EQ(two, QStringList({"a", "b"}));
}

TEST_F(LayoutEditorTest, AMovedItemShowsItsAliasOrItsContent)
{
    struct Case {
        QString key;
        const char* text;
        const char* obs;
        ItemColour colour;
    };
    // A moved item is rebuilt from its key alone. Catalog fields show the alias in both columns,
    // so the description seen when the field was placed is lost; free fields and blanks keep their
    // content and description. FixedValue gives green and HT orange.
    const Case cases[] = {
        // The catalog's "Data Atual" shows its alias in both columns after a move.
        {FieldCatalog()[21].key, "Data Atual Formato DDMMAAAA", "Data Atual Formato DDMMAAAA", ItemColour::Orange},
        {"%key%FixedValue|12|8|moeda|nota|12|", "12", "nota", ItemColour::Green},
        {"%key% | |2|texto|descr|apelido|", " ", "descr", ItemColour::Default},
        {"%key%TRA_Transacao|TRA_ValTransa|17|moeda|Valor|(CFG) Valor da Transação|", "(CFG) Valor da Transação",
         "(CFG) Valor da Transação", ItemColour::Default},
        {"%key%EMP_Empresa|EMP_NumComp|4|número|d1|a|HT|", "a", "a", ItemColour::Orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const SectionItem item = MovedItem(c.key);
        EXPECT_EQ(item.key, c.key);
        EXPECT_EQ(item.text, QString::fromUtf8(c.text));
        EXPECT_EQ(item.obs, QString::fromUtf8(c.obs));
        EXPECT_EQ(item.type, KeyParts(c.key)[3]);
        EXPECT_EQ(item.size, KeyParts(c.key)[2]);
        EXPECT_EQ(item.colour, c.colour);
    }
}

TEST_F(LayoutEditorTest, TheSizeEditReplacesTheSizePartOnly)
{
    // Content and alias are also 8 here, so a plain text replacement would damage them; only the
    // third part may change.
    EXPECT_EQ(KeyWithSize("%key%FixedValue|8|8|texto|8|8|", "12"), "%key%FixedValue|8|12|texto|8|8|");
    EXPECT_EQ(KeyWithSize("%key%EMP_Empresa|EMP_NumComp|4|número|d1|a|HT|", "6"),
              QString::fromUtf8("%key%EMP_Empresa|EMP_NumComp|6|número|d1|a|HT|"));
    // A written-back free field carries its place as alias; dates and amounts need room.
    EXPECT_EQ(WriteBackFreeField("1234", "6", 4, "n", 3).key, "%key%FixedValue|1234|6|moeda|n|3|");
    // The result is two more than the trimmed content: 4 characters give 6 although 3 was asked
    // for, and " 12 " gives 4 with no size at all. A size that isn't a number, or a type without
    // formatting such as text, gives no result.
    EXPECT_EQ(FormattedFreeFieldSize(4, "3", "1234"), 6);
    EXPECT_EQ(FormattedFreeFieldSize(3, "", " 12 "), 4);
    EXPECT_EQ(FormattedFreeFieldSize(3, "4x", "12"), std::nullopt);
    EXPECT_EQ(FormattedFreeFieldSize(2, "1", "1234"), std::nullopt);
}

} // namespace
