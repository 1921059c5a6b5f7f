#include "platform/db/Collation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace qor::db {

namespace {

// A character's weights: its base letter (upper case), its accent and whether it is upper case.
struct Weight {
    std::uint32_t base = 0;
    std::uint8_t accent = 0;
    std::uint8_t upper = 0;
};

// Accents in the order Portuguese dictionaries give them after the bare letter.
enum Accent : std::uint8_t { None, Acute, Grave, Circumflex, Tilde, Diaeresis, Ring, Cedilla, Other };

struct Latin1 {
    char base;
    Accent accent;
};

// U+00C0 to U+00DF, and their small letters 32 places on; a base of 0 keeps the character.
constexpr std::array<Latin1, 32> kLatin1 = {{
    {'A', Grave}, {'A', Acute},   {'A', Circumflex}, {'A', Tilde},      {'A', Diaeresis},  {'A', Ring},
    {'A', Other}, {'C', Cedilla}, {'E', Grave},      {'E', Acute},      {'E', Circumflex}, {'E', Diaeresis},
    {'I', Grave}, {'I', Acute},   {'I', Circumflex}, {'I', Diaeresis},  {'D', Other},      {'N', Tilde},
    {'O', Grave}, {'O', Acute},   {'O', Circumflex}, {'O', Tilde},      {'O', Diaeresis},  {0, None},
    {'O', Other}, {'U', Grave},   {'U', Acute},      {'U', Circumflex}, {'U', Diaeresis},  {'Y', Acute},
    {0, None},    {'S', Other},
}};

struct Reader {
    const unsigned char* p;
    const unsigned char* end;

    bool done() const { return p >= end; }

    // The next character's code point; a byte that starts no valid sequence stands for itself.
    std::uint32_t next()
    {
        const unsigned char c = *p;
        if (c < 0x80 || end - p < 2 || (p[1] & 0xC0) != 0x80) {
            ++p;
            return c;
        }
        if ((c & 0xE0) == 0xC0) {
            p += 2;
            return std::uint32_t(c & 0x1F) << 6 | (p[-1] & 0x3F);
        }
        if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[2] & 0xC0) == 0x80) {
            p += 3;
            return std::uint32_t(c & 0x0F) << 12 | std::uint32_t(p[-2] & 0x3F) << 6 | (p[-1] & 0x3F);
        }
        if ((c & 0xF8) == 0xF0 && end - p >= 4 && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80) {
            p += 4;
            return std::uint32_t(c & 0x07) << 18 | std::uint32_t(p[-3] & 0x3F) << 12 |
                   std::uint32_t(p[-2] & 0x3F) << 6 | (p[-1] & 0x3F);
        }
        ++p;
        return c;
    }
};

Weight weigh(std::uint32_t cp)
{
    if (cp < 0x80) {
        if (cp >= 'a' && cp <= 'z')
            return {cp - 'a' + 'A', None, 0};
        return {cp, None, std::uint8_t(cp >= 'A' && cp <= 'Z')};
    }
    if (cp == 0xFF)
        return {'Y', Diaeresis, 0};
    if (cp >= 0xC0 && cp < 0xFF) {
        const Latin1& l = kLatin1[(cp - 0xC0) & 0x1F];
        if (l.base != 0)
            return {std::uint32_t(l.base), l.accent, std::uint8_t(cp < 0xE0 && cp != 0xDF)};
    }
    return {cp, None, 0};
}

int sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

int CompareNames(std::string_view a, std::string_view b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    // Letters first; the first accent and case differences are kept for a tie.
    int accent = 0, upper = 0;
    Reader ra{pa, pa + a.size()}, rb{pb, pb + b.size()};
    while (!ra.done() && !rb.done()) {
        const unsigned char ca = *ra.p, cb = *rb.p;
        if (ca == cb && ca < 0x80) { // the common case: the same plain character
            ++ra.p;
            ++rb.p;
            continue;
        }
        const Weight wa = weigh(ra.next()), wb = weigh(rb.next());
        if (wa.base != wb.base)
            return wa.base < wb.base ? -1 : 1;
        if (accent == 0)
            accent = sign(int(wa.accent) - int(wb.accent));
        if (upper == 0)
            upper = sign(int(wa.upper) - int(wb.upper));
    }
    if (!ra.done() || !rb.done())
        return ra.done() ? -1 : 1;
    if (accent != 0)
        return accent;
    if (upper != 0)
        return upper;
    const int c = std::memcmp(pa, pb, std::min(a.size(), b.size()));
    return c != 0 ? sign(c) : sign(long(a.size()) - long(b.size()));
}

int CompareNames(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return CompareNames(std::string_view(ua.constData(), ua.size()), std::string_view(ub.constData(), ub.size()));
}

} // namespace qor::db
