// The rules of a transaction field without the window: the marked key, the read, and "OK"'s
// one transaction (rules replaced in list order, the stored row marked), rolled back whole when
// the index database is missing or locked.
#include "export/ConditionRules.h"
#include "export/LayoutEditor.h"
#include "tests/export/ExportFixtures.h"

using namespace qor;
using namespace qor::test;
using namespace qor::exporting;

namespace {

// Both stored layouts hold the same two transaction fields, the free field "T" first and the sign
// field second. A change that leaks from "Padrão" into the other layout would therefore show in
// the rows of "Outro".
class ConditionRulesTest : public ExportInstall {
protected:
    // Starts at size 1 and unmarked. SetUp completes the alias, which is part of the key, so
    // keyOf(sign) matches the stored row only after that.
    Field sign = column("TRA_Transacao", "TRA_SinalTransa", 1, "texto");

    void SetUp() override
    {
        ExportInstall::SetUp();
        // A short wait makes the locked cases fail quickly. It is set outside this object, so
        // TearDown has to put the normal wait back or later tests would inherit it.
        exporting::testing::setIndexLockWait(50);
        sign.alias = QString::fromUtf8("Sinal da Transação");
        StoredLayout l;
        l.transaction = {freeField("T", 1), sign};
        store(l);
        StoredLayout other = l;
        other.name = "Outro";
        other.isDefault = false;
        // Storing "Outro" second fixes the indexes used with rows(): 0 and 1 are the fields of
        // "Padrão", 2 and 3 those of "Outro".
        store(other);
    }
    void TearDown() override
    {
        exporting::testing::setIndexLockWait(db::Database::kBusyTimeoutMs);
        ExportInstall::TearDown();
    }

    // Opens its own read-only connection on each call, so it sees what StoreConditions committed
    // and nothing of an open transaction. The expected lines below join the columns with "/".
    static QStringList table(const char* sql)
    {
        return queryLines(core::openIndex(db::Mode::ReadOnly), QString::fromLatin1(sql));
    }
    // Ordering by iff_id makes the order of the stored rules visible, which is how the tests check
    // that the list order was kept.
    static QStringList rules()
    {
        return table("SELECT iff_field_id, iff_exp_layout, iff_exp_new_key, iff_exp_key, iff_exp_size, iff_exp_type,"
                     " iff_value_if, iff_value_then, iff_fill, iff_right_left FROM iff_iffield ORDER BY iff_id");
    }
    static QStringList rows()
    {
        return table("SELECT exp_template, exp_type, exp_order, exp_field, exp_field_size, exp_field_alias FROM"
                     " exp_export ORDER BY rowid");
    }

    // Builds what "OK" hands over for a row that is not configured yet: openedKey finds the row,
    // newKey is what it becomes, and the original key, size and type are kept beside the rules.
    // With size "3", newKey carries 3 and the "(CFG) " alias while originalSize stays "1". A row
    // that is already marked needs openedKey replaced by its present key.
    ConditionsToStore configure(const QString& size, QVector<ConditionRule> list) const
    {
        ConditionsToStore c;
        c.layout = QString::fromUtf8("Padrão");
        c.openedKey = keyOf(sign);
        c.newKey = *MarkedKey(keyOf(sign), size);
        c.originalKey = keyOf(sign);
        c.originalSize = sign.size;
        c.originalType = sign.type;
        c.rules = std::move(list);
        return c;
    }
    // The rule's own key is "%key%" followed by the value to match, so r("-", "CRE") is stored
    // under "%key%-".
    static ConditionRule r(const QString& valueIf, const QString& valueThen, const QString& fill = {},
                           const QString& side = {})
    {
        return {"%key%" + valueIf, valueIf, valueThen, fill, side};
    }
};

// The size is the third part of a key and the alias the sixth. Marking replaces the first and puts
// "(CFG) " before the second, once only, so marking again changes just the size. A key with too
// few parts gives no result instead of a half-built key.
TEST_F(ConditionRulesTest, KeysAndSizes)
{
    const QString key = QString::fromUtf8("%key%TRA_Transacao|TRA_SinalTransa|1|texto|Sinal|Sinal da Transação|");
    const QString marked = QString::fromUtf8("%key%TRA_Transacao|TRA_SinalTransa|3|texto|Sinal|(CFG) Sinal da "
                                             "Transação|");
    struct Case {
        const char* name;
        QString key;
        QString size;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"first mark, size raised", key, "3", marked},
        {"marked once only", marked, "3", marked},
        {"size of a marked key raised again", marked, "5", QString(marked).replace("|3|", "|5|")},
        {"eighth part dropped", key + "|", "1",
         QString::fromUtf8("%key%TRA_Transacao|TRA_SinalTransa|1|texto|Sinal|"
                           "(CFG) Sinal da Transação|")},
        {"short key", "%key%FixedValue|A|1", "1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkedKey(c.key, c.size), c.expected) << c.name;
    // Removing the mark leaves the size at 3. The original size 1 cannot be had from the marked
    // key, which is why it is stored with the rules.
    EXPECT_EQ(UnmarkedKey(marked), QString(key).replace("|1|", "|3|"));
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // that does not start with a number counts as 0.
    EXPECT_EQ(LeadingNumber(" 12ab"), 12);
    EXPECT_EQ(LeadingNumber("x1"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
}

TEST_F(ConditionRulesTest, OkReplacesTheRulesInListOrderAndMarksTheStoredRow)
{
    const ConditionsToStore c =
        configure("3", {r("-", "CRE", "*", "Esq"), r("+", "DEB", "", "Dir"), r("0", "", "", "")});
    // Stale rules under the marked key (a deleted layout of the same name) and another layout's.
    rule(
        QString::fromUtf8("Padrão"),
        [&] {
            Field f = sign;
            f.size = "3";
            f.alias = QString::fromUtf8("(CFG) Sinal da Transação");
            return f;
        }(),
        "X", "Y");
    rule("Outro", sign, "Z", "W");
    StoreConditions(c);
    const QStringList got = rules();
    // Four lines are the rule of "Outro" and the three new ones; the stale "X" rule is gone. The
    // rule of "Outro" comes first because it was stored before them.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], "%key%Z/Outro/" + keyOf(sign) + "//" + "/texto/Z/W//");
    // The rules keep the original size 1, while the stored row takes the new size 3.
    const QString keys = QString::fromUtf8("/Padrão/") + c.newKey + '/' + keyOf(sign) + "/1/texto/";
    EXPECT_EQ(got[1], "%key%-" + keys + "-/CRE/*/Esq");
    EXPECT_EQ(got[2], "%key%+" + keys + "+/DEB//Dir");
    EXPECT_EQ(got[3], "%key%0" + keys + "0///");
    EXPECT_EQ(rows()[1], QString::fromUtf8("Padrão/transaction/2/TRA_SinalTransa/3/(CFG) Sinal da Transação"));
    EXPECT_EQ(rows()[3], QString::fromUtf8("Outro/transaction/2/TRA_SinalTransa/1/Sinal da Transação"));

    // The panel reads them back in their order, with the unconfigured key.
    const FieldConditions back = ReadConditions(QString::fromUtf8("padrão"), c.newKey);
    // The layout was asked for as "padrão" but stored as "Padrão", so the name is matched without
    // regard to case.
    ASSERT_EQ(back.rules.size(), 3);
    EXPECT_EQ(back.rules[1].valueThen, "DEB");
    EXPECT_EQ(back.originalKey, keyOf(sign));
    EXPECT_EQ(back.originalSize, "1");

    // Configured again with a longer replacement: the rules of the marked key are replaced.
    ConditionsToStore again = c;
    // The first "OK" changed the row's key, so the row must now be looked up by the marked key of
    // size 3.
    again.openedKey = c.newKey;
    again.newKey = *MarkedKey(c.newKey, "5");
    again.rules = {r("+", "DEBIT")};
    StoreConditions(again);
    EXPECT_EQ(rules().size(), 2);
    EXPECT_TRUE(rules()[1].startsWith(QString::fromUtf8("%key%+/Padrão/") + again.newKey + "/" + keyOf(sign) + "/1/"));
    EXPECT_TRUE(rows()[1].endsWith(QString::fromUtf8("/5/(CFG) Sinal da Transação")));

    // "Limpar" then "OK": no rules, the row unconfigured again.
    ConditionsToStore clear = again;
    clear.openedKey = again.newKey;
    clear.newKey = keyOf(sign);
    clear.rules.clear();
    StoreConditions(clear);
    EXPECT_EQ(rules().size(), 1);
    EXPECT_EQ(rows()[1], QString::fromUtf8("Padrão/transaction/2/TRA_SinalTransa/1/Sinal da Transação"));

    // Deleting a layout leaves its rules.
    StoreConditions(c);
    // The row was unconfigured just before, so c fits it again and adds its three rules to the one
    // of "Outro". All four outlive the layout, which is how the stale rules set up earlier in this
    // test can come about.
    db::Database index = OpenEditorIndex();
    DeleteLayout(index, QString::fromUtf8("Padrão"));
    EXPECT_EQ(rules().size(), 4);
}

TEST_F(ConditionRulesTest, AFailureRollsTheRulesAndTheRowBack)
{
    // Rules stored before, which a failed "OK" must keep.
    StoreConditions(configure("3", {r("+", "DEB")}));
    ConditionsToStore c = configure("4", {r("-", "CRED"), r("+", "DEB")});
    // configure() assumes an unmarked row, but the row already carries the mark and size 3 from
    // the store above.
    c.openedKey = configure("3", {}).newKey;
    // Declared outside the cases because the lock has to last from spoil, through StoreConditions,
    // until mend drops the connection.
    std::unique_ptr<db::Database> holder;
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        std::function<void()> prepare = [] {};
    };
    const QString index = core::indexDbPath();
    // The last case has nothing to mend and its prepared row stays changed, so a case added after
    // it would start with that key conflict.
    const Case cases[] = {
        {"missing", [&] { QFile::rename(index, index + ".x"); }, [&] { QFile::rename(index + ".x", index); }},
        {"locked by a writer",
         [&] {
             // An exclusive transaction keeps other connections from writing, so the store fails
             // after the short lock wait.
             holder = std::make_unique<db::Database>(core::openIndex());
             holder->exec("BEGIN EXCLUSIVE");
         },
         [&] { holder.reset(); }},
        {"locked by a reader until the commit",
         [&] {
             // BEGIN alone takes no lock; the SELECT takes a shared one and the open transaction
             // keeps it. The writer can then make its changes but not commit them, so this case
             // needs a real rollback of rules and row.
             holder = std::make_unique<db::Database>(core::openIndex());
             holder->exec("BEGIN");
             holder->scalar("SELECT COUNT(*) FROM iff_iffield");
         },
         [&] { holder.reset(); }},
        {"new key held by another stored field", [] {}, [] {},
         [] {
             // The free field becomes the sign field as it would be once configured.
             core::openIndex().exec("UPDATE exp_export SET exp_table = 'TRA_Transacao', exp_field = 'TRA_SinalTransa',"
                                    " exp_field_size = '4', exp_field_alias = ?, exp_field_description = 'Campo' WHERE"
                                    " exp_field = 'T' AND exp_template = ?",
                                    {QString::fromUtf8("(CFG) Sinal da Transação"), QString::fromUtf8("Padrão")});
         }},
    };
    for (const Case& k : cases) {
        k.prepare();
        // Taken after prepare, whose change belongs to the starting state, and before spoil, since
        // the index cannot be read while it is missing or locked.
        const QStringList rulesBefore = rules(), rowsBefore = rows();
        k.spoil();
        EXPECT_THROW(StoreConditions(c), std::exception) << k.name;
        // Has to come before the comparisons, because rules() and rows() open the index
        // themselves.
        k.mend();
        EXPECT_EQ(rules(), rulesBefore) << k.name;
        EXPECT_EQ(rows(), rowsBefore) << k.name;
    }
}

} // namespace
