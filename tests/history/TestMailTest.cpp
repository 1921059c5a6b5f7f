/*
 * Sends test mails to an SMTP sink on the loopback address and checks what arrives and how
 * failures are numbered. configureSmtp writes the account into a temporary installation, and a
 * TestMailSession reads it at its first send and keeps it. A command has four fields split by
 * bars: the way to send, the address, the subject and the text.
 */
#include "history/TestMail.h"
#include "core/SecretBox.h"
#include "platform/settings/Settings.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

using namespace qor;
using namespace qor::history;

namespace {
// The installation's SMTP account, pointing at a loopback port.
void configureSmtp(const QString& app, int port, const QString& password = {})
{
    // New values go over the loaded ones, and user and password are set only when a password is
    // given, so a call without one does not clear an earlier pair.
    settings::Secrets s = settings::Secrets::load(app);
    s.set(kSmtpServer, "127.0.0.1");
    s.set(kSmtpPort, QString::number(port));
    s.set(kSmtpSender, "financeiro@empresa.com.br");
    s.set(kSmtpSecurity, "none");
    if (!password.isEmpty()) {
        s.set(kSmtpUser, "financeiro");
        // Stored exactly as given: sealing it is up to the caller.
        s.set(kSmtpPassword, password);
    }
    ASSERT_TRUE(s.save(app));
    // Makes the code under test read the account just saved and not one already held by the
    // process.
    settings::resetInstallationSecrets();
}
} // namespace

TEST(TestMail, SendsThroughTheInstallationAccountAndKeepsTheSession)
{
    test::TempInstall inst;
    test::SmtpSink sink;
    ASSERT_TRUE(sink.started());
    configureSmtp(inst.app(), sink.port());

    TestMailSession session;
    TestMailResult r = session.send("1|joao.silva@empresa-sa.com.br|Teste|Mensagem de teste");
    EXPECT_TRUE(r.sent) << r.description.toStdString();
    EXPECT_EQ(session.signOns(), 1);
    r = session.send("1|maria@empresa.com.br|Outro|Segunda");
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(session.signOns(), 1); // the account read at the first test serves the second
    const QStringList got = sink.messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith("RCPT: joao.silva@empresa-sa.com.br"));
    EXPECT_TRUE(got[0].contains("Subject: Teste"));
    EXPECT_TRUE(got[1].contains("Segunda"));
}

TEST(TestMail, CommandsThatSendNothing)
{
    test::TempInstall inst;
    test::SmtpSink sink;
    ASSERT_TRUE(sink.started());
    configureSmtp(inst.app(), sink.port());

    // A blank command is not a failure and has number 0; a refused one is a failure with its own
    // number.
    struct Case {
        const char* command;
        bool failed;
        int number;
    } cases[] = {
        {"", false, 0},
        {"   ", false, 0},
        {"2|a@b.com|x|y", true, 429},  // the other way: no mail program to drive here
        {" 1|a@b.com|x|y", true, 429}, // fields are taken as typed
        {"1 |a@b.com|x|y", true, 429},
        {"1", true, 9},
        {"1|a@b.com|Assunto", true, 9}, // no message text
        {"1|a@b.com\r\nBcc: c@d.com|x|y", true, 5},
        {"1|a@b.com|Assunto\nBcc: c@d.com|y", true, 5},
    };
    for (const Case& c : cases) {
        // A new session for each case, so nothing carries over from the one before.
        TestMailSession session;
        const TestMailResult r = session.send(QString::fromUtf8(c.command));
        EXPECT_FALSE(r.sent) << c.command;
        EXPECT_EQ(r.failed, c.failed) << c.command;
        EXPECT_EQ(r.number, c.number) << c.command;
    }
    // A line break in the address or subject could add a header such as Bcc, so it matters that
    // none of these commands reached the server.
    EXPECT_TRUE(sink.messages().isEmpty());
    TestMailResult r;
    r.number = 9;
    r.description = "Subscrito fora do intervalo";
    EXPECT_EQ(TestMailFailureText(r), "SendEmailTeste\r\n9 - Subscrito fora do intervalo");
}

TEST(TestMail, ServerFailuresAndAccountSettings)
{
    test::TempInstall inst;
    TestMailSession unconfigured;
    TestMailResult r = unconfigured.send("1|a@b.com|x|y");
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.description.contains("não configurado"));

    test::SmtpSink refusing(true);
    ASSERT_TRUE(refusing.started());
    configureSmtp(inst.app(), refusing.port());
    // Each account needs its own session, because a session goes on using the one it read first.
    TestMailSession s1;
    r = s1.send("1|a@b.com|x|y");
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.sent);

    configureSmtp(inst.app(), test::freePort()); // nothing listens: a failure, not a hang
    TestMailSession s2;
    r = s2.send("1|a@b.com|x|y");
    EXPECT_TRUE(r.failed);

    // The password is kept sealed; a clear one is refused, a sealed one opens.
    configureSmtp(inst.app(), 2525, "senha-em-claro");
    mail::Account a;
    // A non-empty text means that the account could not be loaded.
    EXPECT_NE(LoadMailAccount(&a), "");
    QString error;
    const QString sealed = core::EncryptSecret("s3nh@", &error);
    ASSERT_EQ(error, "");
    configureSmtp(inst.app(), 2525, sealed);
    ASSERT_EQ(LoadMailAccount(&a), "");
    EXPECT_EQ(a.password, "s3nh@");
    EXPECT_EQ(a.user, "financeiro");
    EXPECT_EQ(a.port, 2525);
    EXPECT_EQ(a.security, mail::Account::None);
}
