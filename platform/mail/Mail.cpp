#include "platform/mail/Mail.h"

#include "platform/clock/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <arpa/inet.h>
#include <cstring>
#include <curl/curl.h>

namespace qor::mail {

namespace {
bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

QByteArray encodedWord(const QString& s)
{
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() > 126)
            ascii = false;
    if (ascii)
        return s.toUtf8();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

size_t readPayload(char* buffer, size_t size, size_t nitems, void* user)
{
    auto* u = static_cast<Upload*>(user);
    size_t room = size * nitems;
    size_t left = size_t(u->data.size() - u->pos);
    size_t n = left < room ? left : room;
    std::memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

bool isLoopback(const QString& server)
{
    if (server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = server.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// RFC 5322 date with a numeric zone ("+0000"), which every reader understands.
QByteArray dateHeader(const QDateTime& now)
{
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60);
    return (QLocale::c().toString(now, "ddd, dd MMM yyyy HH:mm:ss ") + zone).toUtf8();
}

QByteArray bodyWithCrlf(const QString& body)
{
    QByteArray b = body.toUtf8();
    b.replace("\r\n", "\n");
    b.replace('\r', '\n');
    b.replace("\n", "\r\n");
    // A line with a lone "." would end the message early.
    if (b.startsWith('.'))
        b.prepend('.');
    b.replace("\r\n.", "\r\n..");
    return b;
}
} // namespace

QString CheckMessage(const Message& m)
{
    if (m.to.trimmed().isEmpty())
        return QStringLiteral("Endereço de e-mail não informado.");
    if (hasControl(m.to) || m.to.contains('<') || m.to.contains('>'))
        return QStringLiteral("Endereço de e-mail inválido: contém caracteres não permitidos.");
    if (hasControl(m.subject))
        return QStringLiteral("Assunto inválido: contém quebras de linha ou caracteres de controle.");
    return {};
}

QString Send(const Account& a, const Message& m)
{
    QString err = CheckMessage(m);
    if (!err.isEmpty())
        return err;
    if (a.server.isEmpty() || a.sender.isEmpty())
        return QStringLiteral("Servidor de e-mail não configurado.");
    if (hasControl(a.sender) || a.sender.contains('<') || a.sender.contains('>'))
        return QStringLiteral("Remetente de e-mail inválido.");
    if (!a.user.isEmpty() && a.security == Account::None && !isLoopback(a.server))
        return QStringLiteral("Autenticação exige STARTTLS ou TLS.");

    static const bool init = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!init)
        return QStringLiteral("Não foi possível iniciar o envio de e-mail.");
    CURL* curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("Não foi possível iniciar o envio de e-mail.");

    const QString scheme = a.security == Account::Tls ? "smtps" : "smtp";
    const QByteArray url = QString("%1://%2:%3").arg(scheme, a.server).arg(a.port).toUtf8();
    const QByteArray from = '<' + a.sender.toUtf8() + '>';
    const QByteArray to = '<' + m.to.trimmed().toUtf8() + '>';
    const QByteArray user = a.user.toUtf8();
    QByteArray pass = a.password.toUtf8();

    Upload up;
    up.data = "Date: " + dateHeader(Clock::now()) + "\r\nTo: " + to + "\r\nFrom: " + from +
              "\r\nSubject: " + encodedWord(m.subject) +
              "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: 8bit\r\n\r\n" +
              bodyWithCrlf(m.body) + "\r\n";

    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(a.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(a.timeoutSeconds * 2));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (a.security == Account::StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray caFile = a.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (!a.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
    }
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    pass.fill('\0');
    if (rc != CURLE_OK)
        return QString("Falha no envio do e-mail (%1): %2")
            .arg(int(rc))
            .arg(QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc)));
    return {};
}

} // namespace qor::mail
