/*
 * Sends one test e-mail from a command whose fields are separated by "|". The first command that
 * asks for the supported way loads the SMTP account from the installation secrets; the session
 * keeps it, so later commands skip the loading and do not see changed settings. A failure carries
 * a number and a text, which TestMailFailureText turns into the message shown.
 */
#include "history/TestMail.h"

#include "core/SecretBox.h"
#include "platform/failure/Failure.h"
#include "platform/settings/Settings.h"

#include <QRegularExpression>
#include <QStringList>

namespace qor::history {

namespace {
// Error numbers of the failures the test reports, as the mail session gave them.
constexpr int kMissingField = 9;
constexpr int kInvalidArgument = 5;
constexpr int kNoMailProgram = 429;
constexpr int kLoginFailed = 32003;
// Used when the send error holds no bracketed number of its own.
constexpr int kSendFailed = 32002;

TestMailResult failure(int number, const QString& description)
{
    TestMailResult r;
    r.failed = true;
    r.number = number;
    r.description = description;
    return r;
}
} // namespace

QString LoadMailAccount(mail::Account* account)
{
    using settings::installationSecret;
    // Filled locally and copied out at the end, so an error leaves `*account` as it was.
    mail::Account a;
    a.server = installationSecret(kSmtpServer).trimmed();
    a.sender = installationSecret(kSmtpSender).trimmed();
    if (a.server.isEmpty() || a.sender.isEmpty())
        return QStringLiteral("Servidor de e-mail não configurado nesta instalação.");

    const QString security = installationSecret(kSmtpSecurity).trimmed().toLower();
    if (security.isEmpty() || security == "starttls")
        a.security = mail::Account::StartTls;
    else if (security == "none")
        a.security = mail::Account::None;
    else if (security == "tls" || security == "ssl")
        a.security = mail::Account::Tls;
    else
        return QStringLiteral("Segurança do servidor de e-mail inválida: %1.").arg(security);

    const QString port = installationSecret(kSmtpPort).trimmed();
    if (port.isEmpty()) {
        // The default port depends on the security mode, which must therefore be settled first.
        a.port = a.security == mail::Account::Tls ? 465 : a.security == mail::Account::StartTls ? 587 : 25;
    } else {
        bool ok = false;
        a.port = port.toInt(&ok);
        if (!ok || a.port < 1 || a.port > 65535)
            return QStringLiteral("Porta do servidor de e-mail inválida: %1.").arg(port);
    }

    // User and password may both be empty; neither is required here.
    a.user = installationSecret(kSmtpUser).trimmed();
    const QString sealed = installationSecret(kSmtpPassword);
    if (!sealed.isEmpty()) {
        // The password is kept sealed only; a clear one in the file is refused.
        QString error;
        if (!core::DecryptSecret(sealed, &a.password, &error))
            return QStringLiteral("Senha do servidor de e-mail ilegível: %1").arg(error);
    }
    *account = a;
    return {};
}

TestMailResult TestMailSession::send(const QString& command)
{
    if (command.trimmed().isEmpty())
        return {};
    // Fields are neither trimmed nor rejoined: "1|to|Hi|x|y" gives the body "x", and "1 |to" is
    // refused because its first field is not exactly "1".
    const QStringList fields = command.split(QLatin1Char('|'));

    if (fields[0] != QLatin1String("1"))
        return failure(kNoMailProgram, QStringLiteral("Não há programa de correio para automação nesta estação."));

    // This comes before the field checks, so a command that is too short still signs on. A failed
    // load leaves `account_` empty, and the next command tries again.
    if (!account_) {
        mail::Account a;
        const QString error = LoadMailAccount(&a);
        if (!error.isEmpty())
            return failure(kLoginFailed, error);
        account_ = a;
        ++signOns_;
    }
    const QString missing = QStringLiteral("Subscrito fora do intervalo");
    mail::Message m;
    if (fields.size() < 2)
        return failure(kMissingField, missing);
    m.to = fields[1];
    if (fields.size() < 3)
        return failure(kMissingField, missing);
    m.subject = fields[2];
    if (fields.size() < 4)
        return failure(kMissingField, missing);
    m.body = fields[3];

    QString error = mail::CheckMessage(m);
    if (!error.isEmpty())
        return failure(kInvalidArgument, error);
    error = mail::Send(*account_, m);
    if (!error.isEmpty()) {
        // An error text with "(535)" in it gives number 535; the first bracketed run of digits
        // wins.
        static const QRegularExpression code(QStringLiteral("\\((\\d+)\\)"));
        const auto match = code.match(error);
        return failure(match.hasMatch() ? match.captured(1).toInt() : kSendFailed, error);
    }
    TestMailResult r;
    r.sent = true;
    return r;
}

QString TestMailFailureText(const TestMailResult& result)
{
    return QStringLiteral("SendEmailTeste\r\n") +
           FormatFailure(result.number, result.description, FailureLayout::NumberDashText);
}

} // namespace qor::history
