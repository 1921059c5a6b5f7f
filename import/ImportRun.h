#pragma once
// The import run of the import wizard: reads the chosen statement files, has them written by the
// TQ or the TF writer, archives the sources into the import folder, writes the history rows and
// leaves the outcome as the text of the wizard's last step. Also the wizard's file selection.
#include "import/StatementReaders.h"

#include <QString>
#include <QStringList>

namespace qor::import {

// Texts of the wizard's last step.
inline const QString kNaoConcluiu = QStringLiteral("O Sorbela – Vidariziz não concluiu a importação dos arquivos que "
                                                   "você selecionou. Verifique abaixo o motivo e tente novamente.");
inline const QString kDicaArquivos =
    QStringLiteral("Dica: Certifique-se de que você selecionou os arquivos corretos. Clique em 'Concluir' para "
                   "retornar ao Menu Principal ou em 'Voltar' para selecionar outros arquivos.");
inline const QString kDicaGravacao = QStringLiteral("Dica: Certifique-se de que você tem espaço em disco e que você "
                                                    "tem direitos de gravação na pasta de trabalho da aplicação");
inline const QString kDatasDiferentes =
    QStringLiteral("Os arquivos selecionados não possuem a mesma data de referência, ");
inline const QString kJaImportados = QStringLiteral("Os arquivos selecionados já foram importados anteriormente, ");
inline const QString kNaoInternalizados = QStringLiteral(" portanto não foi realizada a internalização dos arquivos.");
inline const QString kSucesso = QStringLiteral("Parabéns ! O Sorbela – Vidariziz realizou com sucesso a importação "
                                               "dos arquivos que você selecionou.\r\n\r\n\r\nClique em 'Concluir' "
                                               "para retornar ao Menu Principal ou em 'Voltar' para importar novos "
                                               "arquivos.");

// The six path boxes of the wizard.
struct ImportSelection {
    QString empresa;     // txtArqEmpresa (EM)
    QString centroCusto; // txtArqCentroCusto (CU)
    QString cardMember;  // txtArqCardMember (ME)
    QString transacoes;  // txtArqTransa (GA)
    QString tf;          // txtArqTF: not blank, the TF file alone is imported
    QString lw;          // txtArqLW
};

// The wizard's import step as the run drives it. Every member does nothing unless overridden.
class ImportRunView : public ImportProgress {
public:
    // Buttons disabled and the wait pointer while the run works; enabled and restored at its end.
    virtual void setRunning(bool /*running*/) {}
    // The animation of the import step played or stopped (and hidden).
    virtual void setAnimation(bool /*playing*/) {}
    // The writers' progress on the wizard's bar.
    virtual void setValue(int /*value*/, int /*maximum*/) {}
};

struct ImportRunResult {
    // What the run leaves for the last step: empty after success, else the failure text.
    QString descricao;
    // Things a successful import wants the user to know (archive or history failures, transactions
    // the statement does not hold).
    QStringList avisos;
    QString databasePath; // statement database written, empty when none
    ImportKey key;        // the key the writer registered (or was to register) the statement under
};

// The whole import of the files in `selection`. Never throws; the progress window is closed and
// the view released on every path.
ImportRunResult ImportaArquivos(const ImportSelection& selection, ImportRunView* view = nullptr);

// Text of the last step for a run's result: its failure text, or the success text followed by
// the notices.
QString ResultadoImportacao(const ImportRunResult& result);

// The texts of the last step, for the TQ/TF and the LW runs alike: a failure ("not concluded", the
// error quoted, the hint), and the outcome (the failure text, or success with each notice).
QString ImportFailureText(const QString& error, const QString& hint = kDicaGravacao);
QString ImportResultText(const QString& descricao, const QStringList& avisos);

// Whether the register holds the TQ key (number and date). A register that cannot be read is
// reported (message box) and its text returned in *falha.
bool VerificaImportado(const ImportKey& key, QString* falha = nullptr);

// Next is enabled when the four TQ boxes hold text (blanks count), or the TF box does.
bool HabilitaBtnProximo(const ImportSelection& selection);

// Automatic selection from the reception folder: for each box the first file (in name order)
// matching "*TF*.txt", "*EM*.txt", "*CU*.txt", "*ME*.txt" or "*GA*.txt", letter case aside; the TF
// box and the TQ boxes may all be filled. Nothing is selected (usable false) when the folder
// setting is blank, the folder is missing, holds no "*.txt" file or holds an "*LW*.txt" file.
struct AutoSelection {
    bool usable = false;
    ImportSelection files;
};
AutoSelection SelecionaArquivosRecebidos(const QString& receivedDirectory);

} // namespace qor::import
