#pragma once
// Process-wide values shared by the whole program.
#include <QString>
#include <QStringList>

#include "core/Session.h"
#include "platform/paths/Paths.h"

namespace qor::core {

// Application folder, from the setup file (kept by the platform layer).
inline const QString& gstrAppPath()
{
    return platform::installation();
}
inline QString gstrUserId; // user typed at the login; empty when unattended

// Current statement and the history and cancel flags: session values (core/Session.h), changed
// through session().
inline QString gstrArquivoSelecionado()
{
    return session().statementFile();
}
inline bool gblnArquivoLW()
{
    return session().statementIsLW();
}
inline bool gblnHistoricoAberto()
{
    return session().historyOpened();
}
inline bool gblnCancelado()
{
    return session().cancelled();
}

// Jobs of the reception run under way: the current one (1-based) and how many the run makes.
inline qint16 gintRecepcaoAtual = 0;
inline qint16 gintTotalRecepcoes = 0;

} // namespace qor::core
