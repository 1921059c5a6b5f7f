#include "platform/mail/Mail.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

using namespace qor;

namespace {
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
    mail::Message m{" joao.silva@empresa-sa.com.br ", "Teste de consumo", "Linha 1\n.\nAção concluída"};
    EXPECT_EQ(mail::Send(localAccount(sink.port()), m), "");
    ASSERT_EQ(sink.messages().size(), 1);
    const QString got = sink.messages()[0];
    EXPECT_TRUE(got.startsWith("RCPT: joao.silva@empresa-sa.com.br")) << got.toStdString();
    EXPECT_TRUE(got.contains("Subject: Teste de consumo"));
    EXPECT_TRUE(got.contains("Ação concluída"));
}

TEST(Mail, RefusesInjectedHeadersAndReportsServerFailures)
{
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

TEST(Mail, PasswordOnlyOverAnEncryptedLinkExceptOnThisMachine)
{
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

    a.caFile = sink.certificate();
    EXPECT_EQ(mail::Send(a, {"a@b.com", "Seguro", "corpo"}), "");
    ASSERT_EQ(sink.messages().size(), 1);
    // A numeric zone in the date.
    EXPECT_TRUE(QRegularExpression(R"(Date: \w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4}\r?\n)")
                    .match(sink.messages()[0])
                    .hasMatch())
        << sink.messages()[0].toStdString();
}
