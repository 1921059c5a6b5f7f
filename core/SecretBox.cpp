/*
 * Seals texts with libsodium's secret box and opens them again. The overloads without a key fetch
 * the installation's key, hand it to the overloads that do the work, and wipe their copy
 * afterwards. Those check through keyUsable, which also initialises the library, before they use
 * the cipher. OpenStoredSecret sits on top and also takes texts that were never sealed.
 */
#include "core/SecretBox.h"

#include "platform/settings/Settings.h"

#include <sodium.h>

namespace qor::core {

namespace {

const QString kPrefix = QStringLiteral("sb1:");

QByteArray installationKey(QString* error)
{
    const QByteArray hex = settings::installationSecret(settings::kSecretKey).toLatin1();
    QByteArray key = QByteArray::fromHex(hex);
    // The text must have 64 characters and decode to 32 bytes. An empty result tells the callers
    // that there is no usable key.
    if (hex.size() != 2 * crypto_secretbox_KEYBYTES || key.size() != int(crypto_secretbox_KEYBYTES)) {
        sodium_memzero(key.data(), key.size());
        if (error)
            *error = QStringLiteral("Chave de segredos da instalação ausente ou inválida.");
        return {};
    }
    return key;
}

bool keyUsable(const QByteArray& key, QString* error)
{
    // May be called any number of times: sodium_init returns 1 when the library is ready already,
    // and only a negative value is a failure.
    if (sodium_init() < 0) {
        if (error)
            *error = QStringLiteral("Biblioteca de criptografia indisponível.");
        return false;
    }
    if (key.size() != int(crypto_secretbox_KEYBYTES)) {
        if (error)
            *error = QStringLiteral("Chave de segredos da instalação ausente ou inválida.");
        return false;
    }
    return true;
}

} // namespace

bool IsSealedSecret(const QString& text)
{
    if (!text.startsWith(kPrefix))
        return false;
    // Decoding is strict, so a clear text that merely begins with the prefix is not taken for a
    // sealed one. The minimum of 24 + 16 = 40 bytes keeps the lengths computed in DecryptSecret
    // from going negative.
    auto decoded =
        QByteArray::fromBase64Encoding(text.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() >= int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
}

QString EncryptSecret(const QString& clear, const QByteArray& key, QString* error)
{
    if (clear.isEmpty())
        return {};
    if (!keyUsable(key, error))
        return {};
    QByteArray plain = clear.toUtf8();
    // Nonce, authentication tag and cipher text in one buffer: 5 bytes of text give 24 + 16 + 5 =
    // 45 bytes, or 60 characters of base64 after the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A nonce must not repeat under the same key. As it is drawn anew, sealing the same text twice
    // gives different results, so sealed texts cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(plain.data(), plain.size());
    return kPrefix + QString::fromLatin1(out.toBase64());
}

bool DecryptSecret(const QString& sealed, const QByteArray& key, QString* clear, QString* error)
{
    clear->clear();
    if (sealed.isEmpty())
        return true;
    if (!IsSealedSecret(sealed)) {
        if (error)
            *error = QStringLiteral("A senha gravada não está cifrada.");
        return false;
    }
    if (!keyUsable(key, error))
        return false;
    const QByteArray box = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // The reverse of the sealing: 45 bytes less the nonce leave 21, and less the tag 5 bytes of
    // text.
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // Fails when the key differs or any byte was altered; *clear then stays empty, as set at the
    // top.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   cipherLen, nonce, reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        if (error)
            *error = QStringLiteral("A senha gravada não pode ser decifrada com a chave desta instalação.");
        return false;
    }
    *clear = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), plain.size());
    return true;
}

QString EncryptSecret(const QString& clear, QString* error)
{
    // Tested before the key is fetched, so an empty secret needs no installation key.
    if (clear.isEmpty())
        return {};
    QByteArray key = installationKey(error);
    QString out = key.isEmpty() ? QString() : EncryptSecret(clear, key, error);
    sodium_memzero(key.data(), key.size());
    return out;
}

bool DecryptSecret(const QString& sealed, QString* clear, QString* error)
{
    if (sealed.isEmpty()) {
        clear->clear();
        return true;
    }
    QByteArray key = installationKey(error);
    if (key.isEmpty()) {
        // The keyed overload, which empties *clear itself, is not reached on this path.
        clear->clear();
        return false;
    }
    bool ok = DecryptSecret(sealed, key, clear, error);
    sodium_memzero(key.data(), key.size());
    return ok;
}

bool OpenStoredSecret(const QString& stored, QString* clear)
{
    if (!IsSealedSecret(stored)) {
        *clear = stored;
        return true;
    }
    // No error text is passed on; the caller learns only that opening failed.
    return DecryptSecret(stored, clear);
}

} // namespace qor::core
