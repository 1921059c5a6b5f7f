#pragma once
// The card register `Vidariziz` of the index database: one row per spending card ever brought in
// by a TQ statement, with its latest known data.
#include "platform/db/Database.h"

#include <QString>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qor::import {

// One card member as the statement database and the register store it. Dates are ISO texts; a
// null text is no date.
struct CardMemberRow {
    qint64 numComp = 0;
    qint64 numCartaoPrinc = 0;
    QString centroDeCusto;
    qint64 numCartaoGasto = 0;
    qint32 contaCliente = 0;
    QString nomePortador;
    QString regFunc;
    QString dtRenovacao;
    QString dtCancelamento;
};

// Register rows written through a connection that holds the index database as `schema` (inside
// the caller's transaction). Lookups go through the index on the card number.
class CardRegister {
public:
    // `cardMembers`: the statement's card member table (schema-qualified), whose rows new cards
    // are copied from.
    CardRegister(db::Database& database, const QString& schema, const QString& cardMembers);
    // Adds the card's row or updates the one stored; a date the statement does not give keeps its
    // stored value. False, and nothing written, when the stored renewal date is later than the
    // statement's (a statement without a renewal date never goes back).
    bool record(const CardMemberRow& card);
    // A card the register holds no row for: record() would add it without a lookup.
    bool isNew(qint64 card) const;
    // Adds a new card's row as a copy of the statement's card member row `rowid`, with the rows of
    // the cards added before and after it in one statement at the next flush() (or at a record()
    // of the same card).
    void addFromCardMember(qint64 card, qint64 rowid);
    // Writes the rows addFromCardMember() left pending, in the order they were added.
    void flush();

private:
    // Runs of consecutive card member rowids waiting to be copied.
    std::vector<std::pair<qint64, qint64>> pending_;
    // The card numbers the register held, read once and sorted, and those added since: a card
    // among neither is added without a lookup.
    std::vector<qint64> held_;
    std::unordered_set<qint64> added_;
    db::Statement find_;
    db::Statement insert_;
    db::Statement update_;
    db::Statement copy_;
};

// Marks as cancelled (CMR_Cancel) the card numbers that a renewed card has replaced: in each group
// of cards sharing their first 11 digits, taken in ascending card number, a card is marked when
// the next one's twelfth digit is not lower, otherwise the next one is. A failure is shown and
// absorbed (the marks made so far stay in the caller's transaction), unless it cost the caller
// its transaction, which is then thrown on.
void CancelaCartaoMenor(db::Database& database, const QString& schema = QStringLiteral("main"));

} // namespace qor::import
