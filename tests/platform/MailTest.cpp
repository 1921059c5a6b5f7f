#include "platform/mail/Mail.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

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
