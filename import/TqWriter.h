#pragma once
// The TQ statement writer: a statement read by the TQ readers goes whole into a new statement
// database, the card register and the register of imported files, in one transaction over the
// statement and index databases, or not at all.
#include "import/StatementReaders.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace qor
{

inline const QString kErroDesconhecidoArquivo = QStringLiteral("Erro Desconhecido no Arquivo ");
inline const QString kCartaoMaisVelho =
    QStringLiteral("Numero do cartão de gasto que esta sendo importado mais velho que o anterior");

struct TqSaveOptions {
    // Moment the import run started: the register row's import moment (now when not given).
    QDateTime momento;
    // The wizard's progress bar: value and maximum of the section being written. Called when a
    // section starts and then a few times a second; pending window events run at the same pace.
    std::function<void(int value, int maximum)> progress;
};

struct TqSaveResult {
    // Empty on success; kCartaoMaisVelho when the card register refuses a card; otherwise
    // kErroDesconhecidoArquivo, with the file and line in gstrRegistroAtual and glngLinhaAtual
    // and gstrStatusImportacao set to "1".
    QString error;
    QString databasePath; // full path of the statement database written
    int transactions = 0; // rows written to TRA_Transacao
    // Statements of several companies: transactions whose card is no card member of the
    // statement's companies, which are not stored, and a text that names them.
    int unmatched = 0;
    QString notice;
};

// Writes the statement the readers left in `tables` (the files named in `files`) into a new
// statement database of the import folder, records its cards in the card register and registers
// it under gstrNumeroCia, gstrDataArquivo and gstrNomeArquivoImportado, all in one commit; then
// applies the renamings to it, which makes it the current statement. Clears gblnTemTaxa.
TqSaveResult SaveDataCorporate(const ImportTables& tables, const ImportFiles& files, const TqSaveOptions& options = {});

// Statement databases left behind by an import that was cut short (power loss, a killed
// process): one whose import was registered is given its name; any other is deleted. The index
// database is opened first, so its own interrupted transaction is rolled back before. The
// statement writers call it before they start.
void RecoverInterruptedImports(const QString& importDir);

} // namespace qor
