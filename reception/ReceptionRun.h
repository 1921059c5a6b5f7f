#pragma once
// The reception runs: one SFTP job that fetches the issuer's files into the reception folder,
// recorded in stu_logs and in the run table stu_stu. The TQ run gives the received TQ files their
// import names; the LW run notes the newly arrived files instead. No window of their own: the
// reception windows (reception/gui) and the unattended start call them.
#include "reception/SftpJob.h"

#include <QString>

namespace qor::reception {

enum class RunKind { TQ, LW };

// One run at a time: a run holds the session's busy state. True, after the message (information), when another run
// holds the session now.
bool RefusedWhileBusy();

// What "Executar" makes of the configuration row.
enum class StartChoice {
    Run,           // the internet type is not "MODEM" in any letter case
    Skip,          // "MODEM" or Null: nothing starts
    NotConfigured, // no configuration row
    Failed,        // the index database could not be read
};
struct StartDecision {
    StartChoice choice = StartChoice::Skip;
    QString failure; // the message of Failed
};
StartDecision DecideStart();
inline const QString kNotConfigured = QStringLiteral("Sistema não configurado");

struct RunOptions {
    RunKind kind = RunKind::TQ;
    QString reprocessDate;             // empty, or yyyymmdd: a re-download of that day's files
    bool unattended = false;           // no question about a server key, no settings window, no import wizard
    std::function<void()> refreshList; // the starting window's list refresh
};

enum class RunEnd {
    Refused,       // another run held the session
    NotConfigured, // no configuration row
    Failed,        // ended by a failure (shown, or noted on the job row)
    Finished,      // ran to its end
};
struct RunResult {
    RunEnd end = RunEnd::Finished;
    qint64 jobId = 0; // the job's stu_logs row, 0 when none was written
    bool importOpened = false;
};

inline const QString kUnreadablePassword = QStringLiteral("Senha SFTP ilegível. Informe-a novamente em Configurações.");

// One reception run (TQ or LW) with the window's client runner.
RunResult ExecutaRecepcao(WinInet& inet, const RunOptions& options);

// The command-line word STU: one TQ reception without a window or login (no settings window, no
// import wizard); without a configuration row, the message "Sistema não configurado". Returns
// the program's exit code: 0 when the run reached its end or nothing was to start, 1 otherwise.
int RunUnattendedReception();

} // namespace qor::reception
