// The export file under its temporary name, renamed over the target; what killed runs left.
#include "export/ExportOutput.h"
#include "export/ExportFailure.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::exporting;

namespace {

// hold() goes first: after it the output leaves its temporary file alone, as the discard() of a
// held output further down shows. A failed ASSERT_EQ returns from this helper, not from the test
// that called it.
void publish(ExportOutput& out)
{
    out.hold();
    ASSERT_EQ(paths::renameDurably(out.tempPath(), out.target()), "");
}

// Hidden files count too, since leftovers can have names that start with a dot; sorting by name
// gives the lists a fixed order to compare.
QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(ExportOutput, TextLinesInWindows1252)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("saida.txt");
    auto out = OpenTextOutput(target);
    out->header("   ", {}); // a blank header gives no line
    // Ç, Ã and € are the single bytes C7, C3 and 80 in Windows-1252; Ł has no code there and comes
    // out as a question mark.
    out->record(QString::fromUtf8("AÇÃO €"), {});
    out->record(QString::fromUtf8("Ł"), {});
    out->trailer("FIM", {});
    out->finish();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(paths::TempFile::leftovers(dir.path(), kExportTag), QStringList{out->tempPath()});
    publish(*out);
    EXPECT_EQ(test::readFile(target), QByteArray("A\xC7\xC3O \x80\r\n?\r\nFIM\r\n"));
    EXPECT_EQ(entries(dir), QStringList{"saida.txt"});
}

// With no record between them, header and trailer stand on adjacent lines: the absent records
// leave no blank line.
TEST(ExportOutput, TrailerAfterAHeaderAlone)
{
    QTemporaryDir dir;
    auto out = OpenTextOutput(dir.filePath("saida.txt"));
    out->header("CAB", {});
    out->trailer("FIM", {});
    out->finish();
    publish(*out);
    EXPECT_EQ(test::readFile(dir.filePath("saida.txt")), "CAB\r\nFIM\r\n");
}

TEST(ExportOutput, AHeldFileOutlivesItsRunAndLeftoversGo)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("saida.txt");
    // The old content stays under the target name to the end of this test, because nothing here
    // renames the new file over it.
    test::writeFile(target, "ANTIGO");
    QString held;
    {
        auto out = OpenTextOutput(target);
        out->record("NOVO", {});
        out->finish();
        out->hold(); // its marks are committed: the recovery will name it
        held = out->tempPath();
        out->discard();
    }
    EXPECT_EQ(test::readFile(target), "ANTIGO");
    EXPECT_EQ(test::readFile(held), "NOVO");

    // Another file's leftover stays when one target's are removed; every one goes otherwise, the
    // names of earlier versions too.
    auto other = OpenTextOutput(dir.filePath("outra.txt"));
    const QString otherTemp = other->tempPath();
    other->hold();
    // The object ends while held, so its temporary file stays in the folder for the removals
    // below.
    other.reset();
    test::writeFile(dir.filePath(".saida.txt.anterior"), "x");
    test::writeFile(dir.filePath(".saida.txt.exportando"), "x");
    EXPECT_EQ(RemoveExportLeftovers(dir.path(), {}, "saida.txt"), QStringList());
    EXPECT_EQ(entries(dir), (QStringList{QFileInfo(otherTemp).fileName(), "saida.txt"}));
    // A name a kept record holds stays.
    RemoveExportLeftovers(dir.path(), {QFileInfo(otherTemp).fileName()});
    EXPECT_EQ(entries(dir), (QStringList{QFileInfo(otherTemp).fileName(), "saida.txt"}));
    RemoveExportLeftovers(dir.path(), {});
    EXPECT_EQ(entries(dir), QStringList{"saida.txt"});
}

TEST(ExportOutput, DiscardLeavesNothingBehind)
{
    QTemporaryDir dir;
    test::writeFile(dir.filePath("saida.txt"), "ANTIGO");
    auto out = OpenTextOutput(dir.filePath("saida.txt"));
    out->record("NOVO", {});
    out->discard();
    EXPECT_EQ(entries(dir), QStringList{"saida.txt"});
    EXPECT_EQ(test::readFile(dir.filePath("saida.txt")), "ANTIGO");
}

TEST(ExportOutput, AFolderThatIsAFile)
{
    QTemporaryDir dir;
    const QString file = test::writeFile(dir.filePath("arquivo"), "x");
    // Both kinds of output fail while being opened, before a record is written; FAIL() catches an
    // opening that goes through.
    try {
        OpenTextOutput(file + "/saida.txt");
        FAIL() << "opened";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), Failure::kPathNotFound);
    }
    try {
        OpenWorkbookOutput(file + "/saida.xlsx");
        FAIL() << "opened";
    } catch (const Failure& f) {
        EXPECT_EQ(f.number(), Failure::kPathNotFound);
    }
}

} // namespace
