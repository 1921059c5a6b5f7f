// Work after a commit: a step counts as done only when its result is there; one that cannot be
// done keeps the record and says so; a removal waits for the copies before it.
#include "core/PendingWork.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qor;

namespace {

class PendingWorkTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    db::Database index = db::Database::open(dir.filePath("index.db"), db::Key(), db::Mode::Create);

    QString file(const QString& name) const { return dir.filePath(name); }
    int records() const { return index.scalar("SELECT count(*) FROM qor_pending").toInt(); }

    // Records `work` in a transaction of its own, as a routine does with its data.
    void commit(core::PendingWork& work)
    {
        db::Transaction tx(index);
        work.record(index);
        tx.commit();
    }
};

TEST_F(PendingWorkTest, ARenameIsDoneOnlyWhenTheRecordedFileStandsAtTheTarget)
{
    struct Case {
        const char* name;
        std::function<void(const QString& temp, const QString& target)> meanwhile;
        bool done;
    } cases[] = {
        {"nothing happened", [](const QString&, const QString&) {}, true},
        {"renamed before the kill", [](const QString& t, const QString& to) { QFile::rename(t, to); }, true},
        {"the temporary file gone, the target another file",
         [](const QString& t, const QString& to) {
             QFile::remove(t);
             test::writeFile(to, "OUTRO");
         },
         false},
        {"another file at the temporary name",
         [](const QString& t, const QString&) {
             QFile::remove(t);
             test::writeFile(t, "NOVO");
         },
         false},
        {"a folder at the target's name", [](const QString&, const QString& to) { QDir().mkdir(to); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString temp = file(".saida.txt.exportando.ABCDEF"), target = file("saida.txt");
        QDir(target).removeRecursively();
        QFile::remove(target);
        test::writeFile(temp, "NOVO");
        core::PendingWork work("export");
        work.rename(temp, target);
        commit(work);
        c.meanwhile(temp, target);

        const QStringList told = core::FinishPendingWork(index);
        EXPECT_EQ(told.isEmpty(), c.done) << told.join('\n').toStdString();
        EXPECT_EQ(records(), c.done ? 0 : 1);
        if (c.done) {
            EXPECT_EQ(test::readFile(target), "NOVO");
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].startsWith("Não foi possível gravar " + target + ": ")) << told[0].toStdString();
            // The names the record holds are spared by every sweep.
            EXPECT_TRUE(core::HeldNames(index).contains(".saida.txt.exportando.ABCDEF"));
            index.exec("DELETE FROM qor_pending");
        }
        QFile::remove(temp);
    }
}

TEST_F(PendingWorkTest, ARemovalWaitsForTheCopiesAndTheRowsForEveryFile)
{
    index.exec("CREATE TABLE history (name TEXT)");
    const QString source = test::writeFile(file("recebido.txt"), "DADOS");
    const QString archive = file("arquivo/Em01tq.txt"); // its folder is not there yet
    core::PendingWork work("import");
    work.copy(source, archive, "arquivando");
    work.remove(source);
    work.addRow("INSERT INTO history (name) VALUES (?)", {"Em01tq.txt"});
    commit(work);

    const QStringList told = core::FinishPendingWork(index);
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(source)); // never removed before its copy is there
    EXPECT_EQ(index.scalar("SELECT count(*) FROM history").toInt(), 0);
    EXPECT_EQ(records(), 1);

    QDir().mkdir(file("arquivo"));
    EXPECT_EQ(core::FinishPendingWork(index), QStringList());
    EXPECT_EQ(test::readFile(archive), "DADOS");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(index.scalar("SELECT name FROM history").toString(), "Em01tq.txt");
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(QDir(file("arquivo")).entryList(QDir::Files | QDir::Hidden), QStringList{"Em01tq.txt"});
}

TEST_F(PendingWorkTest, ManyFilesTakeTheirNamesInOneRecord)
{
    constexpr int kFiles = 500;
    core::PendingWork work("cartoes");
    for (int i = 0; i < kFiles; ++i)
        work.rename(test::writeFile(file(QStringLiteral(".c%1.txt.gravando.ABCDEF").arg(i)), QByteArray::number(i)),
                    file(QStringLiteral("c%1.txt").arg(i)));
    commit(work);
    EXPECT_EQ(records(), 1);
    const int syncs = paths::testing::syncs();
    EXPECT_EQ(work.finish(index), QStringList());
    EXPECT_EQ(paths::testing::syncs() - syncs, 1); // the folder once, whatever the number of files
    EXPECT_EQ(test::readFile(file("c499.txt")), "499");
    EXPECT_EQ(records(), 0);
}

// A run that writes its temporary files before its record marks their folder: a mark left by a
// run cut short removes its tag's temporary files there, sparing those a kept record holds and
// anything else; the record of a run that got that far takes the mark's place.
TEST_F(PendingWorkTest, AMarkLeftByARunCutShortRemovesItsTemporaryFiles)
{
    const QString out = file("saida");
    QDir().mkdir(out);
    const auto in = [&](const QString& name) { return QDir(out).filePath(name); };
    const QString left = test::writeFile(in(".A001.TXT.gravando.ABCDEF"), "METADE");
    const QString otherTag = test::writeFile(in(".A001.TXT.exportando.ABCDEF"), "X");
    const QString visible = test::writeFile(in("A000.TXT"), "ANTIGO");
    // Held by the record of an earlier run, whose rename waits for a folder at its target's name.
    const QString held = test::writeFile(in(".B001.TXT.gravando.ABCDEF"), "INTEIRO");
    QDir().mkdir(in("B001.TXT"));
    core::PendingWork earlier("assistente");
    earlier.rename(held, in("B001.TXT"));
    commit(earlier);

    core::PendingWork cut("assistente");
    cut.markTemporaries(index, out, "gravando");
    EXPECT_EQ(records(), 2);
    const QStringList told = core::FinishPendingWork(index);
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString(); // the earlier run's rename
    EXPECT_FALSE(QFileInfo::exists(left));
    for (const QString& f : {otherTag, visible, held})
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_EQ(records(), 1);

    // A run that recorded its renames: the mark is gone with that commit, the record finished.
    QDir().rmdir(in("B001.TXT"));
    index.exec("DELETE FROM qor_pending");
    core::PendingWork run("assistente");
    run.markTemporaries(index, out, "gravando");
    const QString temp = test::writeFile(in(".C001.TXT.gravando.ABCDEF"), "C");
    run.rename(temp, in("C001.TXT"));
    commit(run);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(core::FinishPendingWork(index), QStringList());
    EXPECT_EQ(test::readFile(in("C001.TXT")), "C");
    EXPECT_EQ(records(), 0);
}

} // namespace
