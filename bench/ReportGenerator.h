/*
 * Fills an open statement database with generated rows through three prepared inserts. A first
 * loop writes one member row and one company row for each card, a second the transactions, dealt
 * to the cards in turn. Both loops work out the card number from the index by the same formula,
 * which is what lets the tables join. The tables must exist already, cards must be above zero when
 * transactions are asked for, and no database transaction is begun here.
 */
#pragma once
// A statement for the report benchmarks: `cards` card members in 20 companies and `transactions`
// transactions spread over them. With `separators`, holder names and descriptions carry the
// delimiters a text export must quote.
#include "platform/db/Database.h"

#include <QString>

namespace qor::bench {

inline void writeReportStatement(db::Database& st, int transactions, int cards, bool separators)
{
    db::Statement member = st.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, "
                                      "CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador, "
                                      "CMR_RegFunc) VALUES (?, ?, ?, ?, ?, ?, ?)");
    db::Statement company = st.prepare(
        "INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc, EMP_TxConvUSDpR, "
        "EMP_SinalSaldoConvR, EMP_SaldoUSDConvR, EMP_SinalSaldoAntR, EMP_SaldoAntR, EMP_SinalSaldoPagarR, "
        "EMP_SaldoPagarR, EMP_SinalSaldoAntUSD, EMP_SaldoAntUSD, EMP_SinalSaldoPagarUSD, EMP_SaldoPagarUSD) "
        "VALUES (?, ?, ?, '2024-03-10 00:00:00', 5123, '+', ?, '+', ?, ?, ?, '+', 0, '+', ?)");
    const QString holder = separators ? QStringLiteral("PORTADOR, %1") : QStringLiteral("PORTADOR %1");
    const QString place = separators ? QStringLiteral("ESTABELECIMENTO; %1, SP") : QStringLiteral("ESTABELECIMENTO %1");
    // Companies run from 1 to 20 and repeat with a row per card: with 40 cards, indexes 0 and 20
    // both write a row for company 1.
    for (int i = 0; i < cards; ++i) {
        const qint64 card = 376600000000000LL + i * 100LL;
        const int comp = i % 20 + 1;
        member.execute({comp, card, QStringLiteral("CC%1").arg(i % 300), card, i, holder.arg(i, 6, 10, QChar('0')),
                        QStringLiteral("F%1").arg(i)});
        company.execute({comp, card, QStringLiteral("EMPRESA %1").arg(comp), i * 7 % 100000, i * 13 % 500000,
                         i % 3 ? QStringLiteral("+") : QStringLiteral("-"), i * 11 % 900000, i * 5 % 20000});
    }
    db::Statement tr = st.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, "
                                  "TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_DescTransa) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The amount runs from 1 to 200000, so it is never zero; the LL factor keeps the product from
    // overflowing an int at large counts. The day stays within 01 to 28.
    for (int i = 0; i < transactions; ++i) {
        const int card = i % cards;
        tr.execute({376600000000000LL + card * 100LL, i % 17 == 0 ? 1 : 0,
                    QStringLiteral("2024-02-%1 00:00:00").arg(i % 28 + 1, 2, 10, QChar('0')),
                    i % 9 == 0 ? QStringLiteral("-") : QStringLiteral("+"), (i * 7919LL) % 200000 + 1, i % 40 + 1,
                    place.arg(i % 977)});
    }
}

} // namespace qor::bench
