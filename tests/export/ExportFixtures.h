/*
 * The fixture gives each test a temporary installation and destination folder, points the one
 * cfg_config row at them and then fixes the clock. Tests put layouts and substitutions into the
 * index database with store() and rule(). They then create a statement with statement() and pass
 * the returned name to card() and spend(), which open the database anew on each call. The defaults
 * of request() agree with those of StoredLayout in layout and file name, so the two can be used
 * together unchanged. Afterwards output(), marks() and runs() give what the export left in the
 * folder, the statement and the run table.
 */
#pragma once
// An installation with an import folder, a small statement database, stored layouts and their
// substitutions, for the export tests.
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "export/ExportRun.h"
#include "import/Cp1252.h"
#include "import/StatementNames.h"
#include "platform/ui/Ui.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must be in the namespace of
// QString, which differs when Qt is built with a custom one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qor::test {

// One field of a stored layout.
struct Field {
    // Everything is text, the size included, because the values are bound as they stand and joined
    // into the key by keyOf().
    QString table;
    QString field;
    QString size;
    QString type;
    QString alias = QStringLiteral("Campo");
    QString description = QStringLiteral("Campo");
    QString ht;
};

// Alias and description keep their default, so two fields with equal arguments also get equal
// keys.
inline Field field(const QString& table, const QString& name, int size, const QString& type)
{
    Field f;
    f.table = table;
    f.field = name;
    f.size = QString::number(size);
    f.type = type;
    return f;
}
// The literal text goes into the field name and again into the alias, so it appears twice in the
// key.
inline Field freeField(const QString& content, int size, const QString& type = QStringLiteral("texto"))
{
    Field f = field(QStringLiteral("FixedValue"), content, size, type);
    f.alias = content;
    f.description = QStringLiteral("Nota");
    return f;
}
inline Field runTime(const QString& name, int size, const QString& type)
{
    return field(QStringLiteral("CalcRunTime"), name, size, type);
}
inline Field column(const QString& table, const QString& name, int size, const QString& type)
{
    return field(table, name, size, type);
}

// These attributes belong to the layout as a whole, but the table has no row for that: store()
// repeats them on each field's row.
struct StoredLayout {
    QString name = QStringLiteral("Padrão");
    bool isDefault = true;
    QString fileName = QStringLiteral("saida.txt");
    QString fileType = QStringLiteral("Texto");
    QString dateFormat = QStringLiteral("DDMMAAAA");
    QString currencyFormat = QStringLiteral("99,990.00");
    QVector<Field> header, transaction, trailer;
};

// The order must stay as it is, with description before alias, unlike in the struct. For example,
// freeField("FIM", 3) gives "%key%FixedValue|FIM|3|texto|Nota|FIM|", ending in a bar because ht is
// empty.
inline QString keyOf(const Field& f)
{
    return "%key%" + f.table + '|' + f.field + '|' + f.size + '|' + f.type + '|' + f.description + '|' + f.alias + '|' +
           f.ht;
}

class ExportInstall : public UiTest {
protected:
    TempInstall install;
    // Under /tmp whatever TMPDIR says: a destination folder's path is refused past 50 characters.
    QTemporaryDir destinationRoot{QStringLiteral("/tmp/qor-exp-XXXXXX")};
    QString importDir;
    QString destination;

    void SetUp() override
    {
        // Both folder paths must be set before configure(), which writes them into the
        // configuration row.
        UiTest::SetUp();
        importDir = install.path("IMPORTADOS");
        destination = destinationRoot.filePath("exportados");
        QDir().mkpath(destination);
        core::session().setStatementFile({});
        configure();
        // Day, month, hour, minute and second all have one digit, and day and month differ, so a
        // lost leading zero or a swap shows in the output.
        clock_.emplace(QDateTime(QDate(2024, 4, 5), QTime(9, 7, 5)));
    }
    void TearDown() override
    {
        // Destroys the fixed clock before the base class tears down, not later with the fixture's
        // members.
        clock_.reset();
        test::setImportDirectory({});
        UiTest::TearDown();
    }

    // Replaces the whole row, so a test may call it again to change hour, kind or period;
    // arguments left out go back to null.
    void configure(const QString& hour = {}, const QString& kind = {}, const QVariant& period = {})
    {
        db::Database d = core::openIndex();
        d.exec("DELETE FROM cfg_config");
        d.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_import_directory,"
               " cfg_exp_storage_directory, cfg_exp_time, cfg_exp_type, cfg_exp_period) VALUES ('Vidariziz', ?, ?, ?,"
               " ?, ?)",
               {importDir, destination, hour, kind, period});
        // The row was changed directly in the database, so the loaded configuration has to be read
        // again.
        core::config().reload().orThrow();
    }

    // Writes one row per field, so a layout without fields stores nothing. Earlier rows are not
    // deleted, not even those of the same name.
    static void store(const StoredLayout& l)
    {
        db::Database d = core::openIndex();
        auto rows = [&](const char* type, const QVector<Field>& fields) {
            // Declared inside the lambda, so numbering starts again at 1 for header, transaction
            // and trailer.
            int order = 0;
            for (const Field& f : fields)
                d.exec(
                    "INSERT INTO exp_export (exp_template, exp_fl_default, exp_type, exp_order, exp_table, exp_field,"
                    " exp_field_size, exp_field_type, exp_field_description, exp_field_alias, exp_ht, exp_directory,"
                    " exp_file_name, exp_file_type, exp_date_format, exp_currency_format)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?)",
                    {l.name, l.isDefault ? 1 : 0, QString::fromLatin1(type), ++order, f.table, f.field, f.size, f.type,
                     f.description, f.alias, f.ht, l.fileName, l.fileType, l.dateFormat, l.currencyFormat});
        };
        rows("header", l.header);
        rows("transaction", l.transaction);
        rows("trailer", l.trailer);
    }

    // The field is linked through keyOf(), so it must equal the stored one in every member, alias
    // and description included. The row's own id comes from the condition: a valueIf of 10 gives
    // "%key%10".
    static void rule(const QString& layout, const Field& f, const QVariant& valueIf, const QVariant& valueThen,
                     const QString& fill = {}, const QString& side = {})
    {
        core::openIndex().exec(
            "INSERT INTO iff_iffield (iff_field_id, iff_exp_layout, iff_exp_new_key, iff_exp_key,"
            " iff_exp_size, iff_exp_type, iff_value_if, iff_value_then, iff_fill, iff_right_left)"
            " VALUES (?, ?, ?, '', '', ?, ?, ?, ?, ?)",
            {"%key%" + valueIf.toString(), layout, keyOf(f), f.type, valueIf, valueThen, fill, side});
    }

    // A statement database of the import folder (a copy of the model) named for `sequence`.
    QString statement(int sequence = 1) const
    {
        // Only the sequence varies, the dates being fixed, so a repeated sequence gives the same
        // name and replaces that statement with an empty copy.
        const QString name =
            import::buildStatementName({import::StatementKind::TF, sequence,
                                        QDateTime(QDate(2024, 3, 20), QTime(10, 0, 0)), QDate(2024, 3, 31), QChar()});
        const QString path = QDir(importDir).filePath(name);
        // QFile::copy refuses to overwrite, so an earlier file of this name has to go first.
        QFile::remove(path);
        if (!QFile::copy(core::modelDbPath(), path))
            ADD_FAILURE() << "cannot copy the model";
        // QFile::copy also copies permissions; from a read-only model the statement could not be
        // written by card() and spend().
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return name;
    }
    QString path(const QString& name) const { return QDir(importDir).filePath(name); }

    // A card of a company (one company row per card, as the TF import writes them).
    void card(const QString& st, qint64 company, const QString& companyName, qint64 number, const QString& holder)
    {
        // The one number serves as both main card and spending card, which is what spend() later
        // refers to.
        db::Database d = core::openStatement(path(st));
        d.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc) VALUES (?, ?, ?,"
               " '2024-04-10 00:00:00')",
               {company, number, companyName});
        d.exec("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_NumCartaoGasto, CMR_NomePortador,"
               " CMR_CentroDeCusto, CMR_RegFunc) VALUES (?, ?, ?, ?, '1010', '12345')",
               {company, number, number, holder});
    }
    // An empty day is stored as NULL, and "2024-03-01" becomes "2024-03-01 00:00:00". The amount
    // is in whole cents, with its sign in a separate column.
    qint64 spend(const QString& st, qint64 cardNumber, int currency, const QString& day, const QString& sign,
                 qint64 cents, int industry = 7, bool exported = false, const QString& description = "COMPRA")
    {
        db::Database d = core::openStatement(path(st));
        d.exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
               " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_NomeEstab, TRA_Export) VALUES (?, ?, ?, ?, ?, ?, ?,"
               " 'LOJA', ?)",
               {cardNumber, currency, day.isEmpty() ? QVariant() : QVariant(day + " 00:00:00"), sign, cents, industry,
                description, exported ? 1 : 0});
        // SQLite keeps the last row id per connection, so it must be read from the one that did
        // the insert.
        return d.lastInsertId();
    }

    // One "0" or "1" per transaction, in id order, so positions follow the order of the spend()
    // calls.
    QStringList marks(const QString& st) const
    {
        db::Database d = core::openStatement(path(st), db::Mode::ReadOnly);
        const db::RecordSet rs = d.query("SELECT TRA_Export FROM TRA_Transacao ORDER BY TRA_Id");
        QStringList out;
        for (int i = 0; i < rs.count(); ++i)
            out << rs.row(i)[0].toString();
        return out;
    }
    static QStringList runs()
    {
        db::Database d = core::openIndex(db::Mode::ReadOnly);
        const db::RecordSet rs = d.query("SELECT exp_start, exp_end FROM exp_exp ORDER BY exp_id");
        QStringList out;
        // A run that began but did not finish reads "start/-". The QString around the first choice
        // is needed, as adding '/' to a plain char pointer would move the pointer.
        for (int i = 0; i < rs.count(); ++i)
            out << QString(rs.row(i)[0].isValid() ? "start" : "-") + '/' + (rs.row(i)[1].isValid() ? "end" : "-");
        return out;
    }

    // The statement is given by file name, as statement() returns it, not by path.
    exporting::ExportRequest request(const QString& st, const QString& layout = QStringLiteral("Padrão")) const
    {
        exporting::ExportRequest r;
        r.layout = layout;
        r.folder = destination;
        r.fileName = QStringLiteral("saida.txt");
        r.dateFormat = 1;
        r.currencyFormat = 1;
        r.statement = st;
        return r;
    }
    QString output(const QString& name = QStringLiteral("saida.txt")) const { return QDir(destination).filePath(name); }
    static QStringList shown() { return ui::testing::shownTexts(); }

private:
    // Optional, so that SetUp and TearDown decide when the fixed time begins and ends.
    std::optional<FixedClock> clock_; // the run-time date and time fields
};

} // namespace qor::test
