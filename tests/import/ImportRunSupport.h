#pragma once
// An installation with a configured reception and import folder, for the import run and wizard
// tests, and readers of what an import leaves behind.
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qor::test {

class ImportRunFixture : public UiTest {
protected:
    TempInstall install;
    QTemporaryDir reception;
    QString importDir;

    void SetUp() override
    {
        UiTest::SetUp();
        importDir = install.path("IMPORTADOS");
        core::config().set({});
        test::setImportDirectory(importDir);
        core::session().setStatementFile({});
        configure(reception.path());
    }

    void configure(const QString& received, bool exportAuto = false)
    {
        db::Database d = core::openIndex();
        d.exec("DELETE FROM cfg_config");
        d.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_received_directory,"
               " cfg_corporate_import_directory, cfg_export_auto) VALUES ('Vidariziz', ?, ?, ?)",
               {received, importDir, exportAuto ? 1 : 0});
        core::config().reload().orThrow();
    }

    QString received(const QString& name) const { return reception.filePath(name); }

    // The sample statement of the fixtures (EM, CU, ME, GA) in the reception folder.
    void receiveSampleStatement()
    {
        for (const char* f : {"EM___TQ.TXT", "CU___TQ.TXT", "ME___TQ.TXT", "GA___TQ.TXT"})
            QFile::copy(fixture(QStringLiteral("import/") + f), received(f));
    }

    QStringList importFolder(const QString& pattern = "*") const
    {
        return QDir(importDir).entryList({pattern}, QDir::Files, QDir::Name);
    }

    // Each row of a query as "a|b|c".
    static QStringList asText(db::Database& d, const QString& sql) { return queryLines(d, sql, '|'); }
    static QStringList rows(const QString& sql)
    {
        db::Database d = core::openIndex(db::Mode::ReadOnly);
        return asText(d, sql);
    }
    // Every row of a statement database's table, in row order.
    static QStringList tableRows(const QString& dbPath, const QString& table, const QString& columns = "*")
    {
        db::Database d = core::openStatement(dbPath, db::Mode::ReadOnly);
        return asText(d, "SELECT " + columns + " FROM " + table + " ORDER BY rowid");
    }
    static QStringList registerRows()
    {
        return rows("SELECT TOV_NrCia, TOV_NomeArq, TOV_ArquivoGerado FROM TOV_ArquivosImportados ORDER BY rowid");
    }
    static QStringList historyRows()
    {
        return rows("SELECT NomeArquivo, NomeArquivoGerado, DateVencimento, QuantidadeRegistros, ArquivoSemRegistros,"
                    " TipoArquivo FROM VemlaHistory ORDER BY rowid");
    }
};

} // namespace qor::test
