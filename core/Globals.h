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

inline bool gblnHistoricoAberto = false;
inline bool gblnCancelado = false;

} // namespace qor
