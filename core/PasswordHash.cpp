/*
 * Hashes and checks passwords with libsodium and draws random texts from its generator. Each
 * function starts the library first, so callers need no set-up.
 */
#include "core/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace qor::core {

namespace {
void init()
{
    // sodium_init returns 1 when it has already run, so repeated calls are fine and only a
    // negative value is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
}
} // namespace

QString HashPassword(const QString& password)
{
    init();
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Memória insuficiente para gerar a senha.");
    sodium_memzero(pw.data(), pw.size());
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    init();
    QByteArray pw = password.toUtf8();
    QByteArray hash = stored.toLatin1();
    // A hash must fit in STRBYTES with its closing null; other lengths count as a wrong password.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    bool ok = crypto_pwhash_str_verify(hash.constData(), pw.constData(), pw.size()) == 0;
    sodium_memzero(pw.data(), pw.size());
    return ok;
}

QString RandomPassword(int length)
{
    init();
    // I, O, l, 0 and 1 are left out. The -1 below skips the closing null.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QChar(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

QString RandomLowerLetters(int length)
{
    init();
    QString out;
    for (int i = 0; i < length; ++i)
        out += QChar(char16_t(u'a' + randombytes_uniform(26)));
    return out;
}

} // namespace qor::core
