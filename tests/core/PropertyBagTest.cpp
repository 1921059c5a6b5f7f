#include "core/PropertyBag.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace qor;

namespace {
db::RecordSet expenseTypes(db::Database& d)
{
    return d.query("SELECT IGA_Codigo, IGA_Nome FROM IGA_IndGasto ORDER BY IGA_Codigo");
}

db::Database sample(const QTemporaryDir& dir)
{
    auto d = db::Database::open(dir.filePath("bag.db"), db::Key(), db::Mode::Create);
    d.execScript("CREATE TABLE IGA_IndGasto (IGA_Codigo INTEGER, IGA_Nome TEXT);"
                 "INSERT INTO IGA_IndGasto VALUES (1, 'Hotelaria e hospedagem'), (2, NULL), (3, 'Restaurantes');");
    return d;
}
} // namespace

TEST(PropertyBag, RowsAsNamedValues)
{
    QTemporaryDir dir;
    auto d = sample(dir);
    auto rs = expenseTypes(d);
    rs.moveNext(); // reading starts at the current row
    core::Resultset bag;
    bag.PopulateFromRecordset(rs);
    EXPECT_TRUE(rs.eof());
    ASSERT_EQ(bag.Collection().size(), 2);
    const core::PropertyCollection& row = bag.Collection()[0];
    EXPECT_EQ(row.count(), 2);
    EXPECT_EQ(row.item(1).Name(), "IGA_Codigo");                // column order, from 1
    EXPECT_EQ(row.Properties("iga_codigo").Value().toInt(), 2); // names are case-blind
    EXPECT_TRUE(row.contains("IGA_NOME"));
    EXPECT_FALSE(row.Properties("IGA_Nome").Value().isValid()); // a Null column is an item holding Null
    EXPECT_EQ(bag.Collection()[1].Properties("IGA_Nome").Value().toString(), "Restaurantes");

    // A second load replaces the rows; an exhausted record set gives none.
    auto all = expenseTypes(d);
    bag.PopulateFromRecordset(all);
    EXPECT_EQ(bag.Collection().size(), 3);
    bag.PopulateFromRecordset(all);
    EXPECT_TRUE(bag.Collection().isEmpty());
    // A record set past its end cannot fill a row.
    core::PropertyCollection past;
    EXPECT_THROW(past.PopulateFromRecorset(all), db::Error);
}

TEST(PropertyBag, KeysAreUniqueAndLookupsChecked)
{
    core::PropertyCollection row;
    row.AddProperty("Nome", "Ana");
    try {
        row.AddProperty("NOME", "Outra");
        FAIL() << "duplicate accepted";
    } catch (const core::PropertyError& e) {
        EXPECT_EQ(e.number(), 457);
    }
    EXPECT_EQ(row.Properties("nome").Value().toString(), "Ana"); // the first item stays
    EXPECT_EQ(row.count(), 1);
    EXPECT_THROW(row.Properties("Idade"), core::PropertyError);
    EXPECT_THROW(row.item(2), core::PropertyError);

    // An object reference comes back as the same reference.
    QObject owner;
    row.AddProperty("Objeto", QVariant::fromValue(&owner));
    EXPECT_EQ(row.Properties("objeto").Value().value<QObject*>(), &owner);
}
