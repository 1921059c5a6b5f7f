/*
 * Checks, loads and saves the system settings, which live in one configuration row per project.
 * LoadSystemSettings turns the row into a SystemSettings value, CheckSettings returns the first
 * objection to an edited one, and SaveSystemSettings replaces the row and writes the scheduler's
 * autostart entry along with it. The period lists and the time-key filters serve the input boxes
 * and follow the same limits as the check. Checking and saving both trim a copy, so the caller's
 * value stays as typed.
 */
#include "shell/SystemSettings.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/SecretBox.h"
#include "shell/Autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace qor::shell {

namespace {

// Takes its argument by value and returns the changed copy. The password is trimmed too;
// stuFileName and schedulerExe are not in the list and pass through unchanged.
SystemSettings trimmed(SystemSettings v)
{
    for (QString* s :
         {&v.sftpFolder, &v.download, &v.redoDownload, &v.stuId, &v.stuPassword, &v.stu.kind, &v.stu.time, &v.bkpFolder,
          &v.bkp.kind, &v.bkp.time, &v.receiveFolder, &v.importFolder, &v.gateway, &v.gatewayPort})
        *s = s->trimmed();
    return v;
}

// The highest day number of a kind. "daily" and unknown words both give 0, which is why
// isScheduleKind has to test "daily" by name.
int periodCount(const QString& kind)
{
    return kind == "weekly" ? 7 : kind == "monthly" ? 28 : 0;
}

bool isScheduleKind(const QString& kind)
{
    return kind == "daily" || periodCount(kind) > 0;
}

// Checks 7-10 (reception) and 12-15 (backup); both groups word their messages alike.
SettingsCheck checkSchedule(const ScheduleSetting& s, const QString& name, const QString& timeBox,
                            const QString& periodList)
{
    // A schedule is optional: with no time, no kind and a negative period it passes. As soon as
    // one of them is set, the others are required, so "weekly" alone leads to the question for the
    // time.
    const bool started = !s.time.isEmpty() || !s.kind.isEmpty() || s.period >= 0;
    if (!started)
        return {};
    const QString ask = QStringLiteral("[%1] Por favor, informe ").arg(name);
    if (s.time.isEmpty())
        return {ask + QStringLiteral("a hora que deseja agendar o %1!").arg(name), timeBox};
    // The key filter keeps typed digits in range; a pasted time reaches this check instead.
    static const QRegularExpression hhmm(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    if (!hhmm.match(s.time).hasMatch())
        return {ask + QStringLiteral("a hora que deseja agendar o %1 (CORRETAMENTE)!\n\nFormato: hh:mm").arg(name),
                timeBox};
    if (!isScheduleKind(s.kind))
        return {ask + QStringLiteral("se deseja agendar o %1 como: (Diário/Semanal/Mensal)!").arg(name), {}};
    // Period 0 is the blank first entry of the list and -1 no selection, so both are refused. For
    // "weekly" 7 passes and 8 does not; for "monthly" the last day is 28, which exists in each
    // month.
    if (s.kind != "daily" && (s.period < 1 || s.period > periodCount(s.kind)))
        return {ask + QStringLiteral("o período que deseja agendar o %1!").arg(name), periodList};
    return {};
}

bool allDigits(const QString& text)
{
    // Compares with the ASCII digits, since QChar::isDigit would also accept those of other
    // scripts. An empty text gives true, so the caller tests for that separately.
    for (QChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QString failure(int number, const QString& description)
{
    // Number 0 stands for an error without a code and leaves out the prefix; otherwise 5 and
    // "text" give "5 - text".
    return number == 0 ? description : QString::number(number) + " - " + description;
}

ScheduleSetting loadSchedule(const core::ConfigRow& rs, const QString& prefix)
{
    ScheduleSetting s;
    const QString kind = rs.text(prefix + "_type");
    // An unknown kind is not taken over and its period is not read, but the time below still is.
    if (isScheduleKind(kind)) {
        s.kind = kind;
        if (kind != "daily") {
            bool ok = true;
            // A null column selects the blank entry 0, whereas text that is not a number clears ok
            // and ends as -1.
            s.period = rs.isNull(prefix + "_period") ? 0 : rs.text(prefix + "_period").trimmed().toInt(&ok);
            // A stored day the list does not offer selects nothing.
            if (!ok || s.period > periodCount(kind) || s.period < -1)
                s.period = -1;
        }
    }
    s.time = rs.text(prefix + "_time");
    return s;
}

} // namespace

SettingsCheck CheckSettings(const SystemSettings& values)
{
    // The checks run in a fixed order and the first that fails decides the message; the second
    // value names the box concerned and is empty where none is named.
    const SystemSettings v = trimmed(values);
    if (v.sftpFolder.isEmpty())
        return {QStringLiteral("[WinSCP] Por favor, informe a pasta WinSCP!"), {}};
    // Looking for the program as a file also rejects a folder that does not exist.
    if (!QFileInfo(QDir(v.sftpFolder).filePath(kSftpProgram)).isFile())
        return {QStringLiteral("[WinSCP] Por favor, informe a pasta WinSCP Válida que contenha o aplicativo %1!")
                    .arg(kSftpProgram),
                {}};
    if (v.download.isEmpty())
        return {QStringLiteral("[WinSCP] Por favor, informe Download da pasta!"), {}};
    if (v.redoDownload.isEmpty())
        return {QStringLiteral("[WinSCP] Por favor, informe Refazer download da pasta!"), {}};
    if (v.stuId.isEmpty())
        return {QStringLiteral("[STU] Por favor, informe o ID!"), QStringLiteral("txt_stu_id")};
    if (v.stuPassword.isEmpty())
        return {QStringLiteral("[STU] Por favor, informe a senha!"), QStringLiteral("txt_stu_password")};
    SettingsCheck c =
        checkSchedule(v.stu, QStringLiteral("STU"), QStringLiteral("txt_stu_hour"), QStringLiteral("cbo_stu_period"));
    // Only a failed schedule check returns here; a passed one must let the remaining checks run.
    if (!c.passed())
        return c;
    if (v.bkpFolder.isEmpty())
        return {QStringLiteral("[Backup] Por favor, informe o diretório de Backup!"),
                QStringLiteral("txtBKPStorageDirectory")};
    c = checkSchedule(v.bkp, QStringLiteral("Backup"), QStringLiteral("txt_hour"), QStringLiteral("cbo_period"));
    if (!c.passed())
        return c;
    if (v.receiveFolder.isEmpty())
        return {QStringLiteral("[Vemla Vidariziz] Por favor, informe o diretório de recebimento!"),
                QStringLiteral("txtCorporateReceiveDirectory")};
    if (v.importFolder.isEmpty())
        return {QStringLiteral("[Vemla Vidariziz] Por favor, informe o diretório de importação!"),
                QStringLiteral("txtCorporateImportDirectory")};
    // A pasted host with ":" or a port with other characters would store an address the
    // reception cannot split.
    if (v.gateway.isEmpty() || v.gatewayPort.isEmpty() || v.gateway.contains(':') || !allDigits(v.gatewayPort))
        return {QStringLiteral("[Outras informações] Por favor, informe o Gateway : Porta!"),
                QStringLiteral("txt_gateway")};
    return {};
}

QStringList PeriodEntries(const QString& kind)
{
    // The blank first entry makes the list index equal to the stored day: "Domingo" is 1 and
    // "Sábado" is 7, the value periodCount gives. Without it each saved period would shift by one.
    if (kind == "weekly")
        return {QString(),
                QStringLiteral("Domingo"),
                QStringLiteral("Segunda-Feira"),
                QStringLiteral("Terça-Feira"),
                QStringLiteral("Quarta-Feira"),
                QStringLiteral("Quinta-Feira"),
                QStringLiteral("Sexta-Feira"),
                QStringLiteral("Sábado")};
    if (kind == "monthly") {
        QStringList days{QString()};
        for (int d = 1; d <= 28; ++d)
            days << QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        return days;
    }
    return {};
}

bool TimeDigitAccepted(const QString& text, QChar digit)
{
    if (digit < '0' || digit > '9')
        return false;
    // The length of the text is the position the new digit takes in "hh:mm". After "2" only 0 to 3
    // fit, as hours end at 23, while after "0" or "1" any digit does.
    switch (text.size()) {
    case 0:
        return digit <= '2';
    case 1:
        return text[0] != '2' || digit <= '3';
    // Lengths 2 and 3 share a limit because both lead to the tens of the minutes: with "12" the
    // colon is still to come, with "12:" it is there.
    case 2:
    case 3:
        return digit <= '5';
    case 4:
        return true;
    // Five characters are a full time, so further digits are refused.
    default:
        return false;
    }
}

bool TimeNeedsColon(const QString& text)
{
    // True for "12", false for "1:", which has the length but already holds its colon.
    return text.size() == 2 && !text.contains(':');
}

LoadedSettings LoadSystemSettings()
{
    LoadedSettings out;
    try {
        const core::ConfigRow& rs = core::config().row();
        // No row is not an error: found stays false and the error text empty, which lets the
        // caller tell a first set-up from a failed read.
        if (!rs.exists())
            return out;
        out.found = true;
        SystemSettings& v = out.values;
        v.stuId = rs.text("cfg_stu_id");
        const QString stored = rs.text("cfg_stu_pwd");
        // A password stored before sealing existed is shown as it is and sealed at the next save;
        // one sealed under another installation's key cannot be shown and must be typed again.
        core::OpenStoredSecret(stored, &v.stuPassword);
        v.download = rs.text("cfg_stu_remote_file");
        v.redoDownload = rs.text("cfg_stu_received_directory");
        v.sftpFolder = rs.text("cfg_zirq_received_directory");
        v.stuFileName = rs.text("cfg_stu_file_name");
        v.stu = loadSchedule(rs, "cfg_stu");
        v.bkpFolder = rs.text("cfg_bkp_storage_directory");
        v.bkp = loadSchedule(rs, "cfg_bkp");
        v.receiveFolder = rs.text("cfg_corporate_received_directory");
        v.importFolder = rs.text("cfg_corporate_import_directory");
        const QString gateway = rs.text("cfg_gateway");
        // Undoes the joining in SaveSystemSettings: "host:8080" gives "host" and "8080". Without a
        // colon the whole text is the host and the port stays empty.
        const int colon = gateway.indexOf(':');
        v.gateway = colon < 0 ? gateway : gateway.left(colon);
        v.gatewayPort = colon < 0 ? QString() : gateway.mid(colon + 1);
        v.importAuto = rs.boolean("cfg_stu_import_auto");
        v.exportAuto = rs.boolean("cfg_export_auto");
        v.schedulerExe = rs.text("cfg_scheduler_exe");
    } catch (const db::Error& e) {
        // Drops whatever was read before the exception, found included, so a failed load never
        // returns half-filled values.
        out = LoadedSettings();
        out.error = failure(e.code(), e.text());
    }
    return out;
}

// Returns an empty text on success. It only trims and does not check, so values should have passed
// CheckSettings first.
QString SaveSystemSettings(const SystemSettings& values, const QString& autostartFolder)
{
    const SystemSettings v = trimmed(values);
    // The export schedule belongs to the export editor: carried over as it is.
    const core::ConfigRow& old = core::config().row();
    // Without an earlier row the kept columns are stored as empty text.
    auto kept = [&old](const char* column) { return old.exists() ? old.text(column) : QString(); };
    // A password saved again unchanged keeps its sealed text: a save that changes nothing changes
    // no stored byte.
    QString error;
    QString sealed = kept("cfg_stu_pwd");
    // A new seal is needed when the stored text is not sealed, cannot be opened or holds another
    // password. The order counts: opened is compared only after DecryptSecret has succeeded.
    if (QString opened;
        !core::IsSealedSecret(sealed) || !core::DecryptSecret(sealed, &opened) || opened != v.stuPassword) {
        sealed = core::EncryptSecret(v.stuPassword, &error);
        // An empty result is an error only if there was a password to seal. Returning here, before
        // the index is opened, leaves the stored row as it was.
        if (sealed.isEmpty() && !v.stuPassword.isEmpty())
            return failure(0, error);
    }
    auto period = [](const ScheduleSetting& s) { return QString::number(s.period < 0 ? -1 : s.period); };
    try {
        db::Database index = core::openIndex();
        // Covers the delete and the insert together, so a failure between them does not lose the
        // old configuration.
        db::Transaction tx(index);
        index.exec("DELETE FROM cfg_config WHERE cfg_project_nickname = ?", {core::kProjectNickname});
        const QString empty;
        const QString colon = QStringLiteral(":");
        // The values are matched to ConfigColumns() by position alone: a column added, removed or
        // moved there needs the same change here. The assertion below compares the counts, not the
        // order, and only in builds with assertions on.
        const db::Params row = {
            core::kProjectNickname,
            empty, // cfg_stu_ip
            empty, // cfg_stu_port
            v.stuId,
            sealed,
            v.download,
            v.redoDownload,
            v.stuFileName,
            v.stu.kind,
            period(v.stu),
            v.stu.time,
            empty, // cfg_stu_internet_type
            v.importAuto ? 1 : 0,
            v.bkpFolder,
            v.bkp.kind,
            period(v.bkp),
            v.bkp.time,
            v.sftpFolder,
            empty, // cfg_zirq_import_directory
            v.receiveFolder,
            v.importFolder,
            empty, // cfg_hux_received_directory
            empty, // cfg_hux_sent_directory
            v.gateway + colon + v.gatewayPort,
            empty, // cfg_local_port
            colon, // cfg_file_gateway
            colon, // cfg_proxy
            colon, // cfg_user_proxy
            empty, // cfg_local_file_port
            v.schedulerExe,
            empty, // cfg_default_connection
            kept("cfg_exp_storage_directory"),
            kept("cfg_exp_type"),
            kept("cfg_exp_period"),
            kept("cfg_exp_time"),
            v.exportAuto ? 1 : 0,
        };
        const QStringList& columns = core::ConfigColumns();
        Q_ASSERT(columns.size() == row.size());
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        index.exec("INSERT INTO cfg_config (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")", row);
        int number = 0;
        // Written while the transaction is still open, so that a failure here can undo the row as
        // well.
        error = WriteSchedulerAutostart(autostartFolder, core::gstrAppPath(), &number);
        if (!error.isEmpty())
            return failure(number, error); // the transaction rolls back
        tx.commit();
        // Comes after the commit, so config() is not told of a row that was rolled back.
        core::config().written(index);
    } catch (const db::Error& e) {
        return failure(e.code(), e.text());
    }
    return {};
}

} // namespace qor::shell
