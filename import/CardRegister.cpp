#include "import/CardRegister.h"

#include "import/TqConversions.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace qor::import {

namespace {
constexpr const char* kColumns =
    "CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,"
    " CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento";

// Binds the nine values of a card member, in the order the register lists them (number of the
// company, main card, cost centre, spending card, client account, holder, registration, renewal,
// cancellation), as parameters 1 to 9.
void bindCardMember(db::Statement& st, const CardMemberRow& c)
{
    st.bindValues(c.numComp, c.numCartaoPrinc, c.centroDeCusto, c.numCartaoGasto, c.contaCliente, c.nomePortador,
                  c.regFunc, tq::dateOrNull(c.dtRenovacao), tq::dateOrNull(c.dtCancelamento));
}

} // namespace

CardRegister::CardRegister(db::Database& database, const QString& schema, const QString& cardMembers)
    : find_(database.prepare("SELECT rowid, CMR_DtRenovacao FROM " + db::quoteIdentifier(schema) +
                             ".Vidariziz WHERE CMR_NumCartaoGasto = ? ORDER BY rowid LIMIT 1")),
      insert_(database.prepare("INSERT INTO " + db::quoteIdentifier(schema) + ".Vidariziz (" + kColumns +
                               ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
      update_(database.prepare("UPDATE " + db::quoteIdentifier(schema) +
                               ".Vidariziz SET CMR_NumComp = ?, CMR_NumCartaoPrinc = ?, CMR_CentroDeCusto = ?,"
                               " CMR_NumCartaoGasto = ?, CMR_ContaCliente = ?, CMR_NomePortador = ?, CMR_RegFunc = ?,"
                               " CMR_DtRenovacao = coalesce(?, CMR_DtRenovacao),"
                               " CMR_DtCancelamento = coalesce(?, CMR_DtCancelamento) WHERE rowid = ?")),
      copy_(database.prepare("INSERT INTO " + db::quoteIdentifier(schema) + ".Vidariziz (" + kColumns + ") SELECT " +
                             kColumns + " FROM " + cardMembers + " WHERE rowid BETWEEN ? AND ? ORDER BY rowid"))
{
    db::Statement all = database.prepare("SELECT CMR_NumCartaoGasto FROM " + db::quoteIdentifier(schema) +
                                         ".Vidariziz WHERE CMR_NumCartaoGasto IS NOT NULL");
    while (all.step())
        held_.push_back(all.columnInt64(0));
    std::sort(held_.begin(), held_.end());
}

bool CardRegister::record(const CardMemberRow& c)
{
    bool found = false;
    qint64 rowid = 0;
    QString stored;
    if (!isNew(c.numCartaoGasto)) {
        if (added_.count(c.numCartaoGasto))
            flush(); // its row may be among those pending
        find_.bindInt64(1, c.numCartaoGasto);
        found = find_.step();
        rowid = found ? find_.columnInt64(0) : 0;
        stored = found ? find_.columnText(1) : QString();
        find_.reset();
    }

    if (found && !c.dtRenovacao.isNull() && !stored.isEmpty() && stored > c.dtRenovacao)
        return false;
    db::Statement& st = found ? update_ : insert_;
    bindCardMember(st, c);
    if (found)
        st.bindInt64(10, rowid);
    st.step();
    st.reset();
    if (!found)
        added_.insert(c.numCartaoGasto);
    return true;
}

bool CardRegister::isNew(qint64 card) const
{
    return !added_.count(card) && !std::binary_search(held_.begin(), held_.end(), card);
}

void CardRegister::addFromCardMember(qint64 card, qint64 rowid)
{
    if (!pending_.empty() && pending_.back().second + 1 == rowid)
        pending_.back().second = rowid;
    else
        pending_.emplace_back(rowid, rowid);
    added_.insert(card);
}

void CardRegister::flush()
{
    for (const auto& [first, last] : pending_)
        copy_.run(first, last);
    pending_.clear();
}

namespace {

// A register card as the renewal check sees it: its decimal digits, grouped by the first 11.
struct RegisterCard {
    qint64 card = 0;
    bool marked = false;
    quint8 twelfthDigit = 0; // none counts as 0
    // The first 11 characters as a number that sorts as their text does: each of '-' and the
    // digits in base 14 as 1 to 13, a missing one (a shorter number) as 0.
    quint64 group = 0;
    RegisterCard(qint64 number, bool isMarked) : card(number), marked(isMarked)
    {
        char digits[20];
        const size_t size = size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
        for (size_t i = 0; i < 11; ++i)
            group = group * 14 + (i < size ? quint64(digits[i] - '-' + 1) : 0);
        twelfthDigit = size > 11 ? quint8(digits[11] - '0') : 0;
    }
    int twelfth() const { return twelfthDigit; }
};

} // namespace

void CancelaCartaoMenor(db::Database& database, const QString& schema)
{
    const bool inTransaction = database.inTransaction();
    try {
        // Grouped by the first 11 digits as text, then in ascending card number; sorted here
        // rather than by the database, which would sort on a computed text.
        std::vector<RegisterCard> cards;
        {
            db::Statement all =
                database.prepare("SELECT CMR_NumCartaoGasto, coalesce(CMR_Cancel, 0) <> 0 FROM " +
                                 db::quoteIdentifier(schema) + ".Vidariziz WHERE CMR_NumCartaoGasto IS NOT NULL");
            while (all.step())
                cards.emplace_back(all.columnInt64(0), all.columnInt64(1) != 0);
        }
        std::sort(cards.begin(), cards.end(), [](const RegisterCard& a, const RegisterCard& b) {
            return a.group != b.group ? a.group < b.group : a.card < b.card;
        });
        // Of two neighbours in a group the current card is marked when its twelfth digit is lower,
        // otherwise the previous one. Cards marked before stay so and are not written again.
        std::vector<qint64> marks;
        for (size_t i = 1; i < cards.size(); ++i) {
            if (cards[i].group != cards[i - 1].group)
                continue;
            const RegisterCard& m = cards[i].twelfth() < cards[i - 1].twelfth() ? cards[i] : cards[i - 1];
            if (!m.marked)
                marks.push_back(m.card);
        }
        db::Statement mark = database.prepare("UPDATE " + db::quoteIdentifier(schema) +
                                              ".Vidariziz SET CMR_Cancel = 1 WHERE CMR_NumCartaoGasto = ?");
        for (qint64 card : marks)
            mark.execute({card});
    } catch (const std::exception& e) {
        if (inTransaction && !database.inTransaction())
            throw;
        ui::MsgBox("Erro ao Cancelar cartão renovado.\r" + FormatFailure(e, FailureLayout::NumberColonText),
                   ui::Critical);
    }
}

} // namespace qor::import
