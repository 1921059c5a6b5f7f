#pragma once
// The hidden test e-mail of the history window: a one-line command "way | address | subject |
// text" sent through the mail layer with the installation's SMTP account.
#include "platform/mail/Mail.h"

#include <QString>
#include <optional>

namespace qor::history {

// Names of the SMTP account in the installation secrets file.
inline const QString kSmtpServer = QStringLiteral("smtp_server");
inline const QString kSmtpPort = QStringLiteral("smtp_port");
inline const QString kSmtpSender = QStringLiteral("smtp_sender");
inline const QString kSmtpUser = QStringLiteral("smtp_user");
inline const QString kSmtpPassword = QStringLiteral("smtp_password"); // sealed (core/SecretBox.h)
inline const QString kSmtpSecurity = QStringLiteral("smtp_security"); // none, starttls, tls

// Reads the SMTP account of the running installation. Returns an error text, empty on success.
QString LoadMailAccount(mail::Account* account);

struct TestMailResult {
    bool sent = false;
    bool failed = false; // a failure the window reports; false with !sent = nothing to do
    int number = 0;
    QString description;
};

// Lives as long as the window: the account is read at the first test and kept for later ones,
// as a signed-on mail session would be.
class TestMailSession {
public:
    TestMailResult send(const QString& command);
    bool signedOn() const { return account_.has_value(); }
    int signOns() const { return signOns_; }

private:
    std::optional<mail::Account> account_;
    int signOns_ = 0;
};

// Message shown for a failed test.
QString TestMailFailureText(const TestMailResult& result);

} // namespace qor::history
