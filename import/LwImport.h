#pragma once
// The LW batch import: every LW4410 file waiting in the reception folder, one after another, each
// in one commit (its LW statement database with the index database attached, or the index alone
// for a file without due date), archived in the import folder, registered, given its history row
// and deleted from the reception folder. The first failure ends the batch.
#include "import/LwReader.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qor::import {

inline const QString kSemArquivosLW = QStringLiteral(
    "Não há arquivos LW4410 no diretório de recebimento.\rCertifique-se que já foi feito o recebimento.");

// Names of the files of `receivedDirectory` that contain "LW" and end in ".txt", letter case
// aside, in name order without regard to case; hidden files are left out. Nothing when the setting
// is blank or the folder is missing.
QStringList ListaArquivosLW(const QString& receivedDirectory);

// Archive name of a file imported at `momento` while `listCount` files were listed: the name in
// capitals without any ".TXT", "_", ddmmyyyyhhmmss, the count, ".txt".
QString NomeArquivoLW(const QString& fileName, const QDateTime& momento, int listCount);

// The wizard's import step as the batch drives it. Every member does nothing unless overridden.
class LwImportView {
public:
    virtual ~LwImportView() = default;
    // Buttons disabled and the wait pointer while the batch works.
    virtual void setRunning(bool /*running*/) {}
    virtual void setAnimation(bool /*playing*/) {}
    virtual void setDescricao(const QString& /*text*/) {} // lblDescrImport
    virtual void setArquivo(const QString& /*text*/) {}   // lblArquivo
    virtual void setValue(int /*value*/, int /*maximum*/) {}
    // The waiting files as listed again before each file.
    virtual void showList(const QStringList& /*names*/) {}
};

struct LwImportOptions {
    LwImportView* view = nullptr;
    LwStage stage;     // named points, for tests
    int listCount = 1; // files listed when the file was taken
};

// The outcome of one file.
struct LwFileResult {
    // Empty when the file was imported; else what the last step shows between apostrophes.
    QString error;
    bool committed = false;
    QString databasePath; // LW statement database written; empty without due date
    QString archiveName;
    QStringList avisos; // what failed after the commit and does not undo it
};

// Reads, writes, archives and registers one LW4410 file; never throws.
LwFileResult ImportaArquivoLW(const QString& path, const QDateTime& momento, const LwImportOptions& options = {});

struct LwBatchResult {
    bool refused = false; // another run held the program
    QString descricao;    // the last step's failure text; empty after success
    QStringList avisos;
    QStringList imported; // names of the files imported, in order
};

// The batch loop of the wizard's import step. Takes the busy state (refused when another run
// holds it); the progress window is closed and the view released on every path.
LwBatchResult ImportaArquivosLW(LwImportView* view = nullptr, const LwStage& stage = {});

// The last step's text: the failure text, or the success text with the notices.
QString ResultadoImportacaoLW(const LwBatchResult& result);

} // namespace qor::import
