#pragma once
// Small statement and index databases for the workbook tests, a folder of their own for the
// handed-over workbooks, and short ways to look at the cells read back.
#include "core/Databases.h"
#include "platform/ui/Ui.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/XlsxReadBack.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariantMap>

namespace qor::test {

inline const QString kLwDollars = QStringLiteral("Vemla003_20240310_20240315101010_U_LW.DAT");
inline const QString kLwReais = QStringLiteral("Vemla004_20240310_20240315101010_l_lw.DAT");

// Handed-over workbooks go to a temporary folder while it lives.
class SheetFolder {
public:
    SheetFolder() : old_(qgetenv("QOR_SHEET_DIR")), had_(qEnvironmentVariableIsSet("QOR_SHEET_DIR"))
    {
        qputenv("QOR_SHEET_DIR", path().toUtf8());
    }
    ~SheetFolder()
    {
        if (had_)
            qputenv("QOR_SHEET_DIR", old_);
        else
            qunsetenv("QOR_SHEET_DIR");
    }
    QString path() const { return dir_.filePath("planilhas"); }
    // Every file, hidden ones (temporary files) included.
    QStringList files() const
    {
        return QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_;
};

// A copy of the model database under `name` in the import folder, without rows.
inline QString emptyStatement(const ReportInstall& install, const QString& name)
{
    const QString p = install.path(name);
    QFile::remove(p);
    if (!QFile::copy(core::modelDbPath(), p))
        ADD_FAILURE() << "cannot copy the model";
    QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return p;
}

// One row of `values` (column -> value) into `table`.
inline void insertRow(db::Database& d, const QString& table, const QVariantMap& values)
{
    QStringList columns, marks;
    db::Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << db::quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    d.exec("INSERT INTO " + db::quoteIdentifier(table) + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") +
               ")",
           params);
}

// An account-summary row: account, currency and the four balances with their signs.
inline QVariantMap accountRow(const QVariant& account, const QString& currency, const QStringList& balances,
                              const QStringList& signs)
{
    QVariantMap m{{"BasicControlAccountNumber", account}, {"CurrencyIndicator", currency}};
    const char* b[4] = {"BasicControlAccountBalanceof30days", "BasicControlAccountBalanceof60days",
                        "BasicControlAccountBalanceof90days", "BasicControlAccountBalanceof120days"};
    for (int i = 0; i < 4; ++i) {
        m.insert(b[i], balances.value(i));
        m.insert(QStringLiteral("SignIndicator%1").arg(5 + i), signs.value(i));
    }
    return m;
}

// A card-member summary row with zero amounts, `changes` on top.
inline QVariantMap memberRow(const QVariantMap& changes)
{
    QVariantMap m{{"CardmemberEmbossedName", "NOME"},
                  {"CardMemberAccountNumber", "376600000000001"},
                  {"EmployeeID", ""},
                  {"BasicControlAccountNumber", ""},
                  {"CardmemberStatusCode", "A2"},
                  {"CurrencyIndicator", "986"},
                  {"CardmemberBalance", "000000000000000"},
                  {"PreviousCardmemberBalance", "000000000000000"},
                  {"CardmemberBalanceof30days", "000000000000000"},
                  {"CardmemberBalanceof60days", "000000000000000"},
                  {"CardmemberBalanceof90days", "000000000000000"},
                  {"CardmemberBalanceof120days", "000000000000000"},
                  {"CardmemberBalanceDolar", "000000000000000"},
                  {"PreviousCardmemberBalanceDolar", "000000000000000"},
                  {"CardmemberCredits", "000000000000000"},
                  {"SomaPagamentos", "000000000000000"},
                  {"DollarBalanceConversionRateCycleCut", ""}};
    for (int i = 3; i <= 12; ++i)
        m.insert(QStringLiteral("SignIndicator%1").arg(i), "+");
    for (auto it = changes.begin(); it != changes.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// The workbook written by a run, read back; fails the test when there is none.
inline XlsxReadBack readBack(const QString& path)
{
    XlsxReadBack x(path);
    EXPECT_TRUE(x.ok()) << x.error().toStdString();
    return x;
}

// "v" for a value, "" for a cell without one, "<none>" for no cell.
inline QString valueAt(const XlsxReadBack& x, const QString& ref)
{
    const XlsxCell* c = x.cell(ref);
    return c ? c->value : QStringLiteral("<none>");
}

// The values of one row, columns A.. `last`.
inline QStringList rowValues(const XlsxReadBack& x, int row, QChar last)
{
    QStringList out;
    for (QChar c = 'A'; c <= last; c = QChar(c.unicode() + 1))
        out << valueAt(x, QString(c) + QString::number(row));
    return out;
}

// An account-summary row of the index database: a company's control account imported on a day.
inline QVariantMap indexAccountRow(const QString& company, const QString& account, const QString& imported,
                                   const QString& b30)
{
    QVariantMap m = accountRow(account, "986", {b30, "0", "0", "0"}, {"+", "+", "+", "+"});
    m.insert("CompanyNumber", company);
    m.insert("DataImportacaoArquivo", imported);
    m.insert("FileTypeName", "LW4410 - Real");
    m.insert("BasicControlAccountName", "CONTA");
    return m;
}

// The path of the one workbook handed to the desktop since the last clear of what was shown.
inline QString handedOver()
{
    QStringList docs;
    for (const auto& s : ui::testing::shown())
        if (s.kind == "document")
            docs << s.text;
    EXPECT_EQ(docs.size(), 1) << ui::testing::shownTexts().join('|').toStdString();
    return docs.value(0);
}

inline bool pointerRestored()
{
    return QGuiApplication::overrideCursor() == nullptr;
}

inline bool handOverName(const QString& path, const QString& stem)
{
    static const QRegularExpression re(QStringLiteral("^(.+)-\\d{8}-\\d{6}(-\\d+)?\\.xlsx$"));
    const auto m = re.match(QFileInfo(path).fileName());
    return m.hasMatch() && m.captured(1) == stem;
}

} // namespace qor::test
