#include "import/LwSummaries.h"

namespace qor {

db::Statement PreparaSomasLW(db::Database& conn)
{
    return conn.prepare(QStringLiteral("SELECT TRA_SinalTransa, TRA_CodMoeda, TRA_ValTransa, TRA_DescTransa FROM "
                                       "TRA_Transacao WHERE TRA_NumCartaoGasto = ?"));
}

LwSums SomasLW(db::Statement&, qint64)
{
    return {};
}

qint64 SomaDebitosLW(db::Database&, qint64, int)
{
    return 0;
}

qint64 SomaCreditosLW(db::Database&, qint64)
{
    return 0;
}

qint64 SomaPagamentosLW(db::Database&, qint64)
{
    return 0;
}

void AtualizaLayout2(db::Database&, const LwFile&, LwWriteContext&) {}
void AtualizaLayout3(db::Database&, const LwFile&, LwWriteContext&) {}
void AtualizaLayout3Index(db::Database&, const QString&, const LwFile&, const QDateTime&, const QString&,
                          LwWriteContext&)
{
}
void AtualizaLayout4(db::Database&, const LwFile&, LwWriteContext&) {}
void GarantirIndicesResumoLW(db::Database&) {}

} // namespace qor
