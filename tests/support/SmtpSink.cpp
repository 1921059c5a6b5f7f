#include "tests/support/SmtpSink.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    port_ = freePort();
    QStringList args = {fixture("smtp_sink.py"), QString::number(port_), dir_.path()};
    if (refuseRecipients)
        args << "--refuse";
    // Debian's interpreter, where python3-aiosmtpd is installed.
    proc_.start("/usr/bin/python3", args);
    QElapsedTimer t;
    t.start();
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

} // namespace qor::test
