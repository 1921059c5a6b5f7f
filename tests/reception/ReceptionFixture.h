/*
 * Gives reception tests a complete environment in which a real client program talks to a real
 * server. The installation and server live as long as the suite, while SetUp empties the tables,
 * creates a server folder named after the test, stores the server's key and writes the
 * configuration row. A test then calls run(), which executes a reception under a CommandLineWatch,
 * and reads the outcome through job(), runRow(), localFiles() and messages(). TearDown detaches
 * what SetUp registered and searches the folders for the password and for files an injected
 * command would have created.
 */
#pragma once
// Reception runs against a loopback OpenSSH server: one installation and one server per suite,
// a configuration row pointing at them, client and reception folders whose names try to break
// out of the job script, and checks after each test that the password reached no file and no
// command line.
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/SecretBox.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/sftp/Client.h"
#include "platform/ui/Ui.h"
#include "reception/ReceptionRun.h"
#include "tests/reception/Printing.h"
#include "tests/support/SshServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace qor::test {

// What the progress functions showed.
class ProgressRecorder : public progress::ProgressView {
public:
    QStringList statuses, files;
    int opens = 0, closes = 0, lastValue = 0, maximum = 0;
    void opened() override { ++opens; }
    void closed() override { ++closes; }
    // Only the newest value and maximum are kept; the texts below are collected in order.
    void showValue(const progress::ProgressState& s) override
    {
        lastValue = s.value;
        maximum = s.maximum;
    }
    void setCaption(const QString&) override {}
    void setStatus(const QString& text) override { statuses << text; }
    void setFile(const QString& text) override { files << text; }
    void setLetter(int, const QString&) override {}
    void toFront() override {}
    void yield() override {}
    void holdComplete() override {}
};

// Watches every process's command line while a run goes on.
class CommandLineWatch {
public:
    // Clients are those whose command line holds `marker`; `onClient` gets the pid of a running
    // one, from the watching thread.
    CommandLineWatch(QByteArray secret, QByteArray marker, std::function<void(qint64)> onClient)
        : secret_(std::move(secret)), marker_(std::move(marker)), onClient_(std::move(onClient))
    {
        // Started in the constructor body, when all members exist, including those declared after
        // thread_.
        thread_ = std::thread([this] {
            while (!stop_) {
                scan();
                // Polls every 3 ms, so a process that starts and ends between two scans can go
                // unseen.
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    ~CommandLineWatch() { finish(); }
    // Stops and joins the thread; the results are final only after this. A second call does
    // nothing more, so the destructor can follow an explicit call, and it is needed there because
    // destroying a joinable std::thread ends the program.
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool leaked() const { return leaked_; }
    int clientsSeen() const { return clients_; }

private:
    void scan()
    {
        const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& pid : pids) {
            bool numeric = false;
            const qint64 id = pid.toLongLong(&numeric);
            // /proc also holds entries that are not processes, such as "sys".
            if (!numeric)
                continue;
            QFile f("/proc/" + pid + "/cmdline");
            // The process may have ended since the listing was made.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // The arguments are separated by zero bytes, which contains() passes over like other
            // bytes.
            const QByteArray line = f.readAll();
            if (line.contains(secret_))
                leaked_ = true;
            // Both conditions are needed: the marker alone would also match a shell or another
            // program that was handed the same folder.
            if (line.startsWith("./qor_sftp") && line.contains(marker_)) {
                // Counts each pid once, although the same client turns up in many scans.
                if (seen_.insert(id).second)
                    ++clients_;
                // Called on every scan that finds the client, not just the first, so a callback
                // can wait for a condition but must bear repeated calls.
                if (onClient_)
                    onClient_(id);
            }
        }
    }
    QByteArray secret_;
    QByteArray marker_;
    std::function<void(qint64)> onClient_;
    std::thread thread_;
    // Atomic, like the two results below, because the test's thread and the watching thread both
    // use them; seen_ needs no protection as only scan() touches it.
    std::atomic<bool> stop_{false};
    std::atomic<bool> leaked_{false};
    std::atomic<int> clients_{0};
    std::set<qint64> seen_;
};

class ReceptionTest : public UiTest {
protected:
    static void SetUpTestSuite()
    {
        install() = std::make_unique<TempInstall>();
        server() = std::make_unique<SshServer>();
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the installation is removed.
        server().reset();
        install().reset();
    }

    void SetUp() override
    {
        UiTest::SetUp();
        // Without a server the test is skipped, but TearDown still runs, which is why it asks
        // again whether the server started.
        if (!server()->started())
            GTEST_SKIP() << server()->whyNot().toStdString();
        platform::setInstallation(install()->app());
        app = install()->app();
        db::Database d = core::openIndex();
        // The installation is shared by the suite, so rows of earlier tests are removed; job
        // numbers start at 1 again.
        for (const char* t : {"stu_logs", "stu_stu", "cfg_config"})
            d.exec(QStringLiteral("DELETE FROM ") + t);
        d.close();
        // Names that would run commands if the script did not quote them.
        client = tmp.filePath(QStringLiteral("cliente 'q' \"d\" $(touch INVADIDO) ; & `touch INVADIDO`"));
        local = tmp.filePath(QStringLiteral("receb 'q' \"d\" $HOME ; touch INVADIDO &"));
        QDir().mkpath(client);
        QDir().mkpath(local);
        // A link to the installation's client, which a test can remove without losing the program
        // itself.
        QFile::link(app + "/qor_sftp", client + "/qor_sftp");
        // The test's own name keeps the files of different tests apart on the shared server. Names
        // of parameterised tests hold slashes, which would make subfolders.
        remote = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        remote.replace('/', '_');
        server()->folder(remote);
        trustServer();
        configure();
        progress::SetProgressView(&progress);
        // The windows are not opened but counted, so a test can tell whether the run asked for
        // them.
        core::router().add(core::WindowId::Import, [this] { ++wizards; });
        core::router().add(core::WindowId::Settings, [this] { ++settingsWindows; });
    }

    void TearDown() override
    {
        // The recorder is a member of this object, so it is detached before the object goes, and
        // before the bar is finished.
        progress::SetProgressView(nullptr);
        progress::FinalizarProgressBar();
        core::router().remove(core::WindowId::Import);
        core::router().remove(core::WindowId::Settings);
        // The variable belongs to the whole process and would shorten or lengthen the timeouts of
        // later tests.
        qunsetenv("QOR_SFTP_TIMEOUTS_MS");
        if (server() && server()->started()) {
            // Ends sessions a test may have left open on the shared server.
            server()->signalSessions(SIGKILL);
            // Covers the installation, the reception folder and the temporary folder, hidden files
            // included. An INVADIDO file would mean that part of a folder name or user name was
            // run as a command.
            for (const QString& folder : {app, local, tmp.path()}) {
                QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    const QString f = it.next();
                    EXPECT_FALSE(readFile(f).contains(server()->password())) << f.toStdString();
                    EXPECT_FALSE(QFileInfo(f).fileName() == QLatin1String("INVADIDO")) << f.toStdString();
                }
            }
            EXPECT_FALSE(QFile::exists(app + "/INVADIDO"));
            // The job script must not outlive its run.
            EXPECT_TRUE(paths::listFiles(app, {QStringLiteral("*.sh")}).isEmpty());
        }
        UiTest::TearDown();
    }

    // The configuration row; `changes` replaces columns (an invalid QVariant stores Null).
    void configure(const std::map<QString, QVariant>& changes = {})
    {
        std::map<QString, QVariant> row = {
            {"cfg_project_nickname", core::kProjectNickname},
            {"cfg_zirq_received_directory", client},
            {"cfg_stu_id", server()->user()},
            {"cfg_stu_pwd", core::EncryptSecret(QString::fromUtf8(server()->password()))},
            {"cfg_gateway", QStringLiteral("127.0.0.1:%1").arg(server()->port())},
            {"cfg_stu_remote_file", remote},
            {"cfg_stu_received_directory", remote + "/refazer"},
            {"cfg_corporate_received_directory", local},
            {"cfg_stu_import_auto", 0},
            {"cfg_stu_internet_type", QString("")},
        };
        // Replaces a default or adds a further column; names, marks and values are then built in
        // one pass, so they stay in step.
        for (const auto& [k, v] : changes)
            row[k] = v;
        QStringList names, marks;
        db::Params values;
        for (const auto& [k, v] : row) {
            names << k;
            marks << "?";
            values << v;
        }
        db::Database d = core::openIndex();
        d.exec("DELETE FROM cfg_config");
        d.exec(QStringLiteral("INSERT INTO cfg_config (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values);
        // The program works with the configuration it has loaded, so the new row takes effect only
        // after a reload.
        core::config().reload().orThrow();
    }

    void trustServer() const { writeFile(app + "/" + sftp::kKnownHostsFileName, server()->knownHostsLine()); }
    void forgetServer() const { QFile::remove(app + "/" + sftp::kKnownHostsFileName); }

    // Runs a reception while watching the command lines.
    reception::RunResult run(reception::RunKind kind = reception::RunKind::TQ, const QString& date = {},
                             bool unattended = false, const std::function<void(qint64)>& onClient = {})
    {
        // The client's command line holds the reception folder, which tells this run's client from
        // others.
        CommandLineWatch watch(server()->password(), local.toUtf8(), onClient);
        reception::WinInet inet;
        reception::RunOptions o;
        o.kind = kind;
        o.reprocessDate = date;
        o.unattended = unattended;
        o.refreshList = [this] {
            // Counted before duringRefresh is called, so the hook sees 1 during the first refresh.
            ++refreshes;
            if (duringRefresh)
                duringRefresh();
        };
        const reception::RunResult r = reception::ExecutaRecepcao(inet, o);
        // Joins the watcher before its results are read.
        watch.finish();
        EXPECT_FALSE(watch.leaked());
        clientsSeen = watch.clientsSeen();
        return r;
    }

    // The newest stu_logs row.
    db::RecordSet job() const
    {
        return core::openIndex(db::Mode::ReadOnly).query("SELECT * FROM stu_logs ORDER BY id DESC LIMIT 1");
    }
    db::RecordSet runRow() const
    {
        return core::openIndex(db::Mode::ReadOnly).query("SELECT * FROM stu_stu ORDER BY stu_id DESC LIMIT 1");
    }
    int jobCount() const { return core::openIndex(db::Mode::ReadOnly).scalar("SELECT COUNT(*) FROM stu_logs").toInt(); }
    QStringList localFiles() const { return QDir(local).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // The log grows over the whole suite, so tests compare the count before and after a run
    // instead of expecting a fixed number.
    int loginRequests() const
    {
        return static_cast<int>(server()->log().count("userauth-request for user " + server()->user()));
    }
    QStringList messages() const
    {
        QStringList out;
        // Leaves out what was shown by other means than a message box.
        for (const auto& s : ui::testing::shown())
            if (s.kind == "msgbox")
                out << s.title + " | " + s.text;
        return out;
    }

    // A static inside a function can be defined in a header and is created at first use; the same
    // holds for server().
    static std::unique_ptr<TempInstall>& install()
    {
        static std::unique_ptr<TempInstall> p;
        return p;
    }
    static std::unique_ptr<SshServer>& server()
    {
        static std::unique_ptr<SshServer> p;
        return p;
    }

    QTemporaryDir tmp;
    QString app, client, local, remote;
    ProgressRecorder progress;
    int wizards = 0, settingsWindows = 0, refreshes = 0, clientsSeen = 0;
    std::function<void()> duringRefresh;
};

} // namespace qor::test
