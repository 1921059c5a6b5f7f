/*
 * Sets up an import folder and index rows for a history test, with just the data a case needs. A
 * HistoryInstall creates the folder and makes it the import directory; its helpers then write
 * files there or insert rows through core::openIndex(), so call them while an instance is alive.
 * statement() and text() return the name they were given, which lets a test pass a new file
 * straight on to history() or summary().
 */
#pragma once
// A throw-away installation with an import folder, and builders of statement databases and
// index rows for the history tests.
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <ostream>

// GoogleTest looks PrintTo up in the namespace of the argument's type, so this overload has to sit
// where QString does, also when Qt is built inside a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qor::test {

inline QString tqName(int seq, const QDateTime& imported, const QDate& due)
{
    return import::buildStatementName({import::StatementKind::TQ, seq, imported, due, QChar()});
}
inline QString tfName(int seq, const QDateTime& imported, const QDate& due)
{
    return import::buildStatementName({import::StatementKind::TF, seq, imported, due, QChar()});
}
inline QString lwName(int seq, const QDateTime& imported, const QDate& due, QChar letter)
{
    return import::buildStatementName({import::StatementKind::LW, seq, imported, due, letter});
}
inline QDateTime at(int y, int m, int d, int hh = 10, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

class HistoryInstall {
public:
    HistoryInstall() : importDir(inst.app() + "/Importados")
    {
        QDir().mkpath(importDir);
        test::setImportDirectory(importDir);
        // Clears the session's statement, so that one set by an earlier test does not carry over.
        core::session().setStatementFile({});
    }
    ~HistoryInstall() { test::setImportDirectory({}); }

    QString file(const QString& name) const { return QDir(importDir).filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }

    // A statement database copied from the model, with an optional company and LW account name.
    QString statement(const QString& name, const QString& company = QStringLiteral("EMPRESA TESTE LTDA"),
                      const QString& rcaName = {}) const
    {
        const QString path = file(name);
        // QFile::copy() does not overwrite, so an older file of that name has to go first.
        QFile::remove(path);
        if (!QFile::copy(core::modelDbPath(), path))
            ADD_FAILURE() << "cannot copy the model to " << path.toStdString();
        // The copy takes over the model's permissions, and a read-only model would make the
        // inserts below fail.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db::Database st = core::openStatement(path);
        // A null company adds no row, while an empty or blank one is stored as given, so tests can
        // set up both cases.
        if (!company.isNull())
            st.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp) VALUES (1, 1, ?)",
                    {company});
        if (!rcaName.isNull())
            st.exec("INSERT INTO TB_Overall_File_Summary4 (RCAName) VALUES (?)", {rcaName});
        return name;
    }
    QString text(const QString& name, const QByteArray& bytes = "linha\r\n") const
    {
        writeFile(file(name), bytes);
        return name;
    }

    static void history(const QString& archived, const QString& database, const QString& type = "Vidariziz")
    {
        core::openIndex().exec(
            "INSERT INTO VemlaHistory (NomeArquivo, NomeArquivoGerado, DateVencimento, DataImportacao, "
            "QuantidadeRegistros, TipoArquivo) VALUES (?, ?, '2006-04-10', '2006-03-20', 0, ?)",
            {archived, database, type});
    }
    static void reg(const QString& received, const QString& purgeDate, const QString& database = {},
                    const QString& type = {})
    {
        // Without a database the link column gets NULL, not an empty string; tests use this for
        // rows registered before the link existed.
        core::openIndex().exec("INSERT INTO TOV_ArquivosImportados (TOV_NrCia, TOV_Data, TOV_NomeArq, TOV_DataExpurgo, "
                               "File_type_indicator, TOV_ArquivoGerado) VALUES ('1', '', ?, ?, ?, ?)",
                               {received, purgeDate, type, database.isEmpty() ? QVariant() : QVariant(database)});
    }
    static void summary(const QString& account, const QString& company, const QString& type, const QString& day,
                        const QString& original, const QString& imported = "20/03/2006")
    {
        // The day is written yyyy-MM-dd and places the row in its month: 2006-03-05 falls in the
        // group of 03/2006.
        core::openIndex().exec(
            "INSERT INTO TB_Account_Transactions_Summary3 (BasicControlAccountName, CompanyNumber, "
            "FileTypeName, DataImportacaoArquivo, OriginalFileName, DataImportacao) VALUES (?, ?, ?, ?, ?, ?)",
            {account, company, type, day, original, imported});
    }
    static qint64 count(const QString& sql, const db::Params& params = {})
    {
        return core::openIndex(db::Mode::ReadOnly).scalar(sql, params).toLongLong();
    }

    // Has to be declared before importDir, whose first value is built from inst.app().
    TempInstall inst;
    QString importDir;
};

} // namespace qor::test
