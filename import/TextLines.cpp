/*
 * Reads a text file in chunks and hands its lines one at a time to a callback. A line that lies
 * whole within a chunk is passed as a view into the buffer; one that crosses a boundary is first
 * gathered in a string, so the view holds only during the call. Open and read failures go through
 * one decision step, whose answer repeats, skips or ends the walk.
 */
#include "import/TextLines.h"

#include "platform/ui/Ui.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <string>
#include <vector>

namespace qor::import::textfile {

namespace {

constexpr qint64 kChunk = qint64(1) << 20;

Failure openFailure(const QFile& f, const QString& path)
{
    // What the path is comes before the open's own error, so a folder is reported as a folder even
    // when the open was refused for permissions.
    QFileInfo info(path);
    if (!info.exists())
        return Failure(53, QStringLiteral("Arquivo não encontrado: ") + path);
    if (info.isDir())
        return Failure(75, QStringLiteral("O caminho é uma pasta, não um arquivo: ") + path);
    if (f.error() == QFileDevice::PermissionsError)
        return Failure(70, QStringLiteral("Permissão negada: ") + path);
    return Failure(75, QStringLiteral("Erro de acesso ao arquivo: ") + path);
}

std::string_view withoutCr(const char* p, size_t n)
{
    if (n > 0 && p[n - 1] == '\r')
        --n;
    return {p, n};
}

} // namespace

WalkEnd forEachLine(const QString& path, const LineFn& onLine, const AskFn& ask, std::optional<Failure>* failure)
{
    // Returns the answer to a failure; the first ignored one is kept.
    auto decide = [&](const Failure& f) {
        const int answer = ask ? ask(f) : int(ui::Abort);
        // An abort replaces an ignored failure kept earlier; a retried one leaves no trace.
        if (failure && (answer == ui::Abort || (answer != ui::Retry && !*failure)))
            failure->emplace(f);
        return answer;
    };

    QFile file(path);
    while (!file.open(QIODevice::ReadOnly)) {
        const int answer = decide(openFailure(file, path));
        if (answer == ui::Abort)
            return WalkEnd::Aborted;
        if (answer != ui::Retry)
            return WalkEnd::End; // ignored: nothing to read
    }

    std::vector<char> buf(kChunk);
    std::string pending; // a line that runs over the end of a chunk
    qint64 offset = 0;
    for (;;) {
        const qint64 n = file.read(buf.data(), kChunk);
        if (n < 0) {
            const int answer = decide(Failure(57, QStringLiteral("Erro de leitura do arquivo: ") + path));
            if (answer == ui::Abort)
                return WalkEnd::Aborted;
            if (answer != ui::Retry) {
                // Ignoring skips a whole chunk; the gathered start of a line goes too, or it would
                // be joined to bytes from beyond the gap.
                offset += kChunk;
                pending.clear();
            }
            // The offset counts only bytes read or skipped, so a retry reads the same chunk again.
            if (!file.seek(offset))
                break;
            continue;
        }
        if (n == 0)
            break;
        offset += n;
        const char* p = buf.data();
        const char* end = p + n;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                // A line is never gathered past the cap (and its CR and end-of-file character).
                if (pending.size() + size_t(end - p) > kMaxLineBytes + 2)
                    return WalkEnd::LineTooLong;
                pending.append(p, size_t(end - p));
                break;
            }
            std::string_view line;
            if (pending.empty()) {
                line = withoutCr(p, size_t(nl - p));
            } else {
                if (pending.size() + size_t(nl - p) > kMaxLineBytes + 2)
                    return WalkEnd::LineTooLong;
                pending.append(p, size_t(nl - p));
                line = withoutCr(pending.data(), pending.size());
            }
            // The exact limit, once the CR is off: 4096 characters and a CR pass, 4097 characters
            // without one do not.
            if (line.size() > kMaxLineBytes)
                return WalkEnd::LineTooLong;
            const bool go = onLine(line);
            // Only after the callback, since the line may be a view into this string.
            pending.clear();
            if (!go)
                return WalkEnd::Stopped;
            p = nl + 1;
        }
    }
    // After a final line end this leaves nothing, so no extra line is reported.
    if (!pending.empty() && pending.back() == '\x1A')
        pending.pop_back();
    if (withoutCr(pending.data(), pending.size()).size() > kMaxLineBytes)
        return WalkEnd::LineTooLong;
    if (!pending.empty() && !onLine(withoutCr(pending.data(), pending.size())))
        return WalkEnd::Stopped;
    return WalkEnd::End;
}

} // namespace qor::import::textfile
