#include "import/CardRegister.h"

#include "import/ImportFailure.h"
#include "import/TqConversions.h"
#include "platform/ui/Ui.h"

#include <QVector>

namespace qor {

CardRegister::CardRegister(db::Database& database, const QString& schema)
    : find_(database.prepare("SELECT rowid, CMR_DtRenovacao FROM " + schema +
                             ".Vidariziz WHERE CMR_NumCartaoGasto = ? ORDER BY rowid LIMIT 1")),
      insert_(database.prepare("INSERT INTO " + schema +
                               ".Vidariziz (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,"
                               " CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
      update_(database.prepare("UPDATE " + schema +
                               ".Vidariziz SET CMR_NumComp = ?, CMR_NumCartaoPrinc = ?, CMR_CentroDeCusto = ?,"
                               " CMR_NumCartaoGasto = ?, CMR_ContaCliente = ?, CMR_NomePortador = ?, CMR_RegFunc = ?,"
                               " CMR_DtRenovacao = coalesce(?, CMR_DtRenovacao),"
                               " CMR_DtCancelamento = coalesce(?, CMR_DtCancelamento) WHERE rowid = ?"))
{
}

bool CardRegister::record(const CardMemberRow& c)
{
    find_.bind(1, c.numCartaoGasto);
    const bool found = find_.step();
    const qint64 rowid = found ? find_.column(0).toLongLong() : 0;
    const QString stored = found ? find_.column(1).toString() : QString();
    find_.reset();

    if (found && !c.dtRenovacao.isNull() && !stored.isEmpty() && stored > c.dtRenovacao)
        return false;
    db::Statement& st = found ? update_ : insert_;
    st.bindAll({c.numComp, c.numCartaoPrinc, c.centroDeCusto, c.numCartaoGasto, c.contaCliente, c.nomePortador,
                c.regFunc, tq::dateValue(c.dtRenovacao), tq::dateValue(c.dtCancelamento)});
    if (found)
        st.bind(10, rowid);
    st.step();
    st.reset();
    return true;
}

void CancelaCartaoMenor(db::Database& database, const QString& schema)
{
    const bool inTransaction = database.inTransaction();
    try {
        // Cards as decimal text: the first 11 digits make the group, the twelfth is compared.
        QVector<qint64> marks;
        {
            db::Statement cards = database.prepare(
                "SELECT substr(CAST(CMR_NumCartaoGasto AS TEXT), 1, 11), substr(CAST(CMR_NumCartaoGasto AS TEXT), 12, "
                "1),"
                " CMR_NumCartaoGasto FROM " +
                schema + ".Vidariziz WHERE CMR_NumCartaoGasto IS NOT NULL ORDER BY 1, CMR_NumCartaoGasto");
            QString previousPrefix;
            int previousDigit = 0;
            qint64 previousCard = 0;
            bool first = true;
            while (cards.step()) {
                const QString prefix = cards.column(0).toString();
                const int digit = cards.column(1).toString().toInt(); // an absent digit counts as 0
                const qint64 card = cards.column(2).toLongLong();
                if (!first && prefix == previousPrefix)
                    marks.push_back(digit < previousDigit ? card : previousCard);
                first = false;
                previousPrefix = prefix;
                previousDigit = digit;
                previousCard = card;
            }
        }
        db::Statement mark = database.prepare("UPDATE " + schema +
                                              ".Vidariziz SET CMR_Cancel = 1"
                                              " WHERE CMR_NumCartaoGasto = ? AND coalesce(CMR_Cancel, 0) = 0");
        for (qint64 card : marks)
            mark.execute({card});
    } catch (const std::exception& e) {
        if (inTransaction && !database.inTransaction())
            throw;
        ui::MsgBox("Erro ao Cancelar cartão renovado.\r" + QString::number(FailureNumber(e)) + " : " +
                       FailureDescription(e),
                   ui::Critical);
    }
}

} // namespace qor
