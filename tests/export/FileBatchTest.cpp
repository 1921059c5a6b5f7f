// The files of one run of the assistant are held to the folder its batch marked: a file elsewhere
// would be left out of the mark, and a run cut short would leave it behind.
#include "export/TextExportFile.h"
#include "tests/export/AssistantFixture.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::exporting;

namespace {

class FileBatchTest : public test::AssistantTest {};

TEST_F(FileBatchTest, TheMarkedFolderAloneTakesTheRunsFiles)
{
    const QString other = fx->inst.app() + "/Outra";
    QDir().mkpath(other);
    FileBatch batch;
    ASSERT_EQ(batch.begin(fx->outDir), QString());

    // The marked folder however it is spelled; any other is refused by name.
    const struct {
        QString folder;
        bool same;
    } spellings[] = {
        {fx->outDir, true}, {fx->outDir + "/", true},    {fx->outDir + "/./", true}, {fx->outDir + "/../Saida", true},
        {other, false},     {fx->outDir + "/sub", false}};
    for (const auto& c : spellings) {
        const QString error = batch.begin(c.folder);
        EXPECT_EQ(error.isEmpty(), c.same) << c.folder.toStdString();
        if (!c.same) {
            EXPECT_TRUE(error.contains(c.folder)) << error.toStdString();
        }
    }

    // A file of another folder is neither opened through the batch nor joins it.
    TextExportFile elsewhere;
    QString error;
    EXPECT_FALSE(batch.open(elsewhere, other + "/a.txt", &error));
    EXPECT_TRUE(error.contains(other)) << error.toStdString();
    ASSERT_TRUE(elsewhere.open(other + "/b.txt") && elsewhere.line("b"));
    EXPECT_FALSE(batch.add(elsewhere));
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The run's own file is named as ever.
    TextExportFile own;
    ASSERT_TRUE(batch.open(own, fx->out("c.txt"), &error)) << error.toStdString();
    ASSERT_TRUE(own.line("c"));
    ASSERT_TRUE(batch.add(own));
    EXPECT_EQ(batch.finish(), QString());
    EXPECT_EQ(outFiles(), QStringList{"c.txt"});
    EXPECT_EQ(out("c.txt"), QByteArray("c\r\n"));
}

} // namespace
