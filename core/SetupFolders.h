#pragma once
#include <QString>
#include <QStringList>

namespace qor::core {

// Value of a key of the setup file "DBConnect.ini" in `programDir`; "False" after an unexpected
// failure (shown to the user).
QString F_Path(const QString& programDir, const QString& section, const QString& key);
inline const QString kSetupFileName = QStringLiteral("DBConnect.ini");

// The working folders of the installation, under the application folder (an existing one keeps
// the letter case it has on disk).
QString bdFolder();          // BD: the index and model databases
QString ciclosFolder();      // CICLOS: billing-cycle workbooks waiting
QString importadosFolder();  // IMPORTADOS
QString exportadosFolder();  // EXPORTADOS
QString envioFolder();       // Envio
QString recebimentoFolder(); // Recebimento
QString bkpFolder();         // BKP
QString relatoriosFolder();  // RELATORIOS: the report templates and database

// The report files kept in RELATORIOS, in the order they are refreshed (the report database last).
const QStringList& reportFiles();
inline const QString kReportDatabase = QStringLiteral("RelatoriosVemla_Corporate.mdb");

// Creates the working folders and copies the shipped files into place; false after a failure
// that has been shown to the user.
bool PreparaPastas();
// Copies one report file into RELATORIOS when missing or when its modification time differs.
// Returns an error text, empty on success.
QString CopiaModeloRelatorio(const QString& name);

} // namespace qor::core
