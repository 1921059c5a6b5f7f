#pragma once
// Readers of the issuer's statement files: the four TQ files and the TF file. Each returns an
// error text, empty on success, and fills its tables in place.
#include "import/StatementRecords.h"

#include <QString>

namespace qor::import {

inline const QString kArquivoSemRegistros = QStringLiteral("Arquivo sem registros");

// The import wizard's own display while a TQ file is read (its file caption, its description
// line and its progress bar). Every member does nothing unless overridden.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual void setArquivo(const QString& /*path*/) {}
    virtual void setDescricao(const QString& /*text*/) {} // repainted at once
    virtual void setRange(int /*maximum*/) {}             // minimum 0, value 0
    virtual void step() {}                                // one line read
};

struct ImportFiles {
    QString transacoes;  // GA
    QString centroCusto; // CU
    QString empresa;     // EM
    QString cardMember;  // ME
    QString tf;          // not blank: the TF file alone is read
};

// Reads the TF file when its path is not blank, otherwise each TQ file whose path is not empty,
// in the order GA, CU, ME, EM, stopping at the first failure. Tables start empty.
QString LeArquivosImportacao(const ImportFiles& files, ImportTables& tables, ImportProgress* progress = nullptr);

QString LeArquivoTransacoes(const QString& path, std::vector<GaTransactionLine>& table,
                            ImportProgress* progress = nullptr);
// The same read and checks, keeping only the line count and the header's date.
QString LeArquivoTransacoes(const QString& path, GaTransactionFile& file, ImportProgress* progress = nullptr);
QString LeArquivoCentroCusto(const QString& path, std::vector<CuCostCentreLine>& table,
                             ImportProgress* progress = nullptr);
QString LeArquivoCardMember(const QString& path, std::vector<MeCardMemberLine>& table,
                            ImportProgress* progress = nullptr);
// Fills em, rate (with its temTaxa) and companies of `tables` and refuses a company already in
// the register; key holds the last company that passed the check and checkedKey the key last
// checked (both also after a refusal).
QString LeArquivoEmpresa(const QString& path, ImportTables& tables, ImportProgress* progress = nullptr);
// Fills tf and tfTexts of `tables`. Shows no progress.
QString LeArquivoTF(const QString& path, ImportTables& tables);

// The file name of a path: the text after its last separator ("\" or "/").
QString ExtraiNomeArquivo(const QString& path);

// The four TQ tables start with the same reference date (false when one is empty).
bool sameReferenceDate(const ImportTables& tables);

} // namespace qor::import
