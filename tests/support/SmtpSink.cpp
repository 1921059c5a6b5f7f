/*
 * Runs a Python mail server as a child process and reads back what it leaves in a temporary
 * folder. The constructors differ in the extra arguments they hand to start(), which picks the
 * port and waits for the server. messages() and clientViews() list the same .eml files in name
 * order, so their entries pair up by index when no mail arrives in between.
 */
#include "tests/support/SmtpSink.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::test {

int freePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() reads back. Closing the
    // socket ends the reservation, so bind the returned number soon.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

SmtpSink::SmtpSink(bool refuseRecipients)
{
    start(refuseRecipients ? QStringList{"--refuse"} : QStringList{});
}

SmtpSink::SmtpSink(RefuseLogin)
{
    start({"--refuse-login"});
}

SmtpSink::SmtpSink(StartTls)
{
    const QString cert = certificate(), key = QDir(dir_.path()).filePath("key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.setStandardOutputFile(QProcess::nullDevice());
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", key, "-out", cert});
    // If openssl fails or takes over 30 s, no server is started and started() stays false.
    if (openssl.waitForFinished(30000) && openssl.exitCode() == 0)
        start({"--starttls", cert, key});
}

QString SmtpSink::certificate() const
{
    return QDir(dir_.path()).filePath("cert.pem");
}

void SmtpSink::start(const QStringList& extra)
{
    port_ = freePort();
    QStringList args = {fixture("smtp_sink.py"), QString::number(port_), dir_.path()};
    args << extra;
    // Debian's interpreter, where python3-aiosmtpd is installed.
    proc_.start("/usr/bin/python3", args);
    QElapsedTimer t;
    t.start();
    // Only the file "ready" sets started_; it is looked for every 20 ms for up to 10 s.
    while (t.elapsed() < 10000 && proc_.state() != QProcess::NotRunning) {
        if (QFile::exists(QDir(dir_.path()).filePath("ready"))) {
            started_ = true;
            break;
        }
        QThread::msleep(20);
    }
}

SmtpSink::~SmtpSink()
{
    proc_.kill();
    proc_.waitForFinished(3000);
}

QStringList SmtpSink::messages() const
{
    QStringList out;
    QDir d(dir_.path());
    for (const QString& f : d.entryList({"*.eml"}, QDir::Files, QDir::Name))
        out << QString::fromUtf8(readFile(d.filePath(f)));
    return out;
}

QList<QJsonObject> SmtpSink::clientViews() const
{
    QList<QJsonObject> out;
    QDir d(dir_.path());
    // "a.eml" is paired with "a.json". A missing or unreadable one gives an empty object, which
    // keeps the indexes in step with messages().
    for (const QString& f : d.entryList({"*.eml"}, QDir::Files, QDir::Name))
        out << QJsonDocument::fromJson(readFile(d.filePath(f.chopped(4) + ".json"))).object();
    return out;
}

} // namespace qor::test
