#pragma once
// What the settings window edits, without the window: the checks of its entries, the load and the
// save of the configuration row, and the key rules of its time boxes.
#include <QString>
#include <QStringList>

namespace qor::shell {

// One schedule as the window holds it.
struct ScheduleSetting {
    QString kind;    // "daily", "weekly", "monthly" or "" (no option chosen)
    int period = -1; // selected position of the period list (0 = the blank entry), -1 = none
    QString time;    // "hh:mm"
};

// The controls' values (texts as typed; the checks and the save trim them).
struct SystemSettings {
    QString sftpFolder;      // txttumbleweedDirectory: folder of the SFTP client program
    QString download;        // txtDownload
    QString redoDownload;    // txtReDoDownload
    QString stuId;           // txt_stu_id
    QString stuPassword;     // txt_stu_password, in clear only while the window holds it
    bool importAuto = false; // chkImport
    ScheduleSetting stu;
    QString bkpFolder; // txtBKPStorageDirectory
    ScheduleSetting bkp;
    QString receiveFolder;   // txtCorporateReceiveDirectory
    QString importFolder;    // txtCorporateImportDirectory
    QString gateway;         // txt_gateway
    QString gatewayPort;     // txt_gateway_port
    bool exportAuto = false; // chkExport
    // Carried over from the row the window loaded.
    QString stuFileName;
    QString schedulerExe;
};

// The SFTP client program that the client folder must hold.
inline const QString kSftpProgram = QStringLiteral("qor_sftp");
inline const QString kSettingsTitle = QStringLiteral("Configurações");

// The first failing check: its message and the objectName of the control to focus ("" = none).
struct SettingsCheck {
    QString message;
    QString focus;
    bool passed() const { return message.isEmpty(); }
};
SettingsCheck CheckSettings(const SystemSettings& values);

// Entries of a period list for "weekly" or "monthly", the blank entry first; empty for any other kind.
QStringList PeriodEntries(const QString& kind);

// The key rules of the time boxes: whether a typed digit may join `text`, and whether the box
// gets ":" appended once the key is released.
bool TimeDigitAccepted(const QString& text, QChar digit);
bool TimeNeedsColon(const QString& text);

struct LoadedSettings {
    bool found = false; // the configuration row exists
    SystemSettings values;
    QString error; // "number - description" when the row could not be read
};
// Reads the configuration row of the installation (gstrAppPath()); the password comes back in clear.
LoadedSettings LoadSystemSettings();

// Replaces the configuration row in one transaction that also writes the scheduler's autostart
// entry into `autostartFolder`; any failure rolls it all back. Returns "number - description", or
// the empty text on success.
QString SaveSystemSettings(const SystemSettings& values, const QString& autostartFolder);

} // namespace qor::shell
