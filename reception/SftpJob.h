#pragma once
// One SFTP transfer job of the reception: the job script that starts qor_sftp, the run of that
// script with the password on the client's standard input, and the readers of the logs it leaves.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qor::reception {

// What one job fetches and where.
struct JobSpec {
    QString clientFolder; // the folder holding qor_sftp
    QString user;
    QString host; // the host, or host:port, as configured
    QString remoteFolder;
    QString localFolder; // the reception folder: the files and the client's log land there
    QString jobName;
    QString filePrefix;
    QString fileDate;        // empty, or yyyymmdd for a re-download
    bool askHostKey = false; // interactive runs put an unknown server key to the user
};

inline const QString kClientProgram = QStringLiteral("qor_sftp");
inline const QString kClientLog = QStringLiteral("retorno.log");
// Every job script the reception writes matches this.
inline const QString kJobScriptPattern = QStringLiteral("downloader*.sh");

// The remote file mask: prefix, "*", date, "*.*".
QString DownloadMask(const QString& prefix, const QString& date);

// A value as one word for /bin/sh: in single quotes, a quote written '\''.
QString ShellQuoted(const QString& value);
// A value as one word of a script command: in double quotes, a quote written twice.
QString CommandWord(const QString& value);

// The arguments the job gives qor_sftp (never the password).
QStringList ClientArguments(const JobSpec& job);
// The text of the job script: a cd to the client folder and the client started by exec.
QString JobScript(const JobSpec& job);
// <application folder>/<job name>.sh
QString JobFilePath(const QString& jobName);

// Deletes the job scripts left by earlier jobs, then writes this job's. Returns an error text,
// empty on success.
QString MontaBatchSftp(const JobSpec& job);
// Deletes every job script of the application folder; one that cannot be deleted is skipped.
void DeleteJobScripts();

// Numbers of the client runner's own failures.
inline constexpr int kClientNotStarted = 53;
inline constexpr int kClientKilled = 1001;

// Runs one job script and waits for the client, keeping the windows responsive. The password
// goes to the client's standard input; an unknown server key the client asks about is put to the
// user (title "STU", Sim/Não). True when the client ran to its end, whatever its exit code; false
// when it could not start or was killed (after its message "STU").
class WinInet {
public:
    bool StartProccess(const QString& jobName, const QByteArray& password);
};

// Reads the client's log: each received-file line and the status line, as the status text;
// `transferred` becomes true for status 0. Deletes the log. Returns the status text, or the
// empty text after a failure (shown, title "DIZ"), which leaves `status` as it was.
QString LoadLogDIZ(const QString& path, QString* status, bool* transferred);

// Reads the first line of an older status file ("DONE", "ERROR", ...) into a status text;
// "DONE" sets `transferred`. A failure is shown (title "STU").
void LoadLog(const QString& path, QString* status, bool* transferred);

} // namespace qor::reception
