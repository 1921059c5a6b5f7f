#pragma once
// Process-wide values shared by the whole program.
#include <QString>
#include <QStringList>

#include "platform/paths/Paths.h"

namespace qor {

// Application folder, from the setup file (kept by the platform layer).
inline const QString& gstrAppPath() { return platform::installation(); }
inline QString gstrUserId;         // user typed at the login; empty when unattended
inline QString gstrCommandLine;    // "STU", "BKP", "EXP" or whatever else was given

// Configuration row (refreshed by LeConfiguracao)
inline QString gstrReceivedDirectory;
inline QString gstrImportDirectory;
inline QString gstrBkpDirectory;
inline bool gblnExportaAuto = false;

// Current statement
inline QString gstrArquivoSelecionado;
inline bool gblnArquivoLW = false;

// Jobs of the reception run under way: the current one (1-based) and how many the run makes.
inline qint16 gintRecepcaoAtual = 0;
inline qint16 gintTotalRecepcoes = 0;

inline bool gblnHistoricoAberto = false;
inline bool gblnCancelado = false;

// Statement being imported
inline QString gstrNumeroCia;
inline QString gstrDataArquivo;
inline QString gstrNomeArquivoImportado;
inline QString gstrDataVencimento;
inline QString gstrNomeEmpresaTF;
inline QString gstrDescricaoCCOTF;
inline QString gstrTipoArquivoLW;
inline int glngQtdLayout2 = 0;
inline int glngQtdLayout3 = 0;
inline int glngQtdLayout4 = 0;
inline bool gblnTemTaxa = false;
inline int glngQtdRegistros = 0;
inline QString gstrStatusImportacao;
inline QString gstrRegistroAtual;
inline int glngLinhaAtual = 0;

} // namespace qor
