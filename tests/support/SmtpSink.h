#pragma once
// A loopback SMTP server (python3-aiosmtpd) that stores what it receives, for mail tests.
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace qor::test {

class SmtpSink {
public:
    explicit SmtpSink(bool refuseRecipients = false);
    // A server that requires STARTTLS with a self-signed certificate for 127.0.0.1 (certificate()).
    struct StartTls {};
    explicit SmtpSink(StartTls);
    // A server that offers login and refuses every user ("535 Autenticacao exigida").
    struct RefuseLogin {};
    explicit SmtpSink(RefuseLogin);
    ~SmtpSink();
    bool started() const { return started_; }
    int port() const { return port_; }
    // Raw messages received so far (first line "RCPT: <addresses>").
    QStringList messages() const;
    // What a mail client (Python's parser) reads of each message: subject, message_id, date,
    // transfer_encoding, body, longest_header_line, encoded_words (their lengths), defects.
    QList<QJsonObject> clientViews() const;
    QString certificate() const;

private:
    void start(const QStringList& extra);
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
    bool started_ = false;
};

// A TCP port that nothing listens on right now.
int freePort();

} // namespace qor::test
