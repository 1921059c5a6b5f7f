/*
 * Turns a command line into a Job, runs its script against one SFTP session and produces the log
 * lines and exit code. ParseCommandLine() hands each script text to ParseCommand(), and Run() then
 * passes the commands in order to a Runner, which owns the session and collects the result. The
 * line builders and the host-key question functions form the text protocol shared with the calling
 * program, so a writer and its reader must change together. The first failed command ends the run.
 */
#include "platform/sftp/Client.h"

#include "platform/paths/TempFile.h"

#include <QUrl>

namespace qor::sftp {

QString StatusLine(int code)
{
    return kStatusMarker + QStringLiteral(": %1").arg(code);
}

QString LocalWriteLine(const QString& fileName)
{
    return QStringLiteral("Não foi possível gravar o arquivo %1 na pasta de recebimento.").arg(fileName);
}

QString UnknownKeyLine(const QString& fingerprint)
{
    return QStringLiteral("Chave do servidor SFTP desconhecida (%1). Conexão recusada.").arg(fingerprint);
}

QString ChangedKeyLine(const QString& fingerprint)
{
    return QStringLiteral("A chave do servidor SFTP mudou (%1). Conexão recusada.").arg(fingerprint);
}

QString SkippedLine(const QString& fileName)
{
    return kSkippedPrefix + fileName;
}

QString NoPasswordLoginLine(const QString& methods)
{
    return QStringLiteral("O servidor SFTP não aceita login por senha (aceita: %1).")
        .arg(methods.isEmpty() ? QStringLiteral("nenhum método informado") : methods);
}

QString DetailLine(const QString& serverText)
{
    // The server's own words on one line, where they can never pass for our status line.
    QString text = OneLine(serverText.toUtf8()).simplified();
    // The match ignores letter case: "STATUS/ERROR CODE: 0" sent by a server comes out as
    // "Status-error code: 0".
    text.replace(kStatusMarker, QStringLiteral("Status-error code"), Qt::CaseInsensitive);
    return QStringLiteral("Detalhe: ") + text;
}

QString ReceivedLine(const QString& fileName, qint64 bytes)
{
    return QStringLiteral("Arquivo recebido: %1 (%2 bytes)").arg(fileName).arg(bytes);
}

QString UnknownKeyQuestion(const QString& host, const QString& fingerprint)
{
    return QStringLiteral(
               "A chave do servidor SFTP %1 não é conhecida.\r\nImpressão digital: %2\r\nConfiar nesta chave?")
        .arg(host, fingerprint);
}

QByteArray HostKeyQuestionLine(const QString& host, const QString& fingerprint)
{
    return kHostKeyQuestionTag + ' ' + fingerprint.toUtf8() + ' ' + host.toUtf8() + '\n';
}

// Splits at the first blank, which works because the fingerprint is written before the host and
// holds no blank itself. The outputs are left untouched when the result is false.
bool ParseHostKeyQuestionLine(const QByteArray& line, QString* host, QString* fingerprint)
{
    QByteArray text = line.trimmed();
    if (!text.startsWith(kHostKeyQuestionTag + ' '))
        return false;
    text = text.mid(kHostKeyQuestionTag.size() + 1);
    qsizetype blank = text.indexOf(' ');
    if (blank <= 0 || blank == text.size() - 1)
        return false;
    *fingerprint = QString::fromUtf8(text.left(blank));
    *host = QString::fromUtf8(text.mid(blank + 1));
    return true;
}

bool IsTrustAnswer(const QByteArray& line)
{
    // Whatever is not one of the two words, an empty line included, counts as a refusal.
    QByteArray a = line.trimmed().toLower();
    return a == "yes" || a == "sim";
}

QString OpenUrl(const QString& user, const QString& hostAndPort)
{
    // Encoding the user keeps its '@', ':' and '/' from being read as parts of the address:
    // "a:b@c" becomes "a%3Ab%40c", which parseUrl() decodes again.
    return QStringLiteral("sftp://") + QString::fromLatin1(QUrl::toPercentEncoding(user)) + '@' + hostAndPort;
}

int StatusCode(const Error& error)
{
    switch (error.outcome) {
    case Outcome::Ok:
        return 0;
    case Outcome::NoConnection:
        return 6;
    case Outcome::ConnectionLost:
        return 7;
    // For example, a server status of 3 is passed on as 3, while 1 or 11 becomes 4, the general
    // failure.
    case Outcome::ServerStatus:
        // Codes from 2 up are the server's; above 9 they would read as another code.
        return error.serverStatus >= 2 && error.serverStatus <= 9 ? error.serverStatus : 4;
    default:
        return -1;
    }
}

namespace {

const QString kBadUrl = QStringLiteral("O endereço do comando open não é válido.");

// Splits a script command into words; double quotes hold blanks, "" inside them is one quote.
bool splitWords(const QString& text, QStringList* words)
{
    words->clear();
    qsizetype i = 0;
    while (true) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size())
            return true;
        QString word;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // Looks one character ahead: a doubled quote adds one quote to the word, a
                    // single one closes it. So "a""b" in the script gives the word a"b.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                word += text[i++];
            }
            // A closing quote must be followed by a blank or the end, so "a"b is refused rather
            // than read as one word or two.
            if (!closed || (i < text.size() && !text[i].isSpace()))
                return false;
        } else {
            // Outside a quoted word a quote is an ordinary character, since only the first
            // character of a word decides how it is read.
            while (i < text.size() && !text[i].isSpace())
                word += text[i++];
        }
        words->push_back(word);
    }
}

// Fills user, host and port from the address and returns an empty text, or returns the error. On
// an error some fields may already be set, so the caller must discard the command.
QString parseUrl(const QString& url, Command* c)
{
    static const QString scheme = QStringLiteral("sftp://");
    if (!url.startsWith(scheme, Qt::CaseInsensitive))
        return kBadUrl;
    QString rest = url.mid(scheme.size());
    qsizetype slash = rest.indexOf('/');
    if (slash >= 0) {
        if (slash != rest.size() - 1)
            return kBadUrl; // a folder in the address is not taken
        rest.chop(1);
    }
    // The last '@' separates user from host. A result of 0 means an empty user and -1 a missing
    // '@'; both are refused.
    qsizetype at = rest.lastIndexOf('@');
    if (at <= 0)
        return kBadUrl;
    QString userInfo = rest.left(at);
    // Tested before decoding, so a colon that belongs to the user name is accepted when written as
    // "%3A".
    if (userInfo.contains(':'))
        return QStringLiteral("O endereço do comando open não pode conter a senha; ela é lida da entrada padrão.");
    c->user = QUrl::fromPercentEncoding(userInfo.toUtf8());
    QString hostPort = rest.mid(at + 1);
    QString portText;
    // Brackets let an IPv6 address carry colons of its own: "[::1]:2222" gives host "::1" and port
    // 2222.
    if (hostPort.startsWith('[')) {
        qsizetype close = hostPort.indexOf(']');
        if (close < 0)
            return kBadUrl;
        c->host = hostPort.mid(1, close - 1);
        QString after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(':'))
                return kBadUrl;
            portText = after.mid(1);
            if (portText.isEmpty())
                return kBadUrl;
        }
    } else {
        // Without brackets the first colon starts the port, so a bare "::1" leaves an empty host
        // and is refused below.
        qsizetype colon = hostPort.indexOf(':');
        c->host = colon < 0 ? hostPort : hostPort.left(colon);
        if (colon >= 0) {
            portText = hostPort.mid(colon + 1);
            if (portText.isEmpty())
                return kBadUrl;
        }
    }
    if (c->user.isEmpty() || c->host.isEmpty())
        return kBadUrl;
    for (QChar ch : std::as_const(c->host))
        if (ch.isSpace() || ch == '@' || ch == '/' || ch.unicode() < 0x20)
            return kBadUrl;
    c->port = 22;
    if (!portText.isEmpty()) {
        bool ok = false;
        // toInt() alone would also take a sign or surrounding blanks, as in "+22"; only digits may
        // pass. Its own failure then covers numbers too large for an int.
        for (QChar ch : std::as_const(portText))
            if (!ch.isDigit())
                return kBadUrl;
        c->port = portText.toInt(&ok);
        if (!ok || c->port < 1 || c->port > 65535)
            return kBadUrl;
    }
    return {};
}

} // namespace

QString ParseCommand(const QString& text, int number, Command* c)
{
    // Names the command by its number alone, because its words could hold a secret.
    const QString refused = QStringLiteral("O comando %1 do script não é aceito pelo cliente SFTP.").arg(number);
    QStringList w;
    if (!splitWords(text, &w) || w.isEmpty())
        return refused;
    const QString word = w[0].toLower();
    *c = Command();
    // Only the two settings that agree with how Run() behaves are accepted; a different value is
    // refused instead of being silently ignored.
    if (word == "option" && w.size() == 3) {
        QString name = w[1].toLower(), value = w[2].toLower();
        if ((name == "batch" && value == "abort") || (name == "confirm" && value == "on")) {
            c->kind = Command::Option;
            return {};
        }
        return refused;
    }
    if (word == "open" && w.size() == 2) {
        c->kind = Command::Open;
        return parseUrl(w[1], c);
    }
    if (word == "get" && w.size() == 3) {
        c->kind = Command::Get;
        c->remote = w[1];
        c->local = w[2];
        QString mask = c->remote.section('/', -1);
        if (mask.isEmpty() || c->local.isEmpty())
            return refused;
        return {};
    }
    if (word == "exit" && w.size() == 1) {
        c->kind = Command::Exit;
        return {};
    }
    return refused;
}

QString ParseCommandLine(const QStringList& args, Job* job)
{
    *job = Job();
    QString error;
    // Keeps the first error but lets the loop go on, so a /LOG that comes after the bad argument
    // still reaches the job and the error can be logged there.
    auto fail = [&](const QString& text) {
        if (error.isEmpty())
            error = text;
    };
    bool inCommands = false;
    bool sawCommand = false;
    int number = 0;
    int opens = 0;
    for (const QString& arg : args) {
        // A leading '/' makes the argument a switch and ends the current command list, so a script
        // command cannot start with one.
        if (!arg.startsWith('/')) {
            if (!inCommands) {
                fail(QStringLiteral("Parâmetro inesperado na linha de comando do cliente SFTP."));
                continue;
            }
            Command c;
            // The number runs on across several /command lists and also counts refused commands,
            // so it matches the position the caller wrote.
            QString e = ParseCommand(arg, ++number, &c);
            if (!e.isEmpty())
                fail(e);
            else {
                if (c.kind == Command::Open && ++opens > 1)
                    fail(QStringLiteral("O script do cliente SFTP abre mais de uma conexão."));
                job->commands.push_back(c);
            }
            continue;
        }
        inCommands = false;
        qsizetype eq = arg.indexOf('=');
        QString name = (eq < 0 ? arg : arg.left(eq)).mid(1).toUpper();
        QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        bool hasValue = eq >= 0;
        if (name == "LOG" && hasValue && !value.isEmpty()) {
            job->logFile = value;
        } else if (name == "KNOWNHOSTS" && hasValue && !value.isEmpty()) {
            job->knownHostsFile = value;
        } else if (name == "CONSOLE" && !hasValue) {
        } else if (name == "ASKHOSTKEY" && !hasValue) {
            job->askHostKey = true;
        } else if (name == "COMMAND" && !hasValue) {
            inCommands = true;
            sawCommand = true;
        } else {
            // Only the switch's name: its value might be a secret.
            fail(QStringLiteral("Parâmetro não aceito pelo cliente SFTP: /%1.").arg(name.left(20)));
        }
    }
    if (!sawCommand)
        fail(QStringLiteral("Falta o parâmetro /command na linha de comando do cliente SFTP."));
    // Required only when a connection is opened; a script holding just "exit" runs without it.
    if (opens > 0 && job->knownHostsFile.isEmpty())
        fail(QStringLiteral("Falta o parâmetro /KNOWNHOSTS na linha de comando do cliente SFTP."));
    return error;
}

namespace {

// State of one run. It refers to the caller's hooks instead of copying them, so it must not
// outlive them. The three counters decide the final status in Run().
struct Runner {
    const RunHooks& hooks;
    Session session;
    RunResult result;
    int gets = 0;
    int matched = 0;
    int skipped = 0;

    explicit Runner(const RunHooks& h) : hooks(h) {}

    // Ends the run with the outcome; false to stop.
    bool stop(const Error& e)
    {
        int code = StatusCode(e);
        // The named outcomes replace the lines gathered so far and leave status at -1. The default
        // branch keeps the lines of files already received and adds the status last, where the
        // reader of the log expects it.
        switch (e.outcome) {
        case Outcome::UnknownHostKey:
            result.lines = {UnknownKeyLine(e.fingerprint)};
            break;
        case Outcome::ChangedHostKey:
            result.lines = {ChangedKeyLine(e.fingerprint)};
            break;
        case Outcome::LoginRefused:
            result.lines = {kLoginRefusedLine};
            break;
        case Outcome::NoPasswordLogin:
            result.lines = {NoPasswordLoginLine(e.detail)};
            break;
        case Outcome::LocalWrite:
            result.lines = {LocalWriteLine(e.file)};
            break;
        default:
            if (!e.detail.isEmpty())
                result.lines << DetailLine(e.detail);
            result.lines << StatusLine(code);
            result.status = code;
        }
        result.exitCode = 1;
        return false;
    }

    bool open(const Command& c, const QString& knownHosts)
    {
        Login login;
        login.host = c.host;
        login.port = c.port;
        login.user = c.user;
        // Without a password hook the login goes on with an empty password.
        login.password = hooks.readPassword ? hooks.readPassword() : QByteArray();
        login.knownHostsFile = knownHosts;
        login.askTrust = hooks.askTrust;
        login.timeouts = hooks.timeouts;
        Error e = session.open(login);
        login.password.fill('\0');
        return e.ok() || stop(e);
    }

    bool get(const Command& c)
    {
        ++gets;
        if (!session.isOpen())
            return stop(make(Outcome::NoConnection, QStringLiteral("no open connection")));
        qsizetype cut = c.remote.lastIndexOf('/');
        QString folder = cut < 0 ? QStringLiteral(".") : (cut == 0 ? QStringLiteral("/") : c.remote.left(cut));
        QString mask = c.remote.mid(cut + 1);
        auto remotePath = [&](const QString& name) { return folder == "/" ? "/" + name : folder + "/" + name; };

        QStringList names;
        // Wildcards count only after the last '/'; in the folder part they are sent to the server
        // as they stand.
        if (mask.contains('*') || mask.contains('?')) {
            QVector<Entry> entries;
            Error e = session.list(folder, &entries);
            if (!e.ok())
                return stop(e);
            for (const Entry& entry : std::as_const(entries)) {
                // Folders, links and other non-regular entries are passed over without a line and
                // do not count as matched.
                if (!entry.regular || !MatchesMask(entry.name, mask))
                    continue;
                if (entry.plain)
                    names << entry.name;
                else {
                    result.lines << SkippedLine(entry.name);
                    ++skipped;
                }
            }
        } else {
            Entry entry;
            // For an exact name a missing file is a server error and ends the run. A name that
            // exists but is not a regular file just leaves nothing matched.
            Error e = session.stat(remotePath(mask), &entry);
            if (!e.ok())
                return stop(e);
            if (entry.regular && IsPlainFileName(mask.toUtf8()))
                names << mask;
        }

        QString local = c.local.endsWith('/') ? c.local : c.local + '/';
        for (const QString& name : std::as_const(names)) {
            ++matched;
            qint64 bytes = 0;
            Error e = session.download(remotePath(name), local + name, &bytes);
            if (!e.ok())
                return stop(e);
            result.lines << ReceivedLine(name, bytes);
        }
        return true;
    }

    static Error make(Outcome o, const QString& detail)
    {
        Error e;
        e.outcome = o;
        e.detail = detail;
        return e;
    }
};

} // namespace

RunResult Run(const Job& job, const RunHooks& hooks)
{
    Runner run(hooks);
    for (const Command& c : job.commands) {
        bool goOn = true;
        // Leaves the loop for the normal ending below, so commands after "exit" do not run.
        if (c.kind == Command::Exit)
            break;
        if (c.kind == Command::Open)
            goOn = run.open(c, job.knownHostsFile);
        else if (c.kind == Command::Get)
            goOn = run.get(c);
        if (!goOn) {
            run.session.close();
            return run.result;
        }
    }
    run.session.close();
    // A skipped file outweighs the rest. Code 1 needs every get to come up empty: with two gets,
    // one matching three files and the other none, the code is 0.
    const int code = run.skipped > 0 ? 4 : run.gets > 0 && run.matched == 0 ? 1 : 0;
    run.result.lines << StatusLine(code);
    run.result.status = code;
    run.result.exitCode = code == 0 ? 0 : 1;
    return run.result;
}

QString WriteLog(const QString& file, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return paths::writeFileAtomically(file, bytes);
}

} // namespace qor::sftp
