/*
 * Checks how file names are found without regard to case, how files are listed and copied, and how
 * values are read from an ini file and a secrets file. Each test works in its own temporary
 * folder, which it fills first and which is removed at the end. Paths are compared with the
 * spelling on disk, so the tests expect a case-sensitive file system.
 */
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qor;

TEST(Paths, TailsResolveWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("BD");
    test::writeFile(dir.filePath("BD/VemlaIndex.DAT"), "x");
    // Backslashes count as separators and a leading one does not make the tail absolute: it stays
    // below the given folder.
    EXPECT_EQ(paths::resolve(dir.path(), "\\bd\\VemlaIndex.dat"), dir.filePath("BD/VemlaIndex.DAT"));
    EXPECT_EQ(paths::resolve(dir.path(), "/Bd/novo.txt"), dir.filePath("BD/novo.txt")); // new names as spelled
    EXPECT_EQ(paths::resolveExisting(dir.filePath("bd/vemlaindex.dat")), dir.filePath("BD/VemlaIndex.DAT"));
}

TEST(Paths, ListingIsSortedAndMatchesCaseBlind)
{
    QTemporaryDir dir;
    for (const char* n : {"b.txt", "A.TXT", "c.dat", "a2.txt"})
        test::writeFile(dir.filePath(n), "x");
    // The pattern "*.txt" must also catch "A.TXT", and "A.TXT" precedes "a2.txt" because "." sorts
    // before "2".
    EXPECT_EQ(paths::listFiles(dir.path(), {"*.txt"}), (QStringList{"A.TXT", "a2.txt", "b.txt"}));
    EXPECT_EQ(paths::listFiles(dir.path()).size(), 4);
    // Case-blind order, hidden files left out, and no folder name lists nothing.
    test::writeFile(dir.filePath("B_LW_1.TXT"), "x");
    test::writeFile(dir.filePath("a_lw_2.txt"), "x");
    test::writeFile(dir.filePath(".oculto.txt"), "x");
    // A plain byte order would put "B_LW_1.TXT" first, as capitals come before small letters.
    EXPECT_EQ(paths::listFiles(dir.path(), {"*lw*.txt"}), (QStringList{"a_lw_2.txt", "B_LW_1.TXT"}));
    // Qt takes an empty folder name as the current folder, so without a check of its own this
    // would list unrelated files.
    EXPECT_TRUE(paths::listFiles(QString(), {"*"}).isEmpty());
}

TEST(Paths, CopyKeepsModificationTime)
{
    QTemporaryDir dir;
    QString src = test::writeFile(dir.filePath("src.rpt"), "modelo");
    QFile f(src);
    f.open(QIODevice::ReadWrite);
    // A time well in the past, so that a copy stamped with the current time cannot pass by chance.
    f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime);
    f.close();
    ASSERT_TRUE(paths::copyKeepingTime(src, dir.filePath("dst.rpt"), false));
    EXPECT_EQ(QFileInfo(dir.filePath("dst.rpt")).lastModified(), QFileInfo(src).lastModified());
    EXPECT_FALSE(paths::copyKeepingTime(src, dir.filePath("dst.rpt"), false)); // no silent overwrite

    // A failed copy says why, not "Unknown error".
    QString error;
    // The target lies "inside" a regular file, so it can never be created.
    EXPECT_FALSE(paths::copyKeepingTime(src, dir.filePath("src.rpt/dentro.rpt"), false, &error));
    EXPECT_TRUE(error.startsWith("Não foi possível copiar")) << error.toStdString();
    EXPECT_FALSE(error.contains("Unknown error")) << error.toStdString();
}

TEST(Settings, SetupFileValues)
{
    QTemporaryDir dir;
    // The same key comes first under another section, and LF and CRLF line ends are mixed: the
    // value must come from the right section and carry no "\r".
    QString ini = test::writeFile(dir.filePath("DBConnect.ini"), "[OUTRA]\nPathCorrente=/errado\n"
                                                                 "[CORRENTE]\r\nPathCorrente=/opt/Qor Corp\r\n"
                                                                 "Vazio=\nLonga=" +
                                                                     QByteArray(300, 'x') + "\n");
    // A missing key, a missing section and an empty value all read as "", so a caller cannot tell
    // them apart. Long values are cut: 300 characters come back as 254.
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"CORRENTE", "PathCorrente", "/opt/Qor Corp"},
        {"CORRENTE", "Vazio", ""},
        {"CORRENTE", "Falta", ""},
        {"NENHUMA", "PathCorrente", ""},
        {"CORRENTE", "Longa", QString(254, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::ReadIniValue(ini, c.section, c.key), c.expected) << c.key;
    EXPECT_EQ(settings::ReadIniValue(dir.filePath("nao-existe.ini"), "CORRENTE", "PathCorrente"), "");
}

TEST(Settings, SecretsFileIsPrivateAndKept)
{
    QTemporaryDir dir;
    settings::Secrets s;
    // True means a value was made now; after the reload below it returns false and leaves the
    // stored value alone.
    EXPECT_TRUE(s.ensureRandom("k"));
    EXPECT_EQ(s.value("k").size(), 64);
    ASSERT_TRUE(s.save(dir.path()));
    // Qt writes permissions as hex digits, not octal: 0x0070 covers the group and 0x0007 everyone
    // else.
    EXPECT_EQ(QFileInfo(settings::Secrets::pathFor(dir.path())).permissions() & 0x0077, 0);
    settings::Secrets again = settings::Secrets::load(dir.path());
    EXPECT_FALSE(again.ensureRandom("k"));
    EXPECT_EQ(again.value("k"), s.value("k"));
}
