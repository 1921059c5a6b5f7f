/*
 * Builds the shell script of an SFTP job, runs it and translates the client's log into the text
 * shown for the job. A JobSpec becomes client arguments, then a quoted script that MontaBatchSftp
 * writes to the program folder; StartProccess finds it there by job name alone, so the script must
 * be written first under the same name. The password is not part of the script and goes to the
 * client's standard input. LoadLogDIZ and LoadLog then read two kinds of log, each with its own
 * status table.
 */
#include "reception/SftpJob.h"

#include "core/Globals.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/progress/Progress.h"
#include "platform/sftp/Client.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace qor::reception {

namespace {

const QString kUnexpected = QStringLiteral("Erro inesperado na Transf/Recepção dos arquivos remotos.");

// The job scripts, the known-hosts file and the "LogQor*" files are all looked up in this folder.
QString appFile(const QString& name)
{
    return QDir(core::gstrAppPath()).filePath(name);
}

// Removes a file; one that cannot be removed is left (the step is skipped).
void removeFile(const QString& path)
{
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

// A failure of the client runner: shown, and the job script removed.
bool runnerFailed(const QString& jobName, int number, const QString& description)
{
    // Both texts go into one arg call, so a "%3" inside the description is not taken for a place
    // marker.
    ui::MsgBox(QStringLiteral("%1 - %2\r\n%3\r\nfunção StartProccess").arg(number).arg(description, kUnexpected),
               ui::Critical, QStringLiteral("STU"));
    removeFile(JobFilePath(jobName));
    return false;
}

// Answers the client's questions about an unknown server key, one line each.
void answerQuestions(QProcess& client)
{
    // A line still incomplete stays buffered for the next round of the wait loop. Lines that are
    // not a key question are read and dropped.
    while (client.canReadLine()) {
        const QByteArray line = client.readLine();
        QString host, fingerprint;
        if (!sftp::ParseHostKeyQuestionLine(line, &host, &fingerprint))
            continue;
        // "No" is the default button, so confirming without reading refuses the key.
        const int answer = ui::MsgBox(sftp::UnknownKeyQuestion(host, fingerprint),
                                      ui::YesNo | ui::Question | ui::DefaultButton2, QStringLiteral("STU"));
        client.write(answer == ui::Yes ? "yes\n" : "no\n");
        client.waitForBytesWritten(5000);
    }
}

struct StatusEntry {
    const char* key;
    const char* text;
};

// The first entry must stay the success one: LoadLogDIZ sets transferred when the match is entry
// 0.
const StatusEntry kClientStatuses[] = {
    {"Status/error code: 0", "Transferência Concluída"},
    {"Status/error code: 1", "EOF - Não há arquivos para retornar"},
    {"Status/error code: 2", "Foi feita uma referência a um arquivo que não existe."},
    {"Status/error code: 3", "O usuário não tem permissões suficientes para executar a operação."},
    {"Status/error code: 4", "Ocorreu um erro, mas não existe um código de erro específico para descrever a falha."},
    {"Status/error code: 5", "Um pacote mal formatado ou outra incompatibilidade protocolo SFTP foi detectado."},
    {"Status/error code: 6",
     "Não há conexão com o servidor. Este erro pode ser usado localmente, mas não deve ser o retorno por um "
     "servidor."},
    {"Status/error code: 7", "A conexão com o servidor foi perdida."},
    {"Status/error code: 8",
     "Uma operação tentou não pôde ser concluída pelo servidor, porque o servidor não suporta a operação."},
    {"Status/error code: 9", "O valor do identificador é inválido."},
};

// Matched against an upper-cased line, so the keys must be upper case. The first hit wins: a line
// with both INVALID and ERROR reads as INVALID. Entry 0 again stands for success.
const StatusEntry kOlderStatuses[] = {
    {"DONE", "Transferência Concluída"},
    {"ACTIVE", "Transferência Ainda Ativa"},
    {"STOP", "Transferência Paralisada"},
    {"INVALID", "Endereço de Transferência Inválido"},
    {"ERROR", "ERRO ao Transferir"},
    {"WAITING", "Esperando Retransmitir"},
    {"NOTEXIST", "Não há arquivos disponíveis para download"},
};

// True for an empty line as well; a tab counts as content.
bool blank(const QString& line)
{
    for (QChar c : line)
        if (c != ' ')
            return false;
    return true;
}

// The lines of a text file without their line ends; false when it cannot be read.
bool readLines(const QString& path, QStringList* lines, int* number, QString* description)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *number = QFileInfo::exists(path) ? 75 : 53;
        *description = *number == 53 ? QStringLiteral("Arquivo não encontrado.")
                                     : QStringLiteral("Erro de acesso ao caminho/arquivo.");
        return false;
    }
    // A read error can still leave partial data in the result, so the error state is checked
    // before the bytes are used.
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *number = 75;
        *description = QStringLiteral("Erro de acesso ao caminho/arquivo.");
        return false;
    }
    lines->clear();
    if (bytes.isEmpty())
        return true;
    const QList<QByteArray> raw = bytes.split('\n');
    // "a\r\nb\n" splits into "a\r", "b" and an empty tail, and gives the lines "a" and "b". Only
    // the tail is dropped; empty lines in the middle are kept.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        if (i == raw.size() - 1 && line.isEmpty())
            break; // the end of the last line
        if (line.endsWith('\r'))
            line.chop(1);
        lines->push_back(QString::fromUtf8(line));
    }
    return true;
}

} // namespace

// Without a date the two stars meet: prefix "AB" gives "AB**.*", and a date lands between them.
QString DownloadMask(const QString& prefix, const QString& date)
{
    return prefix + '*' + date + QStringLiteral("*.*");
}

// The shell expands nothing inside single quotes. A quote in the value closes them, adds an
// escaped quote and opens them again: it's becomes 'it'\''s'.
QString ShellQuoted(const QString& value)
{
    QString q = value;
    q.replace('\'', QStringLiteral("'\\''"));
    return '\'' + q + '\'';
}

// Quoting for the client's own command language, where a quote is doubled: a"b becomes "a""b".
// JobScript puts the shell's quoting around this one, and both layers are needed.
QString CommandWord(const QString& value)
{
    QString q = value;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

// What follows /command is a sequence: the options are set before open, and get needs the open
// session. The values are quoted for the client only, not yet for a shell.
QStringList ClientArguments(const JobSpec& job)
{
    QStringList args = {QStringLiteral("/LOG=") + job.localFolder + '/' + kClientLog,
                        QStringLiteral("/KNOWNHOSTS=") + appFile(sftp::kKnownHostsFileName),
                        QStringLiteral("/console")};
    if (job.askHostKey)
        args << QStringLiteral("/ASKHOSTKEY");
    args << QStringLiteral("/command") << QStringLiteral("option batch abort") << QStringLiteral("option confirm oN")
         << QStringLiteral("open ") + CommandWord(sftp::OpenUrl(job.user, job.host))
         << QStringLiteral("get ") + CommandWord(job.remoteFolder + '/' + DownloadMask(job.filePrefix, job.fileDate)) +
                ' ' + CommandWord(job.localFolder + '/')
         << QStringLiteral("exit");
    return args;
}

QString JobScript(const JobSpec& job)
{
    // A line break in the name would end the comment line, and the shell would run the rest as a
    // command.
    QString script = QStringLiteral("#!/bin/sh\n# Reception job %1, written and removed by Qor_Corp.\n")
                         .arg(QString(job.jobName).replace('\n', ' '));
    // "--" keeps a folder name that starts with a dash from being read as an option. Without the
    // exit, a failed cd would go on to look for the client in the wrong folder.
    script += QStringLiteral("cd -- ") + ShellQuoted(job.clientFolder) + QStringLiteral(" || exit 1\n");
    // exec puts the client in the shell's place, so the process StartProccess watches, writes to
    // and checks for a crash is the client itself.
    script += QStringLiteral("exec ./") + kClientProgram;
    for (const QString& a : ClientArguments(job))
        script += ' ' + ShellQuoted(a);
    script += '\n';
    return script;
}

QString JobFilePath(const QString& jobName)
{
    return appFile(jobName + QStringLiteral(".sh"));
}

// Removes every script that fits the pattern, not just the current job's. That relies on one run
// at a time.
void DeleteJobScripts()
{
    for (const QString& name : paths::listFiles(core::gstrAppPath(), {kJobScriptPattern}))
        removeFile(appFile(name));
}

QString MontaBatchSftp(const JobSpec& job)
{
    DeleteJobScripts();
    return paths::writeFileAtomically(JobFilePath(job.jobName), JobScript(job).toUtf8());
}

// Returns false, after a message, when the process cannot be started or is killed; the script is
// removed in either case. An ordinary exit gives true whatever the exit code, so the caller has to
// learn the result from the log.
bool WinInet::StartProccess(const QString& jobName, const QByteArray& password)
{
    progress::ProgressStatus(QStringLiteral("Iniciando conexão"));
    progress::IncrementaProgressBar(1);
    ui::DoEvents();
    ui::Pause(1500);
    ui::DoEvents();
    // Reads the counters ExecutaRecepcao has set, for example "1/1" with one configuration row.
    progress::ProgressStatus(
        QStringLiteral("Iniciando recepção %1/%2").arg(core::gintRecepcaoAtual).arg(core::gintTotalRecepcoes));
    progress::IncrementaProgressBar(1);
    ui::DoEvents();
    ui::Pause(1500);
    ui::DoEvents();

    QProcess client;
    client.setProgram(QStringLiteral("/bin/sh"));
    client.setArguments({JobFilePath(jobName)});
    client.setWorkingDirectory(core::gstrAppPath());
    client.setStandardErrorFile(QProcess::nullDevice());
    client.start();
    // What starts here is /bin/sh, so this covers a shell that cannot run. A missing script or a
    // failed cd ends the shell with an exit code instead, and shows later as a missing log.
    if (!client.waitForStarted(30000))
        return runnerFailed(jobName, kClientNotStarted,
                            QStringLiteral("O cliente SFTP não pôde ser iniciado: %1")
                                .arg(client.error() == QProcess::FailedToStart
                                         ? QStringLiteral("o interpretador de comandos não pôde ser executado.")
                                         : client.errorString()));
    // The password must be the first line on standard input, ahead of any yes or no from
    // answerQuestions. The line end completes it.
    QByteArray line = password + '\n';
    client.write(line);
    line.fill('\0');
    client.waitForBytesWritten(5000);
    ui::Pause(5000);
    if (progress::CurrentProgress().open)
        progress::ProgressToFront();
    ui::DoEvents();

    // The client's own timeouts bound this wait.
    while (client.state() != QProcess::NotRunning) {
        // Each round keeps the windows alive, answers pending questions and then waits up to 50
        // ms, which also lets QProcess take in new output.
        ui::DoEvents();
        answerQuestions(client);
        client.waitForFinished(50);
    }
    client.closeWriteChannel();
    if (client.exitStatus() == QProcess::CrashExit)
        return runnerFailed(jobName, kClientKilled,
                            QStringLiteral("O cliente SFTP foi interrompido (sinal %1).").arg(client.exitCode()));

    ui::Pause(5000);
    removeFile(JobFilePath(jobName));
    // Removes just the first match, and only on success. After a failure the file stays for the LW
    // run to read.
    const QStringList older = paths::listFiles(core::gstrAppPath(), {QStringLiteral("LogQor*")});
    if (!older.isEmpty())
        removeFile(appFile(older.first()));
    return true;
}

// transferred is only ever set to true, so the caller must pass it in as false. When the log
// cannot be read, a message is shown, both outputs stay as they were and the file is kept.
QString LoadLogDIZ(const QString& path, QString* status, bool* transferred)
{
    QStringList lines;
    int number = 0;
    QString description;
    if (!readLines(path, &lines, &number, &description)) {
        ui::MsgBox(QStringLiteral("%1 - %2\r\n%3\r\nfunção LoadLogDIZ\r\n%4\r\n\r\n")
                       .arg(number)
                       .arg(description, kUnexpected, path),
                   ui::Critical, QStringLiteral("DIZ"));
        return {};
    }
    // Only the client's own status line counts: the last one, at the start of a line. Text the server
    // sent comes earlier and may hold the marker too.
    qsizetype statusLine = -1;
    // Searched from the end, so the first hit is the last status line.
    for (qsizetype i = lines.size() - 1; i >= 0 && statusLine < 0; --i)
        if (lines[i].startsWith(sftp::kStatusMarker))
            statusLine = i;
    // Server files the client could not take under their own name: the operator must learn of them.
    QStringList skipped;
    QString text;
    int count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (blank(line))
            continue;
        if (line.startsWith(sftp::kSkippedPrefix))
            skipped << line.trimmed();
        if (i == statusLine) {
            // Stands unless a known code is found below; it also discards the text gathered from
            // the lines before it.
            text = QStringLiteral("Erro não mapeado. - ") + line;
            for (const StatusEntry& e : kClientStatuses)
                if (line.contains(QLatin1String(e.key))) {
                    text = QString::fromUtf8(e.text);
                    if (e.key == kClientStatuses[0].key)
                        *transferred = true;
                    break;
                }
            break;
        }
        // Up to nine non-blank lines are joined without a separator, and the tenth replaces them
        // and restarts the count. Of 12 lines without a status line, the text holds the tenth
        // after the heading, then the eleventh and twelfth.
        if (++count < 10) {
            text += line;
        } else {
            text = QStringLiteral("Erro não mapeado. - ") + line;
            count = 0;
        }
    }
    if (statusLine >= 0) // without one the text holds the lines already
        for (const QString& s : std::as_const(skipped))
            text += QStringLiteral(" - ") + s;
    // Removed once read, so that a later run does not take it for its own.
    removeFile(path);
    *status = text;
    return text;
}

// Only the first line counts, and the file is left in place. A line without a known key is passed
// on unchanged, and an empty file or blank first line gives an empty status. When the file cannot
// be read, both outputs stay as they were.
void LoadLog(const QString& path, QString* status, bool* transferred)
{
    QStringList lines;
    int number = 0;
    QString description;
    if (!readLines(path, &lines, &number, &description)) {
        ui::MsgBox(QStringLiteral("%1 - %2\r\n%3\r\nfunção LoadLog").arg(number).arg(description, kUnexpected),
                   ui::Critical, QStringLiteral("STU"));
        return;
    }
    QString text;
    if (!lines.isEmpty() && !lines.first().trimmed().isEmpty()) {
        const QString upper = lines.first().toUpper();
        text = lines.first();
        for (const StatusEntry& e : kOlderStatuses)
            if (upper.contains(QLatin1String(e.key))) {
                text = QString::fromUtf8(e.text);
                if (e.key == kOlderStatuses[0].key)
                    *transferred = true;
                break;
            }
    }
    *status = text;
}

} // namespace qor::reception
