#pragma once
// The backup: the index database and the import folder's ".txt" and ".dat" files copied into a
// dated folder under the configured backup folder, the older backups of the application's BKP
// folder removed, and the run stamped in bkp_bkp. From the menu or unattended (command word BKP).
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qor::reception {

enum class BackupEnd {
    Done,    // ran to its end (a file in use may have been left out)
    Refused, // not configured, index database in use, or the dated folder exists
    Failed,  // a failure ended it
    Busy,    // another run held the program
};

inline const QString kBackupCaption = QStringLiteral(" BACKUP - Sorbela [Vidariziz] ");
inline const QString kBackupInUse = QStringLiteral("Impossível iniciar a rotina de BACKUP.\r\nTente mais tarde.");
inline const QString kBackupNotConfigured =
    QStringLiteral("Impossível continuar BACKUP. A pasta de BACKUP não está configurada.");
inline const QString kBackupFailureTail = QStringLiteral("\r\nErro na função MakeBKP().");

// Runs the backup. Every outcome but success is shown in a message box (critical icon,
// application title); success shows only the progress window.
BackupEnd MakeBKP();

// The menu entry "BACKUP".
void RunBackup();

// The sweep of the start-up's recovery: the hidden folders of backups cut short (being written or
// being removed), in the configured backup folder and the application's BKP folder.
QStringList BackupLeftovers(const QSet<QString>& held);
// The command word BKP: runs the backup and returns the program's exit code, 0 when the backup
// ran to its end.
int RunUnattendedBackup();

// The dated folder's name for a moment: yyyy.MM.dd_hh.mm.ss.
QString BackupName(const QDateTime& when);

// How long a database copy waits for a lock that another connection holds before the file is
// left out (the database layer's busy timeout unless set; tests shorten it).
void SetBackupLockWait(int ms);

} // namespace qor::reception
