#pragma once
// The summary records of an LW4410 file: card-member summaries (layout 2), control-account
// summaries (layout 3, in the LW statement database or, without a due date, in the index
// database) and the file summary (layout 4). Each writes on a connection whose transaction the
// caller holds and throws on failure, `context.line` naming the record's line.
#include "import/LwWriter.h"

#include <QDateTime>

namespace qor::import {

// The sums (LwSums) of a card's transactions of the LW statement database (main of `conn`): one
// pass over them through the card index.
LwSums SomasLW(db::Statement& cardTransactions, qint64 card);
// The statement that SomasLW reads with.
db::Statement PreparaSomasLW(db::Database& conn);
qint64 SomaDebitosLW(db::Database& conn, qint64 card, int currency);
qint64 SomaCreditosLW(db::Database& conn, qint64 card);
qint64 SomaPagamentosLW(db::Database& conn, qint64 card);

// TB_Transactions_Summary2: one row per card member and embossed name, inserted or updated. The
// cards' sums are taken from `known` when it holds them, else read from the transactions.
void AtualizaLayout2(db::Database& conn, const LwFile& file, LwWriteContext& context,
                     const LwCardSums* known = nullptr);
// TB_Account_Transactions_Summary3 of the LW statement database: a repeated account replaces.
void AtualizaLayout3(db::Database& conn, const LwFile& file, LwWriteContext& context);
// TB_Account_Transactions_Summary3 of the index database (`schema` on `conn`), for a file without
// a due date: rows marked with the company, the file's date and type, the archive name and the
// day of the import moment.
void AtualizaLayout3Index(db::Database& conn, const QString& schema, const LwFile& file, const QDateTime& momento,
                          const QString& archiveName, LwWriteContext& context);
// TB_Overall_File_Summary4: one row per record.
void AtualizaLayout4(db::Database& conn, const LwFile& file, LwWriteContext& context);

// The index that the card-member summary is looked up by (account and name trimmed).
void GarantirIndicesResumoLW(db::Database& conn);

} // namespace qor::import
