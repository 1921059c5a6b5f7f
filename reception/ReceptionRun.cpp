/*
 * Runs one reception job from start to finish and turns every outcome into a RunResult or an exit
 * code. ExecutaRecepcao takes the session, adds a row to stu_logs, has the client script written
 * and run, then reads the client's log to decide what that row's memo says. DecideStart and
 * RefusedWhileBusy are checks made before a run; the unattended start chains DecideStart and
 * ExecutaRecepcao. The progress bar and the two reception counters in core are shared with
 * WinInet::StartProccess, which moves the bar and shows the counters, so they must be set before
 * it is called.
 */
#include "reception/ReceptionRun.h"

#include "core/Session.h"
#include "platform/clock/Clock.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/RunRows.h"
#include "core/SecretBox.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"
#include "reception/ReceivedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace qor::reception {

namespace {

// The text form stu_logs stores, which is also the form ShownDateTime expects to read back.
QString now()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A configuration value the run takes as text or yes/no: Null fails the run.
void needValue(const core::ConfigRow& config, const char* column)
{
    if (config.isNull(QString::fromLatin1(column)))
        throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo (%1).").arg(QLatin1String(column)));
}
// Only Null ends the run here; an empty text passes and goes on into the job.
QString textOf(const core::ConfigRow& config, const char* column)
{
    needValue(config, column);
    return config.text(QString::fromLatin1(column));
}
bool switchOf(const core::ConfigRow& config, const char* column)
{
    needValue(config, column);
    return config.boolean(QString::fromLatin1(column));
}

// One progress step. The number of these calls, plus the two steps StartProccess makes, has to
// agree with the maximum given to IniciaProgressBar.
void advance(const QString& status, int pauseMs)
{
    progress::ProgressStatus(status);
    progress::IncrementaProgressBar(1);
    ui::Pause(pauseMs);
}

const QString kLogNotFound = QStringLiteral("Arquivo de Log Não encontrado. Tente Novamente!");

} // namespace

// Asks without taking the session, so another run can still start between this check and
// ExecutaRecepcao. That one then returns Refused without a message.
bool RefusedWhileBusy()
{
    if (!core::session().busy())
        return false;
    ui::MsgBox(core::kBusyMessage, ui::Information);
    return true;
}

// The row's existence is tested before its columns, and Null before the text. "modem" is
// upper-cased and so skips as "MODEM" does, while any other text, even an empty one, means Run. A
// std::exception does not leave the function but comes back as Failed with its message.
StartDecision DecideStart()
{
    StartDecision d;
    try {
        const core::ConfigRow& config = core::config().row();
        if (!config.exists())
            d.choice = StartChoice::NotConfigured;
        else if (config.isNull("cfg_stu_internet_type") ||
                 config.text("cfg_stu_internet_type").toUpper() == QLatin1String("MODEM"))
            d.choice = StartChoice::Skip;
        else
            d.choice = StartChoice::Run;
    } catch (const std::exception& e) {
        d.choice = StartChoice::Failed;
        d.failure = QStringLiteral("Erro: ") + FormatFailure(e, FailureLayout::NumberLineText);
    }
    return d;
}

// The order matters: the stu_logs row comes first so that later failures can be noted on it, then
// the script, then the client, then the log. Finished means the run reached its end, not that
// files arrived: an unreadable password or a missing log also ends as Finished, with the reason in
// the row's memo.
RunResult ExecutaRecepcao(WinInet& inet, const RunOptions& o)
{
    RunResult result;
    // Declared outside the try block, so the session stays held through the failure handling too,
    // until the function returns.
    const auto busy = core::StartRun();
    if (!busy) {
        result.end = RunEnd::Refused;
        return result;
    }
    const bool lw = o.kind == RunKind::LW;
    // The unattended start sets no refreshList, and calling an empty std::function would throw.
    auto refresh = [&o] {
        if (o.refreshList)
            o.refreshList();
    };
    // These three live outside the try block because the catch block needs them to decide whether
    // a script is left to remove.
    QString jobName;
    bool jobFileWritten = false;
    bool clientReturned = false;
    try {
        // The configuration rows, the start of the run and the last job's number.
        const core::ConfigRow config = core::config().row();
        db::Database index = core::openIndex();
        const qint64 runKey = core::BeginRun(index, core::Routine::Reception);
        // With no earlier job the value converts to 0, so the first job gets number 1.
        qint64 sequence =
            index.scalar(QStringLiteral("SELECT file_seq FROM stu_logs ORDER BY file_seq DESC LIMIT 1")).toLongLong();

        if (!config.exists()) {
            ui::MsgBox(kNotConfigured, ui::Information,
                       lw ? QStringLiteral("ATENÇÃO - WinSCP") : QStringLiteral("ATENÇÃO - Duvarararo"));
            if (!o.unattended)
                core::router().open(core::WindowId::Settings);
            result.end = RunEnd::NotConfigured;
            return result;
        }
        // These values are read before the job row exists, so a Null here has no row to be noted
        // on. A Null found after the insert ends up in the row's memo.
        const QString localFolder = textOf(config, "cfg_corporate_received_directory");
        const bool importAuto = switchOf(config, "cfg_stu_import_auto");
        ReceivedFiles files;
        // The call with true must come before the transfer and the calls with false after it, so
        // that the LW run can tell new files from those already there.
        if (lw && !files.ComparaArquivosRecebidos(localFolder, true))
            throw Failure(Failure::kPathNotFound, QStringLiteral("Caminho não encontrado: %1").arg(localFolder));

        // Progress: three steps a job and three for the run.
        const int jobs = config.count();
        core::gintRecepcaoAtual = 0;
        core::gintTotalRecepcoes = qint16(jobs);
        // With one configuration row the maximum is 6: two steps here, one for the connection
        // files, two inside StartProccess and one for "Finalizando". A job whose password cannot
        // be opened skips the two in StartProccess.
        progress::IniciaProgressBar(0, 3 * jobs + 3);
        advance(QStringLiteral("Preparando arquivo de log"), 2000);
        advance(QStringLiteral("Preparando ambiente"), 2000);

        // One job, on the first configuration row.
        const QString filePrefix = lw ? kLwFilePrefix : kTqFilePrefix;
        ++core::gintRecepcaoAtual;
        ++sequence;
        // The number is padded to four digits: 7 gives "downloader0007", or "downloaderLW0007" for
        // LW. Longer numbers are not cut. The name also becomes the script's file name.
        jobName = (lw ? QStringLiteral("downloaderLW") : QStringLiteral("downloader")) +
                  QStringLiteral("%1").arg(sequence, 4, 10, QChar('0'));
        index.exec(QStringLiteral("INSERT INTO stu_logs (project_nickname, file_seq, file_name, connection_date)"
                                  " VALUES (?, ?, ?, ?)"),
                   {core::kProjectNickname, sequence, jobName, now()});
        // Must be read before anything else is inserted on this connection. Storing it in result
        // lets the catch block find the row.
        result.jobId = index.lastInsertId();
        const qint64 jobId = result.jobId;
        refresh();
        // Writes the memo alone, so a job that ends this way keeps no end time.
        auto note = [&index, jobId](const QString& memo) {
            index.exec(QStringLiteral("UPDATE stu_logs SET memo = ? WHERE id = ?"), {memo, jobId});
        };
        // Closes the row with end time, transfer flag and memo. For a job whose log could be
        // found, in contrast to note.
        auto finish = [&index, jobId](bool transferred, const QString& memo) {
            index.exec(QStringLiteral("UPDATE stu_logs SET end_transfer = ?, file_transfer = ?, bytes_transfer = ?,"
                                      " memo = ? WHERE id = ?"),
                       {now(), transferred ? 1 : 0, QString(), memo, jobId});
        };

        progress::ProgressFile(QStringLiteral("%1 (%2)").arg(jobName).arg(1));
        advance(QStringLiteral("Preparando arquivos de conexão"), 2000);

        JobSpec job;
        job.clientFolder = textOf(config, "cfg_zirq_received_directory");
        job.user = textOf(config, "cfg_stu_id");
        const QString storedPassword = textOf(config, "cfg_stu_pwd");
        job.host = textOf(config, "cfg_gateway");
        // A reprocess run reads another remote folder than a normal one, and its date narrows the
        // download mask.
        job.remoteFolder =
            textOf(config, o.reprocessDate.isEmpty() ? "cfg_stu_remote_file" : "cfg_stu_received_directory");
        job.localFolder = localFolder;
        job.jobName = jobName;
        job.filePrefix = filePrefix;
        job.fileDate = o.reprocessDate;
        // Unattended there is nobody to answer, so the client is not told to ask about an unknown
        // server key.
        job.askHostKey = !o.unattended;

        bool transferred = false;
        QString password;
        if (!core::OpenStoredSecret(storedPassword, &password)) {
            note(kUnreadablePassword); // the job ends before anything connects
        } else {
            MontaBatchSftp(job); // a script that cannot be written fails the client's start, not the run
            jobFileWritten = true;
            // Set only once the script step is done, so a row without start_transfer belongs to a
            // job that never got as far as the client.
            index.exec(QStringLiteral("UPDATE stu_logs SET start_transfer = ? WHERE id = ?"), {now(), jobId});
            ui::DoEvents();
            const QString clientLog = QDir(localFolder).filePath(kClientLog);
            // The check after the run takes any file at this path as this run's log, so one left
            // by an earlier run has to go first.
            ApagaArquivo(clientLog);

            QByteArray secret = password.toUtf8();
            password.fill(QChar('\0'));
            // True says that the process ended without being killed, not that it succeeded. A
            // client that stopped with an error code also gets here as true, and the log decides
            // about transferred.
            const bool ran = inet.StartProccess(jobName, secret);
            secret.fill('\0');
            clientReturned = true;

            QString memo;
            if (ran) {
                ui::Pause(3000);
                if (QFileInfo(clientLog).isFile()) {
                    ui::Pause(2000);
                    if (lw && !files.ComparaArquivosRecebidos(localFolder, false))
                        throw Failure(Failure::kPathNotFound,
                                      QStringLiteral("Caminho não encontrado: %1").arg(localFolder));
                    // Deletes the log once it is read, so it can be read only once.
                    LoadLogDIZ(clientLog, &memo, &transferred);
                    if (lw)
                        memo += QStringLiteral(" - ") + files.Note();
                    // The result is stored before the files are renamed, so a failure while
                    // renaming finds the transfer already recorded.
                    finish(transferred, memo);
                    if (!lw)
                        RenomeiaArquivosRecebidos(localFolder); // a file left unrenamed waits for the next run
                } else {
                    memo = kLogNotFound + QStringLiteral("!!");
                    if (lw) {
                        if (!files.ComparaArquivosRecebidos(localFolder, false))
                            throw Failure(Failure::kPathNotFound,
                                          QStringLiteral("Caminho não encontrado: %1").arg(localFolder));
                        // With a count of 2 the memo ends in " - 2 Arquivos recebidos (...)", the
                        // names in the brackets.
                        memo += QStringLiteral(" - %1").arg(files.count()) +
                                (files.received().isEmpty()
                                     ? QStringLiteral(" Nenhum Arquivo Recebido")
                                     : QStringLiteral(" Arquivos recebidos (%1)").arg(files.received()));
                    }
                    note(memo);
                }
            } else {
                ui::Pause(1000);
                if (lw) {
                    // The runner failed, so this LW branch falls back on a "LogQor*" file in the
                    // program folder. StartProccess removes such a file only when it succeeds, so
                    // one may still be here.
                    const QStringList older = paths::listFiles(core::gstrAppPath(), {QStringLiteral("LogQor*")});
                    if (!older.isEmpty()) {
                        LoadLog(QDir(core::gstrAppPath()).filePath(older.first()), &memo, &transferred);
                        if (!files.ComparaArquivosRecebidos(localFolder, false))
                            throw Failure(Failure::kPathNotFound,
                                          QStringLiteral("Caminho não encontrado: %1").arg(localFolder));
                        finish(transferred, memo + QStringLiteral(" - ") + files.Note());
                    } else {
                        note(kLogNotFound);
                    }
                } else {
                    // After a runner failure the TQ run looks in the program folder, not in the
                    // reception folder where the script sends the client's log.
                    const QString appLog = QDir(core::gstrAppPath()).filePath(kClientLog);
                    if (QFileInfo(appLog).isFile()) {
                        LoadLogDIZ(appLog, &memo, &transferred);
                        finish(transferred, memo);
                    } else {
                        note(kLogNotFound);
                    }
                }
            }
        }

        // A job that received everything has nothing to clean up.
        if (!transferred)
            DeleteJobScripts();

        // The end of the run.
        advance(QStringLiteral("Finalizando"), 2000);
        core::EndRun(index, core::Routine::Reception, runKey);
        DeleteEmptyTextFiles(localFolder);
        refresh();
        // Closed before the import window can open, so this run's connection is not held while
        // that window works.
        index.close();

        // Automatic import: the folder decides, not what this run received. Unattended, no window
        // holds the wizard.
        if (importAuto && !o.unattended) {
            if (HasTextFiles(core::config().receivedDirectory()))
                result.importOpened = core::router().open(core::WindowId::Import);
        }
        result.end = RunEnd::Finished;
    } catch (const std::exception& e) {
        // StartProccess removes the script itself whether it succeeds or fails. Only a failure
        // between writing the script and its return leaves one to remove here.
        if (jobFileWritten && !clientReturned)
            ApagaArquivo(JobFilePath(jobName));
        const auto* engine = dynamic_cast<const db::Error*>(&e);
        // While another connection holds the database the memo could not be written either, so
        // this failure is shown in a message instead of on the job row.
        if (engine && engine->busy()) {
            const QString text = FormatFailure(e, FailureLayout::NumberDashText);
            ui::MsgBox(QStringLiteral("Erro: Qor_Corp - ") + text + QStringLiteral("\r\n") + text, ui::Information,
                       QStringLiteral("STU"));
        } else {
            if (result.jobId > 0) {
                try {
                    // The connection of the try block is already gone here, so the memo needs one
                    // of its own.
                    db::Database index = core::openIndex();
                    index.exec(QStringLiteral("UPDATE stu_logs SET memo = ? WHERE id = ?"),
                               {QStringLiteral("Error: ") + FormatFailure(e, FailureLayout::LogText), result.jobId});
                } catch (const std::exception&) {
                    // The failure that ended the run keeps the database out of reach.
                }
            }
            refresh();
            progress::FinalizarProgressBar();
        }
        result.end = RunEnd::Failed;
    }
    return result;
}

// Exit code 0 covers "MODEM" and Null too, where nothing starts. The messages for the other two
// choices are shown here because ExecutaRecepcao is not reached.
int RunUnattendedReception()
{
    const StartDecision start = DecideStart();
    switch (start.choice) {
    case StartChoice::Failed:
        ui::MsgBox(start.failure, ui::Information, QStringLiteral("Transmissôes"));
        return 1;
    case StartChoice::NotConfigured:
        ui::MsgBox(kNotConfigured, ui::Information, ui::kAppTitle);
        return 1;
    case StartChoice::Skip:
        return 0;
    case StartChoice::Run:
        break;
    }
    WinInet inet;
    RunOptions options;
    options.unattended = true;
    // A finished run gives 0 even when no file was transferred; the memo in stu_logs tells the
    // difference.
    return ExecutaRecepcao(inet, options).end == RunEnd::Finished ? 0 : 1;
}

} // namespace qor::reception
