/*
 * Sends messages through mail::Send to small SMTP servers on this machine and checks both the
 * returned error text and what the server received. An empty string from Send or CheckMessage
 * means success, so the tests compare with "" or with the exact Portuguese error. Each test starts
 * its own sinks, asserts that they run, then points an account at their port. Raw messages serve
 * to check the wire format, and the client views show the same mail decoded.
 */
#include "platform/mail/Mail.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qor;

namespace {
// Plain, login-free account for a sink on the loopback address; tests change only the fields they
// are about. The sender's domain matters too, since the Message-ID is expected to end in it.
mail::Account localAccount(int port)
{
    mail::Account a;
    a.server = "127.0.0.1";
    a.port = port;
    a.sender = "financeiro@empresa.com.br";
    a.security = mail::Account::None;
    a.timeoutSeconds = 5;
    return a;
}
} // namespace

TEST(Mail, SendsToALocalServer)
{
    test::SmtpSink sink;
    ASSERT_TRUE(sink.started());
    // The blanks around the address must be gone by the time the server sees the recipient. The
    // lone "." is in the body because SMTP ends a message with such a line, so an unescaped one
    // would cut the mail short.
    mail::Message m{" joao.silva@empresa-sa.com.br ", "Teste de consumo", "Linha 1\n.\nAção concluída"};
    EXPECT_EQ(mail::Send(localAccount(sink.port()), m), "");
    ASSERT_EQ(sink.messages().size(), 1);
    const QString got = sink.messages()[0];
    EXPECT_TRUE(got.startsWith("RCPT: joao.silva@empresa-sa.com.br")) << got.toStdString();
    EXPECT_TRUE(got.contains("Subject: Teste de consumo"));
    // As a mail client reads it: the body exactly, its lone "." line too.
    ASSERT_EQ(sink.clientViews().size(), 1);
    // The text was given without a final line break; the client sees one, because mail bodies
    // travel as whole lines.
    EXPECT_EQ(sink.clientViews()[0]["body"].toString(), "Linha 1\n.\nAção concluída\n");
}

// Long subjects with accents, long lines, lines that start with "." and trailing blanks reach
// a mail client as written; the headers follow the mail format's line and word limits.
TEST(Mail, MessagesReadRightInAMailClient)
{
    test::SmtpSink sink;
    ASSERT_TRUE(sink.started());
    // 48 characters four times make a line of 192, far over the 78 allowed, so it has to be
    // wrapped in a way the client undoes. It also holds "=", the escape sign of quoted-printable,
    // and ends in a blank.
    const QString longLine = QString("Relatório de consumo dos cartões corporativos = ").repeated(4);
    // Each case strains a different rule: a hundred "ã" offer no blank to fold at and take two
    // bytes each in UTF-8, the emoji take four, and the last subject already looks like an encoded
    // word, which a client would decode unless it is encoded again.
    const struct {
        QString subject, body;
    } cases[] = {
        {"Extrato de cartão corporativo de março: conferência de lançamentos ação", "Olá,\n\nsegue o extrato."},
        {QString("ã").repeated(100), ".início\n..dois\n.\nfim com espaço \n\ttab"},
        {"Emoji 😀 no fim do assunto que é longo o bastante para dobrar a linha 😀😀", longLine},
        {"=?UTF-8?B?eA==?= literal", "linha\r\noutra\rterceira"},
    };
    mail::Account account = localAccount(sink.port());
    for (const auto& c : cases)
        EXPECT_EQ(mail::Send(account, {"a@b.com", c.subject, c.body}), "");
    const QList<QJsonObject> views = sink.clientViews();
    // Views are matched to cases by position, so the counts must agree before the loop indexes
    // both.
    ASSERT_EQ(views.size(), std::size(cases));
    QStringList ids;
    for (qsizetype i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject& v = views[i];
        EXPECT_EQ(v["subject"].toString(), cases[i].subject);
        QString body = cases[i].body;
        // CRLF has to go first: replacing the lone "\r" before it would turn "\r\n" into two line
        // breaks.
        body.replace("\r\n", "\n").replace('\r', '\n');
        EXPECT_EQ(v["body"].toString(), body + "\n");
        EXPECT_LE(v["longest_header_line"].toInt(), 78);
        for (const QJsonValue& w : v["encoded_words"].toArray())
            EXPECT_LE(w.toInt(), 75);
        EXPECT_TRUE(v["defects"].toArray().isEmpty()) << QJsonDocument(v["defects"].toArray()).toJson().toStdString();
        EXPECT_TRUE(QRegularExpression("^<[^@<>]+@empresa\\.com\\.br>$").match(v["message_id"].toString()).hasMatch())
            << v["message_id"].toString().toStdString();
        ids << v["message_id"].toString();
    }
    // A set drops duplicates, so equal sizes mean that no two messages share an id.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    // Every line of the body within the limit of the mail format.
    for (const QString& raw : sink.messages())
        for (const QString& line : raw.split("\r\n"))
            EXPECT_LE(line.size(), 78) << line.toStdString();
}

TEST(Mail, RefusesInjectedHeadersAndReportsServerFailures)
{
    // A line break in the recipient or subject would start a header of its own, here a hidden
    // copy; a ">" would close the address early, and a recipient of blanks is empty once trimmed.
    const mail::Message bad[] = {
        {"a@b.com\r\nBcc: c@d.com", "x", "y"},
        {"a@b.com", "Assunto\nBcc: c@d.com", "y"},
        {"a@b.com>", "x", "y"},
        {"   ", "x", "y"},
    };
    for (const auto& m : bad)
        EXPECT_NE(mail::CheckMessage(m), "") << m.to.toStdString();

    test::SmtpSink refusing(true);
    ASSERT_TRUE(refusing.started());
    EXPECT_NE(mail::Send(localAccount(refusing.port()), {"a@b.com", "x", "y"}), "");
    EXPECT_TRUE(refusing.messages().isEmpty());

    // Nothing listening: a clear failure, not a hang.
    EXPECT_NE(mail::Send(localAccount(test::freePort()), {"a@b.com", "x", "y"}), "");
}

// Each failure names its cause in Portuguese, then what the server itself answered, if it refused.
TEST(Mail, FailuresNameTheirCauseAndTheServersReply)
{
    test::SmtpSink refusing(true), noLogin{test::SmtpSink::RefuseLogin{}}, tls{test::SmtpSink::StartTls{}};
    ASSERT_TRUE(refusing.started() && noLogin.started() && tls.started());
    // A server that takes the connection and never says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back. Nobody calls
    // accept: the kernel completes the connection from the listen queue, and the client then waits
    // for a greeting that never comes.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);

    mail::Account login = localAccount(noLogin.port());
    // A login over a plain link gets as far as the server's answer only because the address is the
    // loopback one.
    login.user = "financeiro";
    login.password = "errada";
    mail::Account secure = localAccount(tls.port());
    secure.security = mail::Account::StartTls;
    mail::Account quiet = localAccount(ntohs(addr.sin_port));
    // The silent server costs the whole timeout, so one second keeps the test short.
    quiet.timeoutSeconds = 1;
    const struct {
        mail::Account account;
        QString error;
    } cases[] = {
        {localAccount(refusing.port()), "Falha no envio do e-mail (55): O servidor de e-mail recusou o destinatário. "
                                        "Resposta do servidor: \"550 destinatario recusado\""},
        {login, "Falha no envio do e-mail (67): O servidor de e-mail recusou o usuário ou a senha. Resposta do "
                "servidor: \"535 Autenticacao exigida\""},
        {localAccount(test::freePort()),
         "Falha no envio do e-mail (7): Não foi possível conectar ao servidor de e-mail."},
        {secure, "Falha no envio do e-mail (60): O certificado do servidor de e-mail não é confiável."},
        {quiet, "Falha no envio do e-mail (28): O servidor de e-mail não respondeu no tempo limite."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mail::Send(c.account, {"a@b.com", "x", "y"}).toStdString(), c.error.toStdString());
    ::close(silent);
    EXPECT_TRUE(refusing.messages().isEmpty() && noLogin.messages().isEmpty() && tls.messages().isEmpty());
}

TEST(Mail, PasswordOnlyOverAnEncryptedLinkExceptOnThisMachine)
{
    // Nothing listens on this port, so the loopback sends fail as well. What counts is the reason:
    // they must get past the encryption rule and fail for another cause.
    mail::Account a = localAccount(test::freePort());
    a.user = "financeiro";
    a.password = "segredo";
    a.server = "smtp.empresa.com.br";
    EXPECT_EQ(mail::Send(a, {"a@b.com", "x", "y"}), "Autenticação exige STARTTLS ou TLS.");
    for (const char* loopback : {"127.0.0.1", "localhost", "::1"}) {
        a.server = loopback;
        EXPECT_NE(mail::Send(a, {"a@b.com", "x", "y"}), "Autenticação exige STARTTLS ou TLS.") << loopback;
    }
}

TEST(Mail, StartTlsChecksTheServerCertificate)
{
    test::SmtpSink sink{test::SmtpSink::StartTls{}};
    ASSERT_TRUE(sink.started());
    mail::Account a = localAccount(sink.port());
    a.security = mail::Account::StartTls;
    // A self-signed certificate the system does not trust: nothing is sent.
    EXPECT_NE(mail::Send(a, {"a@b.com", "x", "y"}), "");
    EXPECT_TRUE(sink.messages().isEmpty());

    // Same server and same account; naming its certificate as the authority is the one change that
    // lets the mail through.
    a.caFile = sink.certificate();
    EXPECT_EQ(mail::Send(a, {"a@b.com", "Seguro", "corpo"}), "");
    ASSERT_EQ(sink.messages().size(), 1);
    // A numeric zone in the date.
    EXPECT_TRUE(QRegularExpression(R"(Date: \w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4}\r?\n)")
                    .match(sink.messages()[0])
                    .hasMatch())
        << sink.messages()[0].toStdString();
}
