#include "masterdata/LimitImport.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"
#include "tests/masterdata/MigrationSupport.h"
#include "tests/support/Child.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QtEndian>
#include <cstdio>
#include <variant>

using namespace qor;
using namespace qor::masterdata;

namespace {

using Value = std::variant<std::monostate, QString, double, QDate>;
using Rows = QVector<QVector<Value>>;

const QString kHeadings = QStringLiteral("Cartão,Nome,Grau,E-mail,Limite");
const QString kNotConvertible = kLimitImportFailed + QStringLiteral("\r\n13 Tipos incompatíveis.");

// A workbook whose first worksheet holds the headings and then `rows` from row 2.
QString workbook(const QString& path, const Rows& rows)
{
    sheet::Writer w;
    EXPECT_EQ(w.open(path, QStringLiteral("Limites")), "");
    // A second worksheet is never read.
    int col = 1;
    for (const QString& h : kHeadings.split(','))
        w.text(1, col++, h);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const Value& v = rows[r][c];
            if (const auto* t = std::get_if<QString>(&v))
                w.text(r + 2, c + 1, *t);
            else if (const auto* n = std::get_if<double>(&v))
                w.number(r + 2, c + 1, *n);
            else if (const auto* d = std::get_if<QDate>(&v))
                w.date(r + 2, c + 1, *d);
        }
    EXPECT_EQ(w.close(), "");
    return path;
}

// A compound file of `bytes` whose every sector is declared part of its allocation table (through
// the header's list and extension sectors at its end) and whose directory is its first sector,
// chained to itself: followed blindly, the directory grows by a sector for each entry of the table.
QByteArray loopingCompound(qint64 bytes)
{
    const qint64 sectors = bytes / 512 - 1;
    QByteArray f((sectors + 1) * 512, '\0');
    uchar* p = reinterpret_cast<uchar*>(f.data());
    const auto put = [p](qint64 at, quint32 v) { qToLittleEndian(v, p + at); };
    std::memcpy(p, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put(24, 0x0003003E);
    put(28, 0x0009FFFE);
    put(32, 6);
    put(44, quint32(sectors)); // sectors of the table
    put(48, 0);                // the directory; the table's first entry, zeros, chains it to itself
    put(56, 4096);
    put(60, 0xFFFFFFFE);
    const qint64 extension = (qMax<qint64>(0, sectors - 109) + 126) / 127;
    const qint64 firstExtension = sectors - extension;
    put(68, extension ? quint32(firstExtension) : 0xFFFFFFFE);
    put(72, quint32(extension));
    qint64 id = 0;
    for (int i = 0; i < 109; ++i, ++id)
        put(76 + 4 * i, id < sectors ? quint32(id) : 0xFFFFFFFF);
    for (qint64 e = 0; e < extension; ++e) {
        const qint64 at = (firstExtension + e + 1) * 512;
        for (int k = 0; k < 127; ++k, ++id)
            put(at + 4 * k, id < sectors ? quint32(id) : 0xFFFFFFFF);
        put(at + 508, e + 1 < extension ? quint32(firstExtension + e + 1) : 0xFFFFFFFE);
    }
    return f;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM": the peak of this program's image,
// which the peak of getrusage() is not: that one keeps the parent's from before the exec).
qint64 statusBytes(const QByteArray& key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The limits import of the workbook QOR_SHEET_FILE names; prints how far the program's peak memory
// rose above what it held before, then the import's message.
int importMeasured()
{
    const qint64 before = statusBytes("VmRSS");
    const LimitImportResult r = ImportVemlaIndex(qEnvironmentVariable("QOR_SHEET_FILE"));
    std::printf("%lld\n%s\n", statusBytes("VmHWM") - before, r.error.toUtf8().constData());
    return before < 0 ? 2 : 0;
}
QOR_TEST_CHILD(LimitImportMeasured, importMeasured);

class LimitImportTest : public test::UiTest {
protected:
    static void SetUpTestSuite() { install() = std::make_unique<test::TempInstall>(); }
    static void TearDownTestSuite() { install().reset(); }
    void SetUp() override
    {
        UiTest::SetUp();
        platform::setInstallation(install()->app());
        core::openIndex().exec(QStringLiteral("DELETE FROM Employee"));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    static QString employees()
    {
        return test::dumpIndex(QStringLiteral("SELECT * FROM Employee ORDER BY empl_Account"));
    }
    static void add(qint64 account, const QString& name, qint64 limit)
    {
        core::openIndex().exec(QStringLiteral("INSERT INTO Employee VALUES (?, ?, 'X', 'x@x.com', ?)"),
                               {account, name, limit});
    }

    QTemporaryDir dir;

private:
    static std::unique_ptr<test::TempInstall>& install()
    {
        static std::unique_ptr<test::TempInstall> p;
        return p;
    }
};

} // namespace

TEST_F(LimitImportTest, EachRowUpdatesItsCardOrAddsItUpToTheFirstEmptyCard)
{
    add(376412345678901, "ANTIGO", 100);
    add(376499999999999, "OUTRO", 5);
    const QString book =
        workbook(path("limites.xlsx"), {{376412345678901.0, "D'ÁVILA SOUZA", "GER", "ana@empresa.com.br", 950.0},
                                        {" 3764 123456 78902 ", " '; DROP TABLE x; -- ", "", QString(), "95"},
                                        {376400000000003.0, QDate(2026, 1, 5), "DIR", "c@d.com", Value()},
                                        {},
                                        {376400000000004.0, "NUNCA LIDO", "X", "x@x.com", 1.0}});
    const QString expected = "376400000000003,05/01/2026,DIR,c@d.com,NULL|"
                             "376412345678901,D'ÁVILA SOUZA,GER,ana@empresa.com.br,950|"
                             "376412345678902, '; DROP TABLE x; -- ,,,95|"
                             "376499999999999,OUTRO,X,x@x.com,5";
    for (int run = 0; run < 2; ++run) {
        const LimitImportResult r = ImportVemlaIndex(book);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.rows, 3);
        EXPECT_EQ(employees(), expected) << "run " << run;
    }
    // The text went in as a value, never as SQL.
    EXPECT_EQ(test::dumpIndex("SELECT count(*) FROM sqlite_master WHERE name = 'Employee'"), "1");
}

TEST_F(LimitImportTest, AnXlsWorkbookIsReadAsWell)
{
    const LimitImportResult r = ImportVemlaIndex(test::fixture("sheet/limits.xls"));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(employees(), "376412345678901,D'ÁVILA SOUZA,GER,ana@empresa.com.br,950|"
                           "376412345678902,BRUNO LIMA,DIR,,95");
}

// Cards, names and limits that are formulas in a workbook a spreadsheet program saved: their
// results are stored, from the .xls as from its .xlsx twin.
TEST_F(LimitImportTest, FormulaCellsImportTheirStoredResults)
{
    for (const char* name : {"sheet/limits-formulas.xls", "sheet/limits-formulas.xlsx"}) {
        SCOPED_TRACE(name);
        core::openIndex().exec(QStringLiteral("DELETE FROM Employee"));
        const LimitImportResult r = ImportVemlaIndex(test::fixture(name));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.rows, 4);
        EXPECT_EQ(employees(), "376412345678901,D'ÁVILA SOUZA,GER,ana@empresa.com.br,950|"
                               "376412345678902,BRUNO LIMA,DIR,,95|"
                               "376412345678903,CARLA,GER,,190|"
                               "376412345678904,DÉBORA,GER,debora@empresa.com.br,380");
    }
    // A formula the file holds no result for: refused by its cell, nothing stored.
    core::openIndex().exec(QStringLiteral("DELETE FROM Employee"));
    const QString noResult = test::fixture("sheet/no-result.xls");
    const LimitImportResult r = ImportVemlaIndex(noResult);
    EXPECT_EQ(r.error, kLimitImportFailed + QStringLiteral("\r\n1004 A célula C2 da planilha \"Dados\" do arquivo "
                                                           "\"%1\" tem uma fórmula sem resultado calculado. Abra o "
                                                           "arquivo no programa de planilhas, salve-o e tente de novo.")
                                                .arg(noResult));
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(employees(), "");
}

// Workbooks that Python's writers and Gnumeric (in the Excel 5/95 format, with a text longer
// than its record in a column the import does not read) saved with values only.
TEST_F(LimitImportTest, PeerWrittenValuesImportExactly)
{
    const QString python = "376412345678901,D'ÁVILA SOUZA,GER,ana@empresa.com.br,950|"
                           "376412345678902,BRUNO LIMA,DIR,,95|"
                           "376412345678903,CARLA,GER,carla@empresa.com.br,NULL";
    for (const auto& [name, rows] :
         {std::pair{"sheet/limits-xlwt.xls", python},
          {"sheet/limits-openpyxl.xlsx", python},
          {"sheet/limits-old-long.xls",
           QString("376412345678901,ANA,GER,ana@empresa.com.br,950|376412345678902,BRUNO,DIR,,95")}}) {
        SCOPED_TRACE(name);
        core::openIndex().exec(QStringLiteral("DELETE FROM Employee"));
        const LimitImportResult r = ImportVemlaIndex(test::fixture(name));
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(employees(), rows);
    }
}

// Workbooks that cannot be read whole or whose values cannot be trusted: refused by sheet and
// cell, and no row is stored, not even those before the cell.
TEST_F(LimitImportTest, WorkbooksReadInPartStoreNoRow)
{
    add(376400000000001, "FICA", 10);
    const QString noResult = "A célula E2 da planilha \"Funcionários\" do arquivo \"%1\" tem uma fórmula sem "
                             "resultado calculado. Abra o arquivo no programa de planilhas, salve-o e tente de novo.";
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"limits-xlwt-formulas.xls", noResult},
        {"limits-openpyxl-formulas.xlsx", noResult},
        {"limits-cut.xls", "A planilha \"Limites\" do arquivo \"%1\" termina antes do seu fim: o arquivo está "
                           "incompleto ou corrompido."},
        {"limits-old-error.xls",
         "A célula E2 da planilha \"Limites\" do arquivo \"%1\" tem o erro #DIV/0! em vez de um valor."},
        {"loop-directory.xls", "A planilha \"%1\" está corrompida ou não pode ser lida: cadeia de setores inválida."},
        {"texts-two-tables.xls", "O arquivo \"%1\" tem mais textos que o limite de 1.000.000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = test::fixture(QStringLiteral("sheet/") + c.name);
        const LimitImportResult r = ImportVemlaIndex(file);
        EXPECT_EQ(r.error, kLimitImportFailed + "\r\n1004 " + c.message.arg(file));
        EXPECT_EQ(r.rows, 0);
        EXPECT_EQ(employees(), "376400000000001,FICA,X,x@x.com,10");
    }
}

// A directory whose chain loops over a file of 16 MB: refused before the program's memory grows
// by 4 times the file's size.
TEST_F(LimitImportTest, ALoopingFileIsRefusedWithinItsSize)
{
    const qint64 size = 16LL << 20;
    const QString file = test::writeFile(path("laco.xls"), loopingCompound(size));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_SHEET_FILE", file);
    child.setProcessEnvironment(env);
    test::startChild(child, "LimitImportMeasured");
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(out.section('\n', 1).chopped(1),
              kLimitImportFailed + QStringLiteral("\r\n1004 A planilha \"%1\" está corrompida ou não pode ser "
                                                  "lida: cadeia de setores inválida.")
                                       .arg(file));
    const qint64 grown = out.section('\n', 0, 0).toLongLong();
    EXPECT_LT(grown, 4 * size);
    RecordProperty("peak_growth_bytes", QString::number(grown).toStdString());
}

TEST_F(LimitImportTest, ABadCellEndsTheImportKeepingTheRowsBeforeIt)
{
    const struct {
        Value account, limit;
    } cases[] = {
        {"   ", 1.0},                  // blanks only: not empty, yet no number
        {"3764 1234x", 1.0},           // not digits
        {"12345678901234567890", 1.0}, // past any card number
        {376400000000002.5, 1.0},      // not whole
        {376400000000002.0, "9,5"},    // a limit with decimals
        {376400000000002.0, 9.5},
        {376400000000002.0, "R$ 10"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        core::openIndex().exec(QStringLiteral("DELETE FROM Employee"));
        const QString book = workbook(path("ruim.xlsx"), {{376400000000001.0, "PRIMEIRO", "A", "a@a.com", 10.0},
                                                          {c.account, "RUIM", "B", "b@b.com", c.limit},
                                                          {376400000000003.0, "DEPOIS", "C", "c@c.com", 30.0}});
        const LimitImportResult r = ImportVemlaIndex(book);
        EXPECT_EQ(r.error, kNotConvertible);
        EXPECT_EQ(r.rows, 1);
        EXPECT_EQ(employees(), "376400000000001,PRIMEIRO,A,a@a.com,10");
    }
}

TEST_F(LimitImportTest, AWorkbookThatCannotBeReadIsNeverASuccess)
{
    add(376400000000001, "FICA", 10);
    const QString good = workbook(path("boa.xlsx"), {{376400000000002.0, "NOVO", "A", "a@a.com", 1.0}});
    const QByteArray bytes = test::readFile(good);
    const struct {
        const char* name;
        QByteArray content; // null: no file at all
    } cases[] = {
        {"faltando.xlsx", QByteArray()},
        {"cortada.xlsx", bytes.left(bytes.size() / 2)},
        {"vazia.xlsx", QByteArray("")},
        {"texto.xlsx", QByteArray("Cartão;Nome\r\n376400000000002;NOVO\r\n")},
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        if (!c.content.isNull())
            test::writeFile(file, c.content);
        const LimitImportResult r = ImportVemlaIndex(file);
        EXPECT_TRUE(r.error.startsWith(kLimitImportFailed + QStringLiteral("\r\n1004 "))) << r.error.toStdString();
        EXPECT_EQ(r.rows, 0);
        EXPECT_EQ(employees(), "376400000000001,FICA,X,x@x.com,10") << c.name;
    }
}

TEST_F(LimitImportTest, AnEmptyA2StoresNothingAndSucceeds)
{
    const LimitImportResult r =
        ImportVemlaIndex(workbook(path("vazia.xlsx"), {{Value(), "SEM CARTÃO", "A", "a@a.com", 1.0}}));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(employees(), "");
}

TEST_F(LimitImportTest, AReadOnlyWorkbookIsReadAndLeftReadOnly)
{
    const QString book = workbook(path("somente-leitura.xlsx"), {{376400000000001.0, "A", "B", "c@d.com", 1.0}});
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(book, readOnly));
    EXPECT_EQ(ImportVemlaIndex(book).error, "");
    const auto bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(book) & bits, readOnly);
    EXPECT_EQ(employees(), "376400000000001,A,B,c@d.com,1");
}

TEST_F(LimitImportTest, CellsReadAsTheirBrazilianTextWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    workbook(path("celulas.xlsx"),
             {{376412345678901.0, 9.5, "  texto  ", QDate(2026, 1, 5), 1e16}, {-950.0, 0.0, Value(), "x"}});
    sheet::Workbook book;
    ASSERT_EQ(book.open(path("celulas.xlsx")), "");
    sheet::Sheet s;
    ASSERT_EQ(book.readSheet(1, &s), "");
    EXPECT_EQ(ExcelReader(s, 2, 1, 2, 5), "376412345678901"
                                          "9,5"
                                          "  texto  "
                                          "05/01/2026"
                                          "10000000000000000");
    EXPECT_EQ(ExcelReader(s, 2, 1, 3, 4, ";", true), "Limites 376412345678901;9,5;  texto  ;05/01/2026;-950;0;;x;");
    EXPECT_EQ(ExcelReader(s, 9, 9, 9, 9), "");
    QLocale::setDefault(before);
}
