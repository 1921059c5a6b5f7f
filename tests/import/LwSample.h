/*
 * Lets a test state only the values it cares about and still get a complete import file. Record
 * structs supply the defaults, the layout functions place them at fixed columns through
 * lwtext::line(), and file() turns the collected strings into bytes. The caller decides which
 * records appear and in what order; the builders keep no state. LwFixture::receive() then writes
 * the bytes out, and the test starts the import itself. File and index are tied by the cycle
 * digit: card() puts '5' in the number by default, and SetUp() registers cycle 5.
 */
#pragma once
// LW4410 sample files built from the layouts, and an installation with billing cycles for them.
#include <QString>
#include <ostream>

// GoogleTest finds this through argument-dependent lookup, which works only because it sits in the
// global namespace, where QString itself lives. Failed comparisons then show readable text, and
// the quotes make an empty string or trailing blanks visible.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

#include "core/Databases.h"
#include "tests/import/ImportRunSupport.h"
#include "tools/LwLine.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qor::test::lwfile {

using lwtext::line;

// Header: company (columns 3-11), file date YYYYMMDD (43-50), type letter (86).
inline std::string header(const std::string& company = "123456789", const std::string& date = "20240315",
                          const std::string& letter = "L")
{
    // Columns count from 1, so a nine-digit company starting at 3 ends at 11. The default company
    // is the same nine digits that end Transaction::company; a test that changes one and not the
    // other gets records that disagree.
    return line('0', {{3, company}, {43, date}, {86, letter}});
}

// A card number of 16 digits whose 10th character is the billing cycle.
inline std::string card(int n, char cycle = '5')
{
    char b[32];
    // card(1) gives "3766100005000001": nine fixed digits, the cycle, then n padded to six. Keep n
    // between 0 and 999999, since a seventh digit would make the number 17 long.
    std::snprintf(b, sizeof b, "376610000%c%06d", cycle, n);
    return b;
}

struct Transaction {
    // Qualified because inside this struct plain card names the member, which hides the function.
    std::string card = lwfile::card(1);
    std::string company = "000000000123456789";
    std::string companyName = "EMPRESA TESTE LTDA";
    std::string costCentre = "CC01";
    std::string costCentreText = "CENTRO DE CUSTO UM";
    std::string holder = "PORTADOR UM";
    std::string registration = "0000000123";
    std::string sign = "+";
    std::string amount = "000000000012345";
    std::string currency = "986";
    // The same for each default transaction; bigFile overrides it so that its rows carry distinct
    // numbers.
    std::string number = "TX0001";
    std::string date = "20240301";
    std::string industry = "05";
    // The first three descriptions have 42 columns each (446, 488, 530, 572), so longer text would
    // reach into the next one.
    std::string d1 = "COMPRA LOJA", d2 = "", d3 = "", d4 = "";
    std::string establishment = "LOJA CENTRAL";
};

inline std::string layout1(const Transaction& t)
{
    // Sign and amount are separate fields: the sign takes column 245 and the 15 digits take 246 to
    // 260. Amounts therefore have to be given zero-padded and unsigned.
    return line('1',
                {{2, "1234567890123456789"},
                 {21, t.companyName},
                 {56, t.costCentre},
                 {75, t.costCentreText},
                 {114, t.card},
                 {133, t.holder},
                 {159, t.registration},
                 {215, t.company},
                 {245, t.sign},
                 {246, t.amount},
                 {276, t.currency},
                 {375, t.number},
                 {390, t.date},
                 {431, t.industry},
                 {446, t.d1},
                 {488, t.d2},
                 {530, t.d3},
                 {572, t.d4},
                 {840, t.establishment}},
                1098);
}

struct CardSummary {
    // Matches the default account of AccountSummary, so default layout 2 and layout 3 records
    // refer to one account.
    std::string account = "CONTA01";
    std::string card = lwfile::card(1);
    std::string debitSign = "+", debits = "000000000010000";
    std::string balanceSign = "+", balance = "000000000020000";
    std::string previousSign = "+";
    std::string name = "PORTADOR UM";
    std::string employee = "EMP001";
    std::string accumulatedDebitSign = "+", accumulatedDebits = "000000000030000";
    std::string accumulatedCreditSign = "-", accumulatedCredits = "000000000001000";
    // These four carry no sign of their own: layout2 writes a fixed "+" in the column before each,
    // at 219, 236, 253 and 270.
    std::string days30 = "000000000000100", days60 = "000000000000200", days90 = "000000000000300",
                days120 = "000000000000400";
    std::string status = "AT", cancel = "00";
    std::string currency = "986";
    std::string rate = "0000000052000";
    std::string reais = "000000000000000";
};

inline std::string layout2(const CardSummary& s)
{
    return line('2',
                {{2, s.account},
                 {21, s.card},
                 {40, s.debitSign},
                 {41, s.debits},
                 {90, s.balanceSign},
                 {91, s.balance},
                 {106, s.previousSign},
                 {126, s.name},
                 {151, s.employee},
                 {171, s.accumulatedDebitSign},
                 {172, s.accumulatedDebits},
                 {195, s.accumulatedCreditSign},
                 {196, s.accumulatedCredits},
                 {219, "+"},
                 {220, s.days30},
                 {236, "+"},
                 {237, s.days60},
                 {253, "+"},
                 {254, s.days90},
                 {270, "+"},
                 {271, s.days120},
                 {287, s.status},
                 {289, s.cancel},
                 {714, s.currency},
                 {717, s.rate},
                 {730, s.reais}},
                1932);
}

struct AccountSummary {
    std::string account = "CONTA01";
    // Its tenth character is the cycle digit, '5' from card(0). Setting it to an empty string
    // leaves the record without a cycle, which is how noDueDateFile builds its file.
    std::string cycleAccount = card(0);
    std::string name = "CONTA DE CONTROLE UM";
    std::string currency = "986";
    std::string debits = "000000000050000";
    std::string cards = "00012";
};

inline std::string layout3(const AccountSummary& s)
{
    // Only the fields of AccountSummary vary; the rest are constants. The fixed amounts differ
    // from one another (111, 222, 333, 444), so a value read from the wrong column shows up in a
    // comparison.
    return line('3',
                {{2, s.account},
                 {21, s.cycleAccount},
                 {40, "+"},
                 {41, s.debits},
                 {56, "0000010"},
                 {63, "-"},
                 {64, "000000000001000"},
                 {79, "0000002"},
                 {90, "2"},
                 {91, "2"},
                 {92, s.name},
                 {127, "+"},
                 {128, "000000000070000"},
                 {143, "2"},
                 {151, "-"},
                 {152, "000000000002000"},
                 {167, "2"},
                 {175, "+"},
                 {176, "000000000000111"},
                 {191, "2"},
                 {192, "+"},
                 {193, "000000000000222"},
                 {208, "2"},
                 {209, "+"},
                 {210, "000000000000333"},
                 {225, "2"},
                 {226, "+"},
                 {227, "000000000000444"},
                 {242, "2"},
                 {243, s.cards},
                 {343, s.currency}},
                400);
}

struct FileSummary {
    std::string account = "RCA0001";
    std::string name = "CONTA REQUISITANTE";
    std::string currency = "986";
};

inline std::string layout4(const FileSummary& s)
{
    // The date at column 90 is fixed and doesn't follow the header: a file built with header date
    // 20240312 still carries 20240315 here.
    return line('4',
                {{40, "+"},
                 {41, "000000000099999"},
                 {56, "0000100"},
                 {63, "-"},
                 {64, "000000000001111"},
                 {79, "0000003"},
                 {86, "2"},
                 {87, "2"},
                 {90, "20240315"},
                 {98, "-"},
                 {99, "000000000005555"},
                 {114, "0000004"},
                 {121, "2"},
                 {122, s.account},
                 {141, s.name},
                 {176, "+"},
                 {177, "000000000012121"},
                 {192, "2"},
                 {200, "-"},
                 {201, "000000000003434"},
                 {216, "2"},
                 {224, "+"},
                 {225, "000000000000010"},
                 {240, "2"},
                 {241, "+"},
                 {242, "000000000000020"},
                 {257, "2"},
                 {258, "+"},
                 {259, "000000000000030"},
                 {274, "2"},
                 {275, "+"},
                 {276, "000000000000040"},
                 {291, "2"},
                 {292, "00042"},
                 {408, s.currency}},
                420);
}

// Lines joined with CR LF, each line ended.
inline QByteArray file(const std::vector<std::string>& lines)
{
    QByteArray out;
    // The last line gets its CR LF too, so {"A", "B"} becomes six bytes, and text appended by a
    // test starts on a fresh line. An empty list gives an empty array.
    for (const std::string& l : lines)
        out += QByteArray::fromStdString(l) + "\r\n";
    return out;
}

// One billing cycle row (months without a leading zero, dates yyyy-mm-dd).
inline void addCycle(db::Database& index, int year, int month, const QString& number, const QString& due,
                     const QString& cutOff, const QString& behavior = QStringLiteral("A"))
{
    // The values are bound in the order of the column list, so the two must change together. Year
    // and month go in as text, March as "3" and not "03".
    index.exec("INSERT INTO Cycles (behavior, cycle_year, cycle_month, cycle_number, due_date, cut_off_date)"
               " VALUES (?, ?, ?, ?, ?, ?)",
               {behavior, QString::number(year), QString::number(month), number, due, cutOff});
}

// The import fixture with the cycle number 5 of March and April 2024 (cut-off on the 20th).
class LwFixture : public ImportRunFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the index is opened after it to take the cycle
        // rows.
        ImportRunFixture::SetUp();
        db::Database index = core::openIndex();
        // The default file date, 2024-03-15, falls before this cut-off of 2024-03-20; the due date
        // lies in the following month.
        addCycle(index, 2024, 3, "5", "2024-04-10", "2024-03-20");
        addCycle(index, 2024, 4, "5", "2024-05-10", "2024-04-20");
    }

    // Only places the file; nothing is imported until the test calls the import, so several files
    // can be put in place for one run.
    QString receive(const QString& name, const QByteArray& bytes) const { return writeFile(received(name), bytes); }

    // Every row of an index table, "a|b|c".
    static QStringList indexRows(const QString& sql) { return rows(sql); }
};

} // namespace qor::test::lwfile
