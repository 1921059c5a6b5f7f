#pragma once
// Sending mail over SMTP (plain, STARTTLS or TLS).
#include <QString>

namespace qor::mail {

struct Account {
    enum Security { None, StartTls, Tls };
    QString server;
    int port = 25;
    QString sender;
    QString user;     // empty: no authentication
    QString password; // clear text, only in memory
    Security security = StartTls;
    QString caFile; // certificates to trust instead of the system's; empty: the system's
    int timeoutSeconds = 30;
};

struct Message {
    QString to;
    QString subject;
    QString body;
};

// Refuses addresses and subjects with line breaks or other control characters (they would let
// the text add headers or commands). Returns an error text, empty when acceptable.
QString CheckMessage(const Message& message);

// Sends one message; returns an error text, empty on success. A password is only sent over
// STARTTLS or TLS, except to a server on this machine.
QString Send(const Account& account, const Message& message);

} // namespace qor::mail
