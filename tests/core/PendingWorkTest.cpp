// Work after a commit: a step counts as done only when its result is there; one that cannot be
// done yet keeps the record and says so, one that never can ends it; a removal waits for the
// copies before it.
#include "core/PendingWork.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// A file is known by its size and the checksum of its bytes: a copy of it (another inode, another
// time) is still it; a file gone or with other bytes is lost for good and ends its record, told
// once; a target that cannot take the name now keeps the record.
TEST_F(PendingWorkTest, ARenameIsDoneOnlyWhenTheRecordedFileStandsAtTheTarget)
{
    enum Outcome { Done, Later, Lost };
    const QString out = file("saida");
    const auto replaceByCopy = [](const QString& path) {
        QFile::copy(path, path + ".copia");
        QFile::remove(path);
        QFile::rename(path + ".copia", path);
    };
    struct Case {
        const char* name;
        std::function<void(const QString& temp, const QString& target)> meanwhile;
        Outcome outcome;
    } cases[] = {
        {"nothing happened", [](const QString&, const QString&) {}, Done},
        {"renamed before the kill", [](const QString& t, const QString& to) { QFile::rename(t, to); }, Done},
        {"the temporary file replaced by a copy of itself", [&](const QString& t, const QString&) { replaceByCopy(t); },
         Done},
        {"renamed, then the target replaced by a copy",
         [&](const QString& t, const QString& to) {
             QFile::rename(t, to);
             replaceByCopy(to);
         },
         Done},
        {"the temporary file gone, the target another file",
         [](const QString& t, const QString& to) {
             QFile::remove(t);
             test::writeFile(to, "OUTRO");
         },
         Lost},
        {"other bytes of the same size at the temporary name",
         [](const QString& t, const QString&) { test::writeFile(t, "VELHO"); }, Lost},
        {"a folder at the target's name", [](const QString&, const QString& to) { QDir().mkdir(to); }, Later},
        {"the folder away", [&](const QString&, const QString&) { QDir().rename(out, out + ".fora"); }, Later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkdir(out);
        const QString temp = QDir(out).filePath(".saida.txt.exportando.ABCDEF"),
                      target = QDir(out).filePath("saida.txt");
        test::writeFile(temp, "NOVOS");
        core::PendingWork work("export");
        work.rename(temp, target);
        commit(work);
        c.meanwhile(temp, target);

        const core::RecoveryReport told = core::FinishPendingWork(index);
        EXPECT_EQ(records(), c.outcome == Later ? 1 : 0);
        if (c.outcome == Done) {
            EXPECT_TRUE(told.isEmpty()) << told.all().join('\n').toStdString();
            EXPECT_EQ(test::readFile(target), "NOVOS");
        } else if (c.outcome == Lost) {
            EXPECT_TRUE(told.notDone.isEmpty());
            ASSERT_EQ(told.lost.size(), 1);
            EXPECT_TRUE(told.lost[0].startsWith("Exportação: o arquivo " + target + " se perdeu ("))
                << told.lost[0].toStdString();
            EXPECT_TRUE(core::FinishPendingWork(index).isEmpty()); // told once
        } else {
            EXPECT_TRUE(told.lost.isEmpty());
            ASSERT_EQ(told.notDone.size(), 1);
            EXPECT_TRUE(told.notDone[0].startsWith("Não foi possível gravar " + target + ": "))
                << told.notDone[0].toStdString();
            EXPECT_FALSE(told.notDone[0].contains("directory")) << told.notDone[0].toStdString();
            // The names the record holds are spared by every sweep.
            EXPECT_TRUE(core::HeldNames(index).contains(".saida.txt.exportando.ABCDEF"));
            index.exec("DELETE FROM qor_pending");
        }
        QDir(out + ".fora").removeRecursively();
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
    work.addRow("history", {{"name", "Em01tq.txt"}});
    commit(work);

    const QStringList told = core::FinishPendingWork(index).notDone;
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(source)); // never removed before its copy is there
    EXPECT_EQ(index.scalar("SELECT count(*) FROM history").toInt(), 0);
    EXPECT_EQ(records(), 1);

    QDir().mkdir(file("arquivo"));
    EXPECT_TRUE(core::FinishPendingWork(index).isEmpty());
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
    EXPECT_TRUE(work.finish(index).isEmpty());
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
    const QStringList told = core::FinishPendingWork(index).notDone;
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
    EXPECT_TRUE(core::FinishPendingWork(index).isEmpty());
    EXPECT_EQ(test::readFile(in("C001.TXT")), "C");
    EXPECT_EQ(records(), 0);
}

// Records of earlier builds knew a file by its device and inode: converted once, a file is known by
// its size and time then, and its checksum from then on, so a remount (another device number) or
// a copy keeping its time does not hold the rename for good; rows written as SQL text become rows
// of a table.
TEST_F(PendingWorkTest, AnEarlierRecordIsConvertedOnceAndItsFileKnownWithoutItsDevice)
{
    index.exec("CREATE TABLE history (name TEXT, lines INTEGER)");
    index.exec(
        "CREATE TABLE qor_pending (id INTEGER PRIMARY KEY AUTOINCREMENT, routine TEXT NOT NULL, work TEXT NOT NULL)");
    enum Outcome { Renamed, Lost };
    struct Case {
        const char* name;
        std::function<void(const QString& temp)> meanwhile;
        Outcome outcome;
    } cases[] = {
        {"the same file on another device", [](const QString&) {}, Renamed},
        {"a copy keeping its time",
         [](const QString& t) {
             paths::copyKeepingTime(t, t + ".copia", true);
             QFile::remove(t);
             QFile::rename(t + ".copia", t);
         },
         Renamed},
        {"the temporary file gone", [](const QString& t) { QFile::remove(t); }, Lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString temp = test::writeFile(file(".saida.txt.exportando.ABCDEF"), "NOVOS"), target = file("saida.txt");
        QFile::remove(target);
        const paths::FileStamp s = paths::stampOf(temp);
        const QJsonArray stamp{QString::number(s.device + 7), QString::number(s.inode + 1), QString::number(s.size),
                               QString::number(s.modifiedNs)};
        const QJsonArray steps{QJsonObject{{"k", "rename"}, {"from", temp}, {"to", target}, {"stamp", stamp}},
                               QJsonObject{{"k", "row"},
                                           {"sql", "INSERT INTO main.history (name, lines) VALUES (?, ?)"},
                                           {"params", QJsonArray{"saida.txt", 3}}}};
        index.exec("INSERT INTO qor_pending (routine, work) VALUES ('export', ?)",
                   {QString::fromUtf8(QJsonDocument(QJsonObject{{"steps", steps}}).toJson())});
        c.meanwhile(temp);
        EXPECT_TRUE(core::FinishPendingWork(index).isEmpty()); // not read before its conversion
        EXPECT_EQ(records(), 1);

        core::ConvertEarlierPendingWork(index);
        const core::RecoveryReport told = core::FinishPendingWork(index);
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(index.scalar("SELECT name || '/' || lines FROM history").toString(), "saida.txt/3");
        if (c.outcome == Renamed) {
            EXPECT_TRUE(told.isEmpty()) << told.all().join('\n').toStdString();
            EXPECT_EQ(test::readFile(target), "NOVOS");
        } else {
            EXPECT_EQ(told.lost.size(), 1);
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        index.exec("DELETE FROM history");
    }
}

} // namespace
