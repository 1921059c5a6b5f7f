#pragma once
// Windows-1252, the code page of the issuer's files and of our text exports.
#include <QByteArray>
#include <QString>
#include <string>

namespace qor::import::cp1252 {

// Every byte gives one character. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) come out as the C1 characters of the same value, so nothing is lost.
QString decode(const char* bytes, qsizetype size);
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// The same characters as UTF-8 bytes, replacing the contents of `out` (for binding without a
// QString in between).
void toUtf8(const char* bytes, qsizetype size, std::string& out);
// The same into `out`, which holds at least 3 * size bytes; the number of bytes written.
size_t toUtf8(const char* bytes, qsizetype size, char* out);

// Characters the code page cannot hold become '?'; *lossless tells whether any did.
QByteArray encode(const QString& text, bool* lossless = nullptr);

// One of the five undefined bytes.
constexpr bool isUndefined(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

} // namespace qor::import::cp1252
