/*
 * Converts text between Windows-1252 bytes and Unicode, as a QString or as UTF-8. Both directions
 * share one table for 0x80-0x9F: decoding indexes it by byte, encoding searches it for the
 * character. Outside that range the byte and the code point are the same number.
 */
#include "import/Cp1252.h"

namespace qor::import::cp1252 {

namespace {

// 0x80-0x9F; the undefined places hold their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString decode(const char* bytes, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

void toUtf8(const char* bytes, qsizetype size, std::string& out)
{
    // Three output bytes per input byte is the worst case (0x80 becomes E2 82 AC), so the string
    // is sized for that first and then cut to the length written.
    out.resize(size_t(size) * 3);
    out.resize(toUtf8(bytes, size, out.data()));
}

size_t toUtf8(const char* bytes, qsizetype size, char* out)
{
    char* d = out;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            *d++ = char(b);
            continue;
        }
        const char16_t c = b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
        // 0xE9 takes this two-byte form and gives C3 A9.
        if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *d++ = char(0x80 | (c & 0x3F));
    }
    return size_t(d - out);
}

QByteArray encode(const QString& text, bool* lossless)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    bool all = true;
    // Works on UTF-16 units, so a character stored as a surrogate pair gives two '?'. U+0081 is
    // found in the table and keeps its value, while U+0080 is not and counts as lost.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = char(c);
        } else {
            bool found = false;
            for (int k = 0; k < 32; ++k)
                if (kHigh[k] == c) {
                    b = char(0x80 + k);
                    found = true;
                    break;
                }
            all = all && found;
        }
        out[i] = b;
    }
    if (lossless)
        *lossless = all;
    return out;
}

} // namespace qor::import::cp1252
