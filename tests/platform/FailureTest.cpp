/*
 * Checks how failures are numbered, worded and laid out for the user, from plain Failure objects
 * to errors that a real encrypted database throws. failureOf runs SQL that must fail and hands
 * back the db::Error, whose number, engine code and formatted text the tests then compare. Further
 * tests cover the wording of system errors, the quoting of identifiers, and typed binding and
 * reading through db::Statement.
 */
#include "platform/failure/Failure.h"
#include "platform/db/Database.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <optional>

using namespace qor;

namespace {

// dir must stay before path, which is built from it. Connections from open() should be declared
// after the TempDb, so that they close before the directory is removed.
struct TempDb {
    QTemporaryDir dir;
    QString path = dir.filePath("t.DAT");
    db::Key key = db::Key::fromPassword("chave-de-teste");
    db::Database open() { return db::Database::open(path, key, db::Mode::Create); }
};

// The failure a statement throws.
db::Error failureOf(db::Database& d, const QString& sql)
{
    try {
        d.execScript(sql);
    } catch (const db::Error& e) {
        return e;
    }
    // Reached only when the SQL succeeded. The test is marked as failed and goes on with an empty
    // error, since a non-void function cannot use a fatal assertion.
    ADD_FAILURE() << "no failure: " << sql.toStdString();
    return db::Error(QString(), 0);
}

} // namespace

TEST(Failure, EveryLayoutOfANumberedFailure)
{
    const Failure f(Failure::kTypeMismatch, QStringLiteral("Data inválida"));
    const std::pair<FailureLayout, QString> cases[] = {
        {FailureLayout::TextNumber, "Data inválida(13)"},
        {FailureLayout::NumberText, "13 Data inválida"},
        {FailureLayout::NumberColonText, "13 : Data inválida"},
        {FailureLayout::NumberDashText, "13 - Data inválida"},
        {FailureLayout::NumberHyphenText, "13-Data inválida"},
        {FailureLayout::NumberJoined, "13Data inválida"},
        {FailureLayout::NumberLineText, "13\r\nData inválida"},
        {FailureLayout::LogText, "(13) - Data inválida"},
        {FailureLayout::RunTime, "Erro em tempo de execução '13':\r\n\r\nData inválida"},
    };
    // Each layout is tried twice. Through the std::exception reference, the number 13 must still
    // be found from the object's real type.
    for (const auto& [layout, text] : cases) {
        EXPECT_EQ(FormatFailure(f, layout), text);
        EXPECT_EQ(FormatFailure(static_cast<const std::exception&>(f), layout), text);
    }
    // Any other exception: number 0 and its own text.
    const std::runtime_error other("sem número");
    EXPECT_EQ(FormatFailure(other, FailureLayout::TextNumber), "sem número(0)");
    EXPECT_EQ(FailureNumber(other), 0);
    // A ConversionError carries the type mismatch number without being given one.
    EXPECT_EQ(FailureNumber(ConversionError("x")), 13);
    EXPECT_EQ(FailureDescription(f), "Data inválida");
}

TEST(Failure, EngineFailuresShowTheirPortugueseDescriptionAndNeverABareCode)
{
    TempDb t;
    db::Database d = t.open();
    // The trigger makes inserting 'c' fail as a constraint without being a duplicate. This gives
    // two failures with the same engine code 19, one mapped to a system number and one not.
    d.execScript(
        "CREATE TABLE x (a INTEGER PRIMARY KEY, b TEXT UNIQUE);"
        "CREATE TRIGGER no_c BEFORE INSERT ON x WHEN new.b = 'c' BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;"
        "INSERT INTO x VALUES (1, 'a');");

    // Mapped: the system's number and its description; the engine's message as detail.
    const db::Error duplicate = failureOf(d, "INSERT INTO x VALUES (2, 'a')");
    // Row 2 repeats the UNIQUE text 'a'. Once a system number is found, engineCode() is 0 and only
    // code() still gives the engine's 19.
    EXPECT_EQ(duplicate.number(), Failure::kDuplicateKey);
    EXPECT_EQ(duplicate.engineCode(), 0);
    EXPECT_EQ(duplicate.code(), 19); // the engine's own code stays for callers that test it
    EXPECT_TRUE(FormatFailure(duplicate, FailureLayout::TextNumber)
                    .startsWith(Failure::numberDescription(Failure::kDuplicateKey)));
    EXPECT_TRUE(FormatFailure(duplicate, FailureLayout::TextNumber).endsWith("(3022)"));
    // Here the primary key 1 is repeated and not the text; both kinds of duplicate share one
    // number.
    EXPECT_EQ(failureOf(d, "INSERT INTO x VALUES (1, 'z')").number(), Failure::kDuplicateKey);

    // Unmapped: the description, the engine's own message, "(SQLite n)" whatever the layout.
    const db::Error raised = failureOf(d, "INSERT INTO x VALUES (3, 'c')");
    // The reverse of the mapped case: number() is 0 and engineCode() holds 19, which makes the
    // text end in "(SQLite 19)".
    EXPECT_EQ(raised.number(), 0);
    EXPECT_EQ(raised.engineCode(), 19);
    const QString expected = "Violação de restrição (valor duplicado ou obrigatório). Detalhe: disco cheio (SQLite 19)";
    for (FailureLayout layout : {FailureLayout::TextNumber, FailureLayout::NumberText, FailureLayout::NumberColonText,
                                 FailureLayout::NumberDashText, FailureLayout::NumberJoined,
                                 FailureLayout::NumberLineText, FailureLayout::LogText})
        EXPECT_EQ(FormatFailure(raised, layout), expected);
    // Without a system number the run-time heading drops its quoted number and keeps the line
    // breaks.
    EXPECT_EQ(FormatFailure(raised, FailureLayout::RunTime), "Erro em tempo de execução:\r\n\r\n" + expected);

    // The engine's bare English text for a code is not repeated.
    const db::Error missing = failureOf(d, "SELECT * FROM nenhuma");
    EXPECT_EQ(FormatFailure(missing, FailureLayout::TextNumber),
              "Erro de SQL ou banco de dados ausente. Detalhe: no such table: nenhuma (SQLite 1)");
    {
        db::Database other = db::Database::open(t.path, t.key);
        // With no waiting time, the lock conflict below fails at once.
        other.exec("PRAGMA busy_timeout = 0");
        d.begin();
        // The insert inside the open transaction takes the write lock that BEGIN IMMEDIATE on the
        // other connection also needs.
        d.exec("INSERT INTO x VALUES (4, 'd')");
        const db::Error busy = failureOf(other, "BEGIN IMMEDIATE");
        // No "Detalhe" part here, because the engine's message would only repeat what the code
        // already says.
        EXPECT_EQ(FormatFailure(busy, FailureLayout::NumberColonText),
                  "O banco de dados está em uso por outro processo. (SQLite 5)");
        EXPECT_TRUE(busy.busy());
        EXPECT_FALSE(missing.busy());
        d.rollback();
    }
}

TEST(Failure, OpeningFailuresCarryTheSystemNumbers)
{
    TempDb t;
    // The temporary connection closes at the end of this statement, leaving a valid file for the
    // wrong key to be tried on.
    t.open().execScript("CREATE TABLE x (a);");
    try {
        db::Database::open(t.dir.filePath("nenhum.DAT"), t.key);
        ADD_FAILURE() << "opened a missing file";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.number(), Failure::kFileNotFound);
    }
    try {
        db::Database::open(t.path, db::Key::fromPassword("outra"));
        ADD_FAILURE() << "opened with a wrong key";
    } catch (const db::Error& e) {
        // A wrong key is reported as a bad password and not as a damaged file.
        EXPECT_EQ(e.number(), Failure::kBadPassword);
    }
}

TEST(Failure, SystemReasonsInPortuguese)
{
    // EPROTO shows the fallback for a code without its own wording: the text then carries the
    // number, 71 on Linux.
    const struct {
        int err;
        const char* text;
    } cases[] = {{EPERM, "Operação não permitida"},
                 {EACCES, "Permissão negada"},
                 {ENOENT, "Arquivo ou pasta não encontrado"},
                 {ENOSPC, "Disco cheio"},
                 {EROFS, "Sistema de arquivos somente para leitura"},
                 {ETXTBSY, "Arquivo em uso"},
                 {ENAMETOOLONG, "Nome de arquivo muito longo"},
                 {EPROTO, "Erro do sistema 71"}};
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText(c.err), QString::fromUtf8(c.text)) << c.err;

    // What a failed file call left, as the messages that end with it show it.
    QTemporaryDir dir;
    // Three ways for an open to fail: a missing parent folder, a name of 300 characters where
    // common file systems allow 255, and a folder opened for writing.
    const struct {
        QString path;
        const char* text;
    } files[] = {{dir.filePath("nao-existe/x.txt"), "Arquivo ou pasta não encontrado"},
                 {dir.filePath(QString(300, 'a')), "Nome de arquivo muito longo"},
                 {dir.path(), "É uma pasta"}};
    for (const auto& f : files) {
        QFile file(f.path);
        // Fatal on success, because the file would then hold no error to describe.
        ASSERT_FALSE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(FileErrorText(file), QString::fromUtf8(f.text));
    }
}

TEST(Failure, IdentifiersAreQuoted)
{
    EXPECT_EQ(db::quoteIdentifier("TRA_Transacao"), "\"TRA_Transacao\"");
    // A quote inside the name is doubled, so it cannot end the identifier early.
    EXPECT_EQ(db::quoteIdentifier("a\"b"), "\"a\"\"b\"");
    TempDb t;
    db::Database d = t.open();
    const QString odd = "tabela \"estranha\"; DROP TABLE y";
    d.execScript("CREATE TABLE y (a);");
    d.exec("CREATE TABLE " + db::quoteIdentifier(odd) + " (a)");
    // hasTable takes the plain name, without quotes. Table y still being there shows that the DROP
    // inside the name never ran.
    EXPECT_TRUE(d.hasTable(odd));
    EXPECT_TRUE(d.hasTable("y"));
}

TEST(Failure, TypedBindsAndReads)
{
    TempDb t;
    db::Database d = t.open();
    d.execScript("CREATE TABLE x (n INTEGER, t TEXT, u TEXT, z TEXT);");
    db::Statement insert = d.prepare("INSERT INTO x VALUES (?, ?, ?, ?)");
    const std::string utf8 = "ação";
    insert.bindInt64(1, 4'000'000'000'123LL);
    insert.bindText(2, QStringLiteral("d'água"));
    insert.bindUtf8(3, utf8);
    insert.bindNull(4);
    insert.step();
    // step() leaves the statement in use, so it is reset before run() binds new values.
    insert.reset();
    // The same by type in one call; a null QString is text, as a QVariant of one binds it.
    insert.run(nullptr, QString(), std::optional<QString>(), std::optional<QString>(QStringLiteral("z")));
    // run() follows run() with no reset between them, so each call leaves the statement ready for
    // the next.
    insert.run(7, std::string_view(utf8), std::optional<std::string_view>(), nullptr);

    // A NULL reads back as 0 or as empty text, so the IS NULL columns are what tells it from a
    // real value.
    db::Statement read = d.prepare("SELECT n, t, u, z, n IS NULL, t IS NULL, u IS NULL, z IS NULL FROM x"
                                   " ORDER BY rowid");
    // In the second row the null QString gives empty text with flag 0, while the empty optional
    // gives a real NULL with flag 1.
    const QStringList expected = {"4000000000123|d'água|ação||0|0|0|1", "0|||z|1|0|1|0", "7|ação|||0|0|1|1"};
    QStringList got;
    while (read.step()) {
        QStringList row = {QString::number(read.columnInt64(0))};
        for (int i = 1; i < 4; ++i)
            row << read.columnText(i);
        for (int i = 4; i < 8; ++i)
            row << QString::number(read.columnInt64(i));
        got << row.join('|');
    }
    EXPECT_EQ(got, expected);
}
