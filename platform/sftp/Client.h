#pragma once
// The command-line SFTP client `qor_sftp`: its command line, its script commands, the run and the
// log that the reception reads back. The program itself only does the process's input and output.
//
//   qor_sftp /LOG=<file> /KNOWNHOSTS=<file> [/console] [/ASKHOSTKEY] /command "<command>" ...
//
// Script commands (words and option values in any letter case; an argument holding blanks in
// double quotes, a quote inside written twice):
//   option batch abort | option confirm on        accepted; the run always stops at the first error
//   open sftp://<user, percent-encoded>@<host>[:<port>][/]   no password in the address
//   get <remote folder>/<mask> <local folder>/     every regular file matching the mask
//   exit
// The password is the first line of standard input. With /ASKHOSTKEY an unknown server key is
// put to the caller as one line on standard output (HostKeyQuestionLine) and the answer ("yes"
// or "no") read from the next line of standard input; without it such a key is refused.
//
// The log (UTF-8, lines ended by LF, replaced at each run) holds a line per file received or
// skipped ("Arquivo ignorado: <name>"), then "Status/error code: N"; outcomes without a status are
// one line of their own. Code 0 only when every matched file was received: a run that skipped a
// file ends with 4 (a failure without a code of its own) after fetching the others. Exit code 0
// with status 0, 1 for any other outcome, 2 for a refused command line or script (whose one line
// is then the log).
// QOR_SFTP_TIMEOUTS_MS="<connect>,<idle>" sets the waits (tests).
#include "platform/sftp/Sftp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace qor::sftp {

// The known-hosts file of the application folder that /KNOWNHOSTS names.
inline const QString kKnownHostsFileName = QStringLiteral("qor_known_hosts");

// Lines of the log. The status line is the last line that begins with the marker; text from the
// server goes into a "Detalhe:" line with the marker defused.
inline const QString kStatusMarker = QStringLiteral("Status/error code");
inline const QString kSkippedPrefix = QStringLiteral("Arquivo ignorado: ");
QString StatusLine(int code);
QString DetailLine(const QString& serverText);
// A matched server file whose name cannot be one local file (a separator, a control character).
QString SkippedLine(const QString& fileName);
inline const QString kLoginRefusedLine = QStringLiteral("Usuário ou senha recusados pelo servidor SFTP.");
// The server offers no password login; `methods` as it names them ("publickey").
QString NoPasswordLoginLine(const QString& methods);
QString LocalWriteLine(const QString& fileName);
QString UnknownKeyLine(const QString& fingerprint);
QString ChangedKeyLine(const QString& fingerprint);
QString ReceivedLine(const QString& fileName, qint64 bytes);

// The question put to the user about an unknown server key (title "STU", Sim/Não).
QString UnknownKeyQuestion(const QString& host, const QString& fingerprint);

// The line the client writes on its standard output to ask about an unknown key, and its reading.
inline const QByteArray kHostKeyQuestionTag = QByteArrayLiteral("QOR-SFTP-HOSTKEY");
QByteArray HostKeyQuestionLine(const QString& host, const QString& fingerprint);
bool ParseHostKeyQuestionLine(const QByteArray& line, QString* host, QString* fingerprint);
// True for the answers that trust the key: "yes" or "sim", any letter case.
bool IsTrustAnswer(const QByteArray& line);

// "sftp://<user percent-encoded>@<host>" as the open command takes it; host is the host or
// "host:port".
QString OpenUrl(const QString& user, const QString& hostAndPort);

// The status code the log gives an outcome; -1 for outcomes written as a line of their own.
int StatusCode(const Error& error);

struct Command {
    enum Kind { Option, Open, Get, Exit };
    Kind kind = Exit;
    QString user; // Open
    QString host;
    int port = 22;
    QString remote; // Get: "<folder>/<mask>"
    QString local;  // Get: the local folder
};

struct Job {
    QString logFile;
    QString knownHostsFile;
    bool askHostKey = false;
    QVector<Command> commands;
};

// Reads the arguments after the program's name. Returns an error text for the log, empty when
// the command line is fine; the text never repeats an argument, which might hold a secret.
QString ParseCommandLine(const QStringList& args, Job* job);
// One script command; `number` (1-based) names it in the error text.
QString ParseCommand(const QString& text, int number, Command* command);

struct RunResult {
    QStringList lines;
    int status = -1; // written status code, -1 when none
    int exitCode = 0;
};

struct RunHooks {
    std::function<QByteArray()> readPassword; // asked once, when the connection is opened
    TrustQuestion askTrust;                   // empty: unattended, unknown keys refused
    Timeouts timeouts;
};

// Runs the job's commands. Exit code 0 when every matched file was received, 1 otherwise.
RunResult Run(const Job& job, const RunHooks& hooks);

// Writes the log lines (replacing the file); returns an error text, empty on success.
QString WriteLog(const QString& file, const QStringList& lines);

} // namespace qor::sftp
