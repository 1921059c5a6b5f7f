// A deletion or purge cut short (killed before or after its commit) is finished or undone by the
// next start; a failure whose files cannot all go back says which.
#include "history/FileRemoval.h"
#include "history/HistoryDelete.h"
#include "history/Purge.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/support/Child.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace qor;
using namespace qor::history;
using H = qor::test::HistoryInstall;

namespace {

// The child: runs the deletion or purge of QOR_RM_RUN ("delete:<name>" or "purge:<first day>:<last
// day>") and, at the stage QOR_RM_STAGE, kills itself (QOR_RM_ACT "kill") or fills the disk
// after taking the name QOR_RM_TAKE ("full"). Prints the outcome.
static int removalCutShort()
{
    platform::setInstallation(qEnvironmentVariable("QOR_RM_APP"));
    settings::resetInstallationSecrets();
    const QString importDir = qEnvironmentVariable("QOR_RM_IMPORT");
    test::setImportDirectory(importDir);
    const QString stage = qEnvironmentVariable("QOR_RM_STAGE"), act = qEnvironmentVariable("QOR_RM_ACT");
    const QString take = qEnvironmentVariable("QOR_RM_TAKE");
    history::testing::setRemovalStageHook([=](RemovalStage s) {
        if (stage != (s == RemovalStage::SetAside ? "SetAside" : "Committed"))
            return;
        if (act == "kill")
            ::raise(SIGKILL);
        if (!take.isEmpty())
            test::writeFile(take, "outro arquivo com este nome");
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{1, 1};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    const QStringList run = qEnvironmentVariable("QOR_RM_RUN").split(':');
    QString error;
    if (run[0] == "delete")
        error = DeleteStatement(importDir, run[1]).error;
    else
        error =
            PurgeImportedData(importDir, QDate::fromString(run[1], Qt::ISODate), QDate::fromString(run[2], Qt::ISODate))
                .error;
    std::printf("ERROR %s\n", QString(error).replace('\n', '|').toUtf8().constData());
    return 0;
}
QOR_TEST_CHILD(RemovalCutShort, removalCutShort);

QString cutShort(const H& h, const QString& run, const char* stage, const char* act, const QString& take = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_RM_APP", h.inst.app());
    env.insert("QOR_RM_IMPORT", h.importDir);
    env.insert("QOR_RM_RUN", run);
    env.insert("QOR_RM_STAGE", stage);
    env.insert("QOR_RM_ACT", act);
    env.insert("QOR_RM_TAKE", take);
    child.setProcessEnvironment(env);
    test::startChild(child, "RemovalCutShort");
    if (!child.waitForFinished(120000))
        ADD_FAILURE() << "the child did not end";
    if ((child.exitStatus() == QProcess::CrashExit) != (QString(act) == "kill"))
        ADD_FAILURE() << "the child ended with " << child.exitCode();
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

// What the next start does for the removals: their records finished, the files set aside by
// changes that never committed put back.
QStringList recoverRemovals(const H& h)
{
    test::setImportDirectory(h.importDir);
    return core::RecoverInterruptedWork(kRemovalRoutine, {&SetAsideLeftovers}).all();
}

QStringList folder(const H& h)
{
    return QDir(h.importDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(RemovalRecovery, DeletionCutShortIsUndoneBeforeItsCommitAndFinishedAfterIt)
{
    struct Case {
        const char* stage;
        bool committed;
    } cases[] = {{"SetAside", false}, {"Committed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        H h;
        const QString name = h.statement(test::tqName(1, test::at(2006, 3, 20, 9, 30), QDate(2006, 4, 10)));
        for (const char* p : {"Cu", "Em", "Ga", "Me"})
            H::history(h.text(QString(p) + "20032006093001tq.txt"), name);
        H::reg("EM.TXT", "2006-03-20 09:30:00", name);
        const QStringList before = folder(h);

        cutShort(h, "delete:" + name, c.stage, "kill");
        // What the kill left: the statement and its archives hidden under their aside names.
        EXPECT_FALSE(h.exists(name));
        EXPECT_EQ(folder(h).filter(QRegularExpression("^\\..*\\.excluir-[0-9a-f]{12}$")).size(), 5);

        EXPECT_TRUE(recoverRemovals(h).isEmpty());
        if (c.committed) {
            EXPECT_TRUE(folder(h).isEmpty()) << folder(h).join(' ').toStdString();
            EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 0);
        } else {
            EXPECT_EQ(folder(h), before);
            EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado = ?", {name}), 1);
        }
        EXPECT_EQ(H::count("SELECT count(*) FROM qor_pending"), 0);
        EXPECT_TRUE(recoverRemovals(h).isEmpty()); // a second start finds nothing more
    }
}

TEST(RemovalRecovery, PurgeCutShortIsUndoneBeforeItsCommitAndFinishedAfterIt)
{
    struct Case {
        const char* stage;
        bool committed;
    } cases[] = {{"SetAside", false}, {"Committed", true}};
    const QDate due(2006, 4, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        H h;
        // 001 goes, 002 and 003 become 001 and 002.
        const QString s1 = h.statement(test::tqName(1, test::at(2006, 3, 1), due));
        const QString s2 = h.statement(test::tqName(2, test::at(2006, 3, 5), due));
        const QString s3 = h.statement(test::tqName(3, test::at(2006, 3, 6), due));
        h.text("Cu01032006100000tq.txt");
        H::reg("A.txt", "2006-03-01", s1);
        H::reg("B.txt", "2006-03-05", s2);
        H::reg("C.txt", "2006-03-06", s3);
        const QStringList before = folder(h);

        cutShort(h, "purge:2006-03-01:2006-03-01", c.stage, "kill");
        EXPECT_FALSE(h.exists(s1));
        EXPECT_FALSE(h.exists(s2));

        EXPECT_TRUE(recoverRemovals(h).isEmpty());
        const QString n2 = "Vemla001" + s2.mid(8), n3 = "Vemla002" + s3.mid(8);
        if (c.committed) {
            EXPECT_EQ(folder(h), QStringList({n2, n3}));
            EXPECT_EQ(
                H::count("SELECT count(*) FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado IN (?, ?)", {n2, n3}), 2);
        } else {
            EXPECT_EQ(folder(h), before);
            EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 3);
        }
        EXPECT_EQ(H::count("SELECT count(*) FROM qor_pending"), 0);
    }
}

TEST(RemovalRecovery, FilesThatCannotGoBackAreNamedByTheFailureAndByTheNextStart)
{
    H h;
    const QString name = h.statement(test::tqName(1, test::at(2006, 3, 20, 9, 30), QDate(2006, 4, 10)));
    H::reg("EM.TXT", "2006-03-20 09:30:00", name);
    // The commit fails for want of disk after another file took the statement's name meanwhile.
    const QString out = cutShort(h, "delete:" + name, "SetAside", "full", h.file(name));
    EXPECT_TRUE(out.startsWith("ERROR ")) << out.toStdString();
    EXPECT_TRUE(out.contains("Não foi possível devolver o arquivo " + name + " ao seu nome")) << out.toStdString();
    EXPECT_EQ(H::count("SELECT count(*) FROM TOV_ArquivosImportados"), 1);

    // The next start cannot put it back either, and says so; the aside file stays for a person.
    const QStringList failed = recoverRemovals(h);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith("Não foi possível devolver o arquivo " + name)) << failed[0].toStdString();
    EXPECT_EQ(folder(h).filter(".excluir-").size(), 1);
    QFile::remove(h.file(name));
    EXPECT_TRUE(recoverRemovals(h).isEmpty());
    EXPECT_EQ(folder(h), QStringList{name});
    EXPECT_EQ(core::openStatement(h.file(name), db::Mode::ReadOnly).scalar("SELECT EMP_NomeComp FROM EMP_Empresa"),
              "EMPRESA TESTE LTDA");
}
