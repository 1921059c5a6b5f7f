// The compound file around an .xls workbook: sectors chained through an allocation table, a
// directory of streams, and a mini stream of 64-byte pieces for the small ones.
#include "platform/sheet/XlsFormat.h"

namespace qor::sheet::detail::xls {

namespace {

// Ends a sector chain. As it is also the start value of rootStart and bookStart, a missing entry
// counts as an empty chain.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Ids above this are marks, not sectors. readFat() stops following extension sectors at any of
// them, not just at the end mark.
constexpr quint32 kMaxRegular = 0xFFFFFFFA;

// Serves one read: fat_ is appended to and never cleared. The pieces it collects are offsets from
// the file's first byte, so they add directly to the header pointer.
class Compound {
public:
    explicit Compound(const QByteArray& file) : f_(file) {}

    QString read(Stream* out)
    {
        const uchar* h = reinterpret_cast<const uchar*>(f_.constData());
        // The header fields read below all lie in these 512 bytes; the list of table sectors ends
        // exactly there: 76 + 109 * 4 = 512.
        if (f_.size() < 512)
            return QStringLiteral("cabeçalho incompleto.");
        const int shift = u16(h + 30);
        if (shift != 9 && shift != 12)
            return QStringLiteral("tamanho de setor inválido.");
        sector_ = 1 << shift;
        // A partial last sector is not counted: 5600 bytes in sectors of 512 give 10 - 1 = 9.
        sectors_ = f_.size() / sector_ - 1; // after the header's sector
        const quint32 fatSectors = u32(h + 44);
        const quint32 firstDir = u32(h + 48);
        const quint32 cutoff = u32(h + 56);
        const quint32 firstMiniFat = u32(h + 60);
        if (fatSectors > quint64(sectors_))
            return QStringLiteral("tabela de alocação inválida.");
        if (QString e = readFat(h, fatSectors); !e.isEmpty())
            return e;

        // The directory: the root entry (which holds the mini stream) and the workbook stream.
        std::vector<qint64> dirPieces;
        // The size is passed as -1 because none is known for the directory: its chain is followed
        // to the end mark.
        if (QString e = chain(fat_, firstDir, -1, &dirPieces); !e.isEmpty())
            return e;
        quint32 rootStart = kEndOfChain, bookStart = kEndOfChain;
        qint64 rootSize = 0, bookSize = -1;
        for (qint64 piece : dirPieces) {
            for (qint64 e = 0; e + 128 <= sector_; e += 128) {
                const uchar* d = h + piece + e;
                // The length counts the closing null: "workbook" is stored as 18 bytes, and 18 / 2
                // - 1 leaves 8 characters. The bound keeps a wrong length inside the 64-byte name
                // field.
                const int nameBytes = qBound(0, int(u16(d + 64)), 64);
                const QString name =
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(d), qMax(0, nameBytes / 2 - 1)).toLower();
                // With 512-byte sectors only the low half of the size counts; the high half may
                // hold leftovers.
                const quint64 size = sector_ == 512 ? u32(d + 120) : (quint64(u32(d + 124)) << 32 | u32(d + 120));
                if (d[66] == 5) {
                    rootStart = u32(d + 116);
                    // Held to the file's size so that the cast cannot turn negative, which chain()
                    // would take as "no size given".
                    rootSize = qint64(qMin<quint64>(size, quint64(f_.size())));
                } else if (d[66] == 2 && (name == "workbook" || name == "book") && bookSize < 0) {
                    // The first match in directory order wins: once bookSize is set, later entries
                    // with either name are passed over.
                    bookStart = u32(d + 116);
                    if (size > quint64(f_.size()))
                        return QStringLiteral("fluxo da pasta de trabalho inválido.");
                    bookSize = qint64(size);
                }
            }
        }
        if (bookSize < 0)
            return QStringLiteral("não há pasta de trabalho no arquivo.");
        // With a cutoff of 4096, a stream of 4096 bytes lies in regular sectors and one of 4095 in
        // the mini stream.
        if (quint64(bookSize) >= cutoff) {
            out->pieceSize = sector_;
            if (QString e = chain(fat_, bookStart, bookSize, &out->pieces); !e.isEmpty())
                return e;
            gather(out, bookSize);
            return {};
        }
        // A small stream lives in the mini stream, in 64-byte pieces of its own table.
        std::vector<qint64> miniFatPieces, rootPieces;
        if (!chain(fat_, firstMiniFat, -1, &miniFatPieces).isEmpty() ||
            !chain(fat_, rootStart, rootSize, &rootPieces).isEmpty())
            return QStringLiteral("fluxo reduzido inválido.");
        // Laid end to end, so that entry n names the mini piece that follows mini piece n.
        std::vector<quint32> miniFat;
        miniFat.reserve(miniFatPieces.size() * size_t(sector_ / 4));
        for (qint64 piece : miniFatPieces)
            for (int i = 0; i < sector_ / 4; ++i)
                miniFat.push_back(u32(h + piece + 4 * i));
        const qint64 miniPieces = qint64(rootPieces.size()) * (sector_ / 64);
        std::vector<bool> seen(miniFat.size());
        out->pieceSize = 64;
        // The size ends this loop, not an end mark: 130 bytes take three pieces. An end mark met
        // sooner is no valid index and is refused like any other bad id.
        for (quint32 id = bookStart; qint64(out->pieces.size()) * 64 < bookSize; id = miniFat[id]) {
            if (id >= miniFat.size() || qint64(id) >= miniPieces || seen[id])
                return QStringLiteral("fluxo reduzido inválido.");
            seen[id] = true;
            // With 512-byte sectors, eight pieces share a sector: id 19 lies in the third sector
            // of the mini stream (19 / 8 = 2), 3 * 64 = 192 bytes in.
            out->pieces.push_back(rootPieces[size_t(id / (sector_ / 64))] + qint64(id % (sector_ / 64)) * 64);
        }
        gather(out, bookSize);
        return {};
    }

private:
    // The allocation table, from the header's list and the chained extension sectors.
    QString readFat(const uchar* h, quint32 fatSectors)
    {
        std::vector<quint32> ids;
        ids.reserve(fatSectors);
        for (int i = 0; i < 109 && ids.size() < fatSectors; ++i)
            ids.push_back(u32(h + 76 + 4 * i));
        quint32 difat = u32(h + 68);
        // An extension sector of 512 bytes holds 127 ids, and its last four bytes name the next
        // one. If the list ends early the table is just shorter, and chain() refuses ids beyond
        // it.
        for (qint64 step = 0; ids.size() < fatSectors && difat <= kMaxRegular; ++step) {
            const qint64 at = offset(difat);
            if (at < 0 || step > sectors_)
                return QStringLiteral("tabela de alocação inválida.");
            for (int i = 0; i < sector_ / 4 - 1 && ids.size() < fatSectors; ++i)
                ids.push_back(u32(h + at + 4 * i));
            difat = u32(h + at + sector_ - 4);
        }
        fat_.reserve(ids.size() * size_t(sector_ / 4));
        for (quint32 id : ids) {
            const qint64 at = offset(id);
            if (at < 0)
                return QStringLiteral("tabela de alocação inválida.");
            for (int i = 0; i < sector_ / 4; ++i)
                fat_.push_back(u32(h + at + 4 * i));
        }
        return {};
    }

    // Id 0 is the sector right after the header's: with 512-byte sectors id 0 lies at 512 and id 3
    // at 2048. Callers must test for -1 before reading.
    qint64 offset(quint32 id) const { return id < quint64(sectors_) ? (qint64(id) + 1) * sector_ : -1; }

    // The file offsets of a chain's sectors; `size` < 0 takes the whole chain. A chain cannot be
    // longer than the file has sectors: one that leaves the file or comes back to a sector is
    // refused before it grows.
    // The reason it cannot be followed, empty when it can.
    QString chain(const std::vector<quint32>& table, quint32 start, qint64 size, std::vector<qint64>* out) const
    {
        std::vector<bool> seen(static_cast<size_t>(sectors_));
        // With a size given, the walk stops once enough sectors are held: 1000 bytes take two of
        // 512, and the rest of the chain is not looked at.
        for (quint32 id = start; id != kEndOfChain && (size < 0 || qint64(out->size()) * sector_ < size);
             id = table[id]) {
            const qint64 at = offset(id);
            if (at < 0 || id >= table.size() || seen[id])
                return QStringLiteral("cadeia de setores inválida.");
            seen[id] = true;
            out->push_back(at);
        }
        if (size >= 0 && qint64(out->size()) * sector_ < size)
            return QStringLiteral("fluxo incompleto.");
        return {};
    }

    // Needs the pieces in stream order. The last one is cut to what remains: 1000 bytes are copied
    // as 512 and 488.
    void gather(Stream* out, qint64 size) const
    {
        out->bytes.reserve(size);
        for (qint64 piece : out->pieces)
            out->bytes.append(f_.constData() + piece, qMin<qint64>(out->pieceSize, size - out->bytes.size()));
    }

    // Not a copy: the file's bytes must outlive this object.
    const QByteArray& f_;
    int sector_ = 512;
    qint64 sectors_ = 0;
    std::vector<quint32> fat_;
};

} // namespace

QString workbookStream(const QByteArray& file, Stream* out)
{
    *out = Stream();
    const QString why = Compound(file).read(out);
    // A failed read may already have collected pieces; the caller gets an empty stream instead.
    if (!why.isEmpty())
        *out = Stream();
    return why;
}

} // namespace qor::sheet::detail::xls
