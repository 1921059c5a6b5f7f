#pragma once
// Register of imported files (TOV_ArquivosImportados) and import history (VemlaHistory) in the
// index database.
#include "platform/db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <utility>

namespace qor::import {

// Empty text when the key (number and date, each trimmed) is not registered (with a file type:
// not registered under that type), else "O arquivo <NAME> Já foi importado em: <moment>".
// Leaves the key as passed (number immediately followed by date) in *checkedKey. When the
// register cannot be read it says so (a message box and a failure text): a statement never
// counts as new on a failed check.
QString VerificaArquivoImportado(const QString& numero, const QString& data, const QString& tipoArquivo,
                                 QString* checkedKey = nullptr);

// Register rows of a TQ or TF import (purge date: the day of the import) and of an LW import
// (purge date given, file-type letter). `arquivoGerado` is the statement database's file name.
// Each shows its failure in a message box and returns it; empty on success.
QString GravaArquivoImportado(const QString& numero, const QString& data, const QString& nomeArquivo,
                              const QDateTime& momento, const QString& arquivoGerado);
QString GravaArquivoImportadoTipo(const QString& numero, const QString& data, const QString& nomeArquivo,
                                  const QDateTime& momento, const QDate& dataExpurgo, const QString& tipoArquivo,
                                  const QString& arquivoGerado);

// One history row; DataImportacao keeps the day of `momento`. Failures as above.
QString GravaHistorico(const QString& nomeArquivo, const QString& arquivoGerado, const QDate& vencimento,
                       const QDateTime& momento, int quantidadeRegistros, bool semRegistros,
                       const QString& tipoArquivo);

// The same operations on a database the caller holds open (the index database, or a connection
// that has it attached as `schema`), e.g. inside the caller's transaction. They throw db::Error.
namespace registry {
QString lookup(db::Database& index, const QString& numero, const QString& data, const QString& tipoArquivo,
               const QString& schema = "main");
void add(db::Database& index, const QString& numero, const QString& data, const QString& nomeArquivo,
         const QDateTime& momento, const QDate& dataExpurgo, const QString& tipoArquivo, const QString& arquivoGerado,
         const QString& schema = "main");
void addHistory(db::Database& index, const QString& nomeArquivo, const QString& arquivoGerado, const QDate& vencimento,
                const QDateTime& momento, int quantidadeRegistros, bool semRegistros, const QString& tipoArquivo,
                const QString& schema = "main");
// The history table and the columns' values addHistory writes.
inline const QString kHistoryTable = QStringLiteral("VemlaHistory");
QVector<std::pair<QString, QVariant>> historyValues(const QString& nomeArquivo, const QString& arquivoGerado,
                                                    const QDate& vencimento, const QDateTime& momento,
                                                    int quantidadeRegistros, bool semRegistros,
                                                    const QString& tipoArquivo);
} // namespace registry

} // namespace qor::import
