/*
 * Checks a plain-text message, builds its headers and quoted-printable body in memory, and has
 * libcurl deliver it in one SMTP transfer. While the transfer runs, libcurl pulls the payload
 * through readPayload and reports the dialogue to onDebug, which notes the command and the
 * server's reply in a Transcript. After a failure, cause combines that transcript with libcurl's
 * result code into the Portuguese text returned to the caller. The checks must come first, because
 * the addresses go into header lines and SMTP commands as they are.
 */
#include "platform/mail/Mail.h"

#include "platform/clock/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>
#include <arpa/inet.h>
#include <cstring>
#include <curl/curl.h>

namespace qor::mail {

namespace {
// U+2028 and U+2029 are tested by value because Unicode classes them as separators, so the
// category test alone would miss them. A tab counts as a control character too.
bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

// A header whose text is not plain ASCII goes out as encoded words (UTF-8, base64) of at most
// 75 characters each, folded so that no line passes 76; a word never splits a character.
QByteArray header(const QByteArray& name, const QString& text)
{
    // An ASCII text holding "=?" is encoded as well, or a reader could take it for an encoded word
    // and decode it.
    bool plain = !text.contains(QLatin1String("=?"));
    for (QChar c : text)
        if (c.unicode() > 126)
            plain = false;
    if (plain)
        return name + ": " + text.toUtf8();
    constexpr int kWord = 75, kLine = 76, kFrame = 12; // "=?UTF-8?B?" + "?="
    QByteArray out = name + ':';
    qsizetype line = out.size();
    qsizetype i = 0;
    while (i < text.size()) {
        // Folds when not even the smallest word fits: a space, the 12 characters of the frame and
        // one base64 group of 4. The space written before the next word then marks the new line as
        // a continuation of the header.
        if (line + 1 + kFrame + 4 > kLine) {
            out += "\r\n";
            line = 0;
        }
        // After "Subject:" the line is 8 long, so room is min(75, 67) - 12 = 55, which holds 13
        // base64 groups or 39 bytes. On a folded line it is 75 - 12 = 63, or 45 bytes.
        const qsizetype room = qMin<qsizetype>(kWord, kLine - line - 1) - kFrame;
        const qsizetype bytes = room / 4 * 3; // UTF-8 bytes that fit in the word's base64
        QByteArray chunk;
        while (i < text.size()) {
            // A surrogate pair is taken whole, since half of one has no UTF-8 form of its own.
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QByteArray next = text.mid(i, n).toUtf8();
            if (chunk.size() + next.size() > bytes)
                break;
            chunk += next;
            i += n;
        }
        const QByteArray word = "=?UTF-8?B?" + chunk.toBase64() + "?=";
        out += ' ' + word;
        line += 1 + word.size();
    }
    return out;
}

// Quoted-printable body (any text reaches any server, with or without 8-bit support): lines of
// at most 76 characters, "." at a line's start encoded so that it never reads as the end of data.
// Not libcurl's MIME encoder: its message is always multipart/mixed, and it leaves a leading "."
// to the transfer's dot-stuffing.
QByteArray quotedPrintable(const QString& body)
{
    QString text = body;
    // CR LF is replaced before the lone CR, otherwise each Windows line end would become two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    QByteArray out;
    const QList<QByteArray> lines = text.toUtf8().split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QByteArray& in = lines[l];
        qsizetype width = 0;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const uchar c = uchar(in[i]);
            const bool last = i + 1 == in.size();
            QByteArray piece;
            // A space or tab stays literal only inside a line, because mail servers may strip
            // white space at the end: "abc " goes out as "abc=20".
            if ((c >= 33 && c <= 126 && c != '=' && !(c == '.' && width == 0)) || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, char(c));
            else
                piece = '=' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
            // The limit is 75 so that the "=" of the soft break still fits in the 76 columns. An
            // escape such as "=C3" is moved whole to the next line, never cut.
            if (width + piece.size() > 75) { // soft break
                out += "=\r\n";
                width = 0;
                // This dot was accepted as literal while it stood inside a line; the soft break
                // has just put it at the start of one.
                if (piece == ".")
                    piece = "=2E";
            }
            out += piece;
            width += piece.size();
        }
        if (l + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

// "<random@sender's domain>".
QByteArray messageId(const QString& sender)
{
    const qsizetype at = sender.lastIndexOf('@');
    // A sender with no "@", or with nothing after it, gets "localhost", so the identifier always
    // has a right-hand side.
    const QString domain = at >= 0 && at + 1 < sender.size() ? sender.mid(at + 1) : QStringLiteral("localhost");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain.toUtf8() + '>';
}

// What the server said last and the command it answered, for the failure text. Only the
// commands that name a refusal are kept: other lines of a login carry the credentials.
struct Transcript {
    QByteArray lastVerb; // "MAIL", "RCPT", "DATA" or empty
    QByteArray lastReply;
    bool quitting = false;
};

// Called by libcurl during curl_easy_perform. The result is 0 in every case, as libcurl requires
// of a debug callback.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<Transcript*>(user);
    if (t->quitting || (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN))
        return 0;
    // The data has no terminating zero, so its length must come from size.
    const QByteArray text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArray verb = text.left(4).toUpper();
        // The closing QUIT and its goodbye say nothing of the failure.
        t->quitting = verb == "QUIT";
        if (t->quitting)
            return 0;
        // Every new command clears the old reply, so a refusal is not blamed on a later command.
        // Message content arrives under another type and is skipped above, which leaves "DATA" in
        // place for the reply to the finished message.
        t->lastVerb = verb == "MAIL" || verb == "RCPT" || verb == "DATA" ? verb : QByteArray();
        t->lastReply.clear();
    } else {
        // In a reply of several lines the last non-blank one wins: "550-a" followed by "550 b"
        // leaves "550 b".
        for (const QByteArray& line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                t->lastReply = line.trimmed();
    }
    return 0;
}

// The cause of a failure in Portuguese, by the library's code and the command it failed on.
QString cause(CURLcode rc, const Transcript& t)
{
    // SMTP replies beginning with 4 are temporary refusals and those with 5 permanent ones. They
    // are tested before the library's code, which does not tell the recipient from the sender. A
    // refused login has an empty lastVerb and falls through to the switch.
    const bool refused = t.lastReply.startsWith('4') || t.lastReply.startsWith('5');
    if (refused && t.lastVerb == "RCPT")
        return QStringLiteral("O servidor de e-mail recusou o destinatário.");
    if (refused && t.lastVerb == "MAIL")
        return QStringLiteral("O servidor de e-mail recusou o remetente.");
    if (refused && t.lastVerb == "DATA")
        return QStringLiteral("O servidor de e-mail recusou a mensagem.");
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("O nome do servidor de e-mail não foi encontrado.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor de e-mail.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor de e-mail não respondeu no tempo limite.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("O certificado do servidor de e-mail não é confiável.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Não foi possível estabelecer a conexão segura (TLS) com o servidor de e-mail.");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O arquivo de certificados confiáveis não pode ser lido.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor de e-mail não oferece conexão segura (STARTTLS).");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor de e-mail recusou o usuário ou a senha.");
    case CURLE_AUTH_ERROR:
        return QStringLiteral("O servidor de e-mail não aceita nenhuma forma de login disponível.");
    case CURLE_SEND_ERROR:
        return QStringLiteral("Falha ao enviar dados ao servidor de e-mail.");
    case CURLE_RECV_ERROR:
        return QStringLiteral("Falha ao receber dados do servidor de e-mail.");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("O servidor de e-mail encerrou a conexão sem responder.");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("O servidor de e-mail deu uma resposta inesperada.");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Memória insuficiente.");
    // Codes without a text of their own can still be told apart, because Send puts the number in
    // front.
    default:
        return QStringLiteral("Erro na comunicação com o servidor de e-mail.");
    }
}

// The whole message and the offset of the next byte to send; pos never passes data.size(). It must
// live until the transfer ends.
struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

// Hands out the next piece and advances pos. With 20000 bytes and room for 16384, the calls return
// 16384, 3616 and then 0, which tells libcurl that the message is complete.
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

// Judges the text alone, with no name lookup: a host name other than "localhost" is not loopback,
// even if it resolves to this machine.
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
    // The sign is written apart from the digits, as -30 minutes divided by 60 gives 0 hours and
    // would lose it. An offset of -210 minutes becomes "-0330".
    const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60);
    // The C locale keeps the day and month names in English, as the mail format demands, whatever
    // the system's language.
    return (QLocale::c().toString(now, "ddd, dd MMM yyyy HH:mm:ss ") + zone).toUtf8();
}

} // namespace

QString CheckMessage(const Message& m)
{
    if (m.to.trimmed().isEmpty())
        return QStringLiteral("Endereço de e-mail não informado.");
    // Tests the address before trimming, so a line break at its end is refused too. Angle brackets
    // are refused because Send puts its own around the address.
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

    // Runs once per process, at the first message that gets this far. The result is kept, so a
    // failed start is not tried again.
    static const bool init = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!init)
        return QStringLiteral("Não foi possível iniciar o envio de e-mail.");
    CURL* curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("Não foi possível iniciar o envio de e-mail.");

    // "smtps" is encrypted from the first byte; StartTls begins as plain "smtp" and is upgraded
    // through CURLOPT_USE_SSL below.
    const QString scheme = a.security == Account::Tls ? "smtps" : "smtp";
    const QByteArray url = QString("%1://%2:%3").arg(scheme, a.server).arg(a.port).toUtf8();
    const QByteArray from = '<' + a.sender.toUtf8() + '>';
    const QByteArray to = '<' + m.to.trimmed().toUtf8() + '>';
    const QByteArray user = a.user.toUtf8();
    QByteArray pass = a.password.toUtf8();

    Upload up;
    up.data = "Date: " + dateHeader(Clock::now()) + "\r\nMessage-ID: " + messageId(a.sender) + "\r\nTo: " + to +
              "\r\nFrom: " + from + "\r\n" + header("Subject", m.subject) +
              "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
              quotedPrintable(m.body) + "\r\n";

    // libcurl keeps only the pointer to this list, so it may be freed only after the transfer.
    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    Transcript transcript;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    // Makes libcurl send a message taken from the read callback; without it no mail is sent.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L); // feeds onDebug; nothing is printed
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(a.timeoutSeconds));
    // Limits the whole transfer, connection included: with the default of 30, 30 seconds to
    // connect and 60 in all.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(a.timeoutSeconds * 2));
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // With CURLUSESSL_ALL the transfer fails if the server offers no STARTTLS, instead of going on
    // in clear text.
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
    // pass is not const so that its bytes can be overwritten here, ahead of both returns.
    pass.fill('\0');
    if (rc == CURLE_OK)
        return {};
    QString text = QStringLiteral("Falha no envio do e-mail (%1): %2").arg(int(rc)).arg(cause(rc, transcript));
    // Only a refusal is quoted. This includes one given to the login, which cause does not look
    // at.
    if (transcript.lastReply.startsWith('4') || transcript.lastReply.startsWith('5'))
        text += QStringLiteral(" Resposta do servidor: \"%1\"").arg(QString::fromUtf8(transcript.lastReply));
    return text;
}

} // namespace qor::mail
