/*
 * Reads a whole query, orders its rows by name, id and reading position, and hands them back by
 * index. Each row is packed into memory blocks, with a small entry beside it that carries its sort
 * values. When the rows held reach the budget, they are sorted and written to a temporary file as
 * a chunk. Without a spill, row() picks straight from the sorted entries; after one, it merges the
 * chunks through a heap and only moves forward. Names are numbered while reading and ranked by
 * comparison, so that sorting and merging compare integers instead of texts.
 */
#include "export/SortedRows.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>

namespace qor::exporting {

namespace {

using Type = db::Statement::Type;

// Stored form of a value: a tag, then 8 bytes (numbers) or a length and the bytes.
enum Tag : unsigned char { kNull, kInteger, kReal, kText, kBlob };
constexpr size_t kBlock = size_t(4) << 20;

Tag tagOf(Type t)
{
    switch (t) {
    case Type::Integer:
        return kInteger;
    case Type::Real:
        return kReal;
    case Type::Text:
        return kText;
    case Type::Blob:
        return kBlob;
    case Type::Null:
        break;
    }
    return kNull;
}

// Bytes putLength will write for n, at 7 bits a byte: 1 up to 127, 2 up to 16383. The two must
// agree, since load() reserves the row's room from this figure.
size_t lengthSize(size_t n)
{
    size_t k = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++k;
    }
    return k;
}

// Low 7 bits first, the high bit set while more follow: 300 becomes AC 02, which getLength reads
// back as 44 + (2 << 7). Returns the place after the length.
unsigned char* putLength(unsigned char* p, size_t n)
{
    while (n >= 0x80) {
        *p++ = static_cast<unsigned char>(n | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<unsigned char>(n);
    return p;
}

const unsigned char* getLength(const unsigned char* p, size_t& n)
{
    n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        n |= size_t(b & 0x7f) << shift;
        if (b < 0x80)
            return p;
    }
}

// The engine's case-blind comparison: bytes with A-Z taken as a-z, up to the shorter length or a
// zero byte of the first, then the shorter first.
int compareNoCase(std::string_view a, std::string_view b)
{
    // Going through unsigned char places bytes from 0x80 up after the ASCII ones whatever the sign
    // of char. Only A-Z fold, so accented capitals stay distinct from their small letters.
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + 32 : int(u);
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = fold(a[i]), y = fold(b[i]);
        if (a[i] == 0 || x != y)
            return x - y;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A name as kept for its rank: the tag and the stored bytes.
struct Name {
    Tag tag;
    std::string_view bytes;
    qint64 integer() const
    {
        // Copied rather than cast, because the bytes follow a one-byte tag and need not be aligned
        // for a number.
        qint64 v;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
    double real() const
    {
        double v;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
};

// The order of ORDER BY over the name column: Null, numbers by value, texts case-blind, blobs by
// their bytes.
int compareNames(const Name& a, const Name& b)
{
    // Integer and real share a kind, so the switch below may meet a mixed pair only among numbers;
    // in the other cases both tags are the same.
    const auto kind = [](Tag t) { return t == kNull ? 0 : t == kInteger || t == kReal ? 1 : t == kText ? 2 : 3; };
    if (kind(a.tag) != kind(b.tag))
        return kind(a.tag) - kind(b.tag);
    switch (a.tag) {
    case kNull:
        return 0;
    case kInteger:
    case kReal: {
        // Two integers compare exactly, and without a subtraction that could overflow. A pair with
        // a real goes through long double, where 2 and 2.0 tie.
        if (a.tag == kInteger && b.tag == kInteger)
            return a.integer() < b.integer() ? -1 : a.integer() > b.integer();
        const long double x = a.tag == kInteger ? a.integer() : a.real();
        const long double y = b.tag == kInteger ? b.integer() : b.real();
        return x < y ? -1 : x > y;
    }
    case kText:
        return compareNoCase(a.bytes, b.bytes);
    case kBlob: {
        const int c = std::memcmp(a.bytes.data(), b.bytes.data(), std::min(a.bytes.size(), b.bytes.size()));
        return c != 0 ? c : a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size();
    }
    }
    return 0;
}

// With std::equal_to<>, is_transparent lets the name map be searched by string_view, without a
// std::string made for the search.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The rank of each name (by its number): names equal under the comparison share one.
std::vector<std::uint32_t> ranksOf(const std::vector<Name>& distinct)
{
    // Sorts the numbers, not the names, then gives each name its sorted position, or its
    // predecessor's rank on a tie. For "b", "A", "a" the ranks are 2, 0, 0: gaps are harmless, as
    // only the order counts.
    std::vector<std::uint32_t> byName(distinct.size());
    std::iota(byName.begin(), byName.end(), 0u);
    std::sort(byName.begin(), byName.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compareNames(distinct[a], distinct[b]) < 0; });
    std::vector<std::uint32_t> rank(distinct.size());
    for (size_t k = 0; k < byName.size(); ++k)
        rank[byName[k]] = k == 0 || compareNames(distinct[byName[k - 1]], distinct[byName[k]]) != 0
                              ? std::uint32_t(k)
                              : rank[byName[k - 1]];
    return rank;
}

[[noreturn]] void fileFailure()
{
    // An errno of 0 is reported as EIO, so a failure that set no code still carries one.
    const Failure f = FileFailure(errno ? errno : EIO, QDir::tempPath());
    throw db::Error(f.text(), f.number());
}

// A chunk's record: the name's number, the position read, the id and the row's length, then the row.
struct RecordHead {
    // The name's number is stored, not its rank: ranks shift as later chunks bring new names,
    // while numbers stay.
    std::uint32_t name, read;
    qint64 id;
    std::uint64_t bytes;
};
constexpr size_t kChunkBuffer = size_t(1) << 20;

} // namespace

SortedRows::~SortedRows()
{
    clear();
}

bool SortedRows::Chunk::next()
{
    // False only at a clean end between records; a head or a row cut short is thrown as a failure.
    RecordHead h;
    const size_t got = std::fread(&h, 1, sizeof h, file);
    if (got == 0 && std::feof(file))
        return false;
    if (got != sizeof h)
        fileFailure();
    name = h.name;
    read = h.read;
    id = h.id;
    row.resize(size_t(h.bytes));
    if (h.bytes != 0 && std::fread(row.data(), 1, row.size(), file) != row.size())
        fileFailure();
    return true;
}

// Rows never straddle blocks: when the rest of the current one is too small it is left unused and
// a new one begins. A row larger than the usual block gets one of its own size. Earlier blocks
// stay where they are, so the entries' row pointers hold until the blocks are released.
unsigned char* SortedRows::room(size_t bytes)
{
    if (blocks_.empty() || capacity_ - used_ < bytes) {
        capacity_ = std::max(bytes, std::min(kBlock, budget_));
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(capacity_));
        used_ = 0;
    }
    unsigned char* p = blocks_.back().get() + used_;
    used_ += bytes;
    return p;
}

// Here an entry's rank field is the name's number, used as an index into `rank`. The reading
// position settles the last ties, since std::sort does not keep equal elements in order.
void SortedRows::sortEntries(const std::vector<std::uint32_t>& rank)
{
    std::sort(order_.begin(), order_.end(), [&rank](const Entry& a, const Entry& b) {
        if (rank[a.rank] != rank[b.rank])
            return rank[a.rank] < rank[b.rank];
        if (a.id != b.id)
            return a.id < b.id;
        return a.read < b.read;
    });
}

void SortedRows::spill()
{
    Chunk c;
    // Cleared so that a failure below does not report a code left by some earlier call.
    errno = 0;
    c.file = std::tmpfile();
    if (!c.file)
        fileFailure();
    // The stream uses this buffer until it is closed, so the chunk owns both; moving the chunk
    // leaves the buffer's address unchanged.
    c.buffer = std::make_unique_for_overwrite<char[]>(kChunkBuffer);
    std::setvbuf(c.file, c.buffer.get(), _IOFBF, kChunkBuffer);
    // Listed before anything is written, so that clear() closes the file even when a write throws.
    chunks_.push_back(std::move(c));
    std::FILE* f = chunks_.back().file;
    for (const Entry& e : order_) {
        const RecordHead h{e.rank, e.read, e.id, e.bytes};
        if (std::fwrite(&h, sizeof h, 1, f) != 1 || (e.bytes != 0 && std::fwrite(e.row, e.bytes, 1, f) != 1))
            fileFailure();
    }
    if (std::fflush(f) != 0)
        fileFailure();
    // The swap gives the entries' memory back, which clear() on the vector would not. count_ is
    // left alone: reading positions run on across chunks.
    std::vector<Entry>().swap(order_);
    blocks_.clear();
    used_ = capacity_ = held_ = 0;
}

void SortedRows::load(db::Statement& query, int columns, int nameColumn, int idColumn)
{
    clear();
    columns_ = columns;
    // Each distinct name once (its tag and bytes), numbered as first read.
    std::unordered_map<std::string, std::uint32_t, ViewHash, std::equal_to<>> names;
    std::vector<Name> distinct;
    std::string key;
    std::vector<std::string_view> texts(static_cast<size_t>(columns));
    std::vector<Type> types(static_cast<size_t>(columns));
    std::vector<QByteArray> blobs(static_cast<size_t>(columns)); // rare: read through QVariant
    QByteArray nameBlob;
    while (query.step()) {
        // First pass: the packed size of the row. An integer takes 9 bytes, a Null 1, a text of
        // 300 bytes 1 + 2 + 300 = 303. The second pass must write exactly what is counted here.
        size_t bytes = 0;
        for (int c = 0; c < columns; ++c) {
            types[c] = query.columnType(c);
            bytes += 1;
            if (types[c] == Type::Integer || types[c] == Type::Real) {
                bytes += 8;
            } else if (types[c] == Type::Text || types[c] == Type::Blob) {
                if (types[c] == Type::Blob) {
                    blobs[c] = query.column(c).toByteArray();
                    texts[c] = std::string_view(blobs[c].constData(), size_t(blobs[c].size()));
                } else {
                    texts[c] = query.columnUtf8(c);
                }
                bytes += lengthSize(texts[c].size()) + texts[c].size();
            }
        }
        unsigned char* const row = room(bytes);
        unsigned char* p = row;
        for (int c = 0; c < columns; ++c) {
            *p++ = tagOf(types[c]);
            if (types[c] == Type::Integer) {
                const qint64 v = query.columnInt64(c);
                std::memcpy(p, &v, 8);
                p += 8;
            } else if (types[c] == Type::Real) {
                const double v = query.column(c).toDouble();
                std::memcpy(p, &v, 8);
                p += 8;
            } else if (types[c] == Type::Text || types[c] == Type::Blob) {
                p = putLength(p, texts[c].size());
                std::memcpy(p, texts[c].data(), texts[c].size());
                p += texts[c].size();
            }
        }

        const Tag tag = tagOf(query.columnType(nameColumn));
        // The tag leads the key, so the text and the blob of the same bytes are different names.
        // Integer 1 and real 1.0 also get two numbers, and ranksOf then gives both one rank.
        key.assign(1, char(tag));
        if (tag == kInteger) {
            const qint64 v = query.columnInt64(nameColumn);
            key.append(reinterpret_cast<const char*>(&v), 8);
        } else if (tag == kReal) {
            const double v = query.column(nameColumn).toDouble();
            key.append(reinterpret_cast<const char*>(&v), 8);
        } else if (tag == kText) {
            key.append(query.columnUtf8(nameColumn));
        } else if (tag == kBlob) {
            nameBlob = query.column(nameColumn).toByteArray();
            key.append(nameBlob.constData(), size_t(nameBlob.size()));
        }
        auto it = names.find(std::string_view(key));
        if (it == names.end()) {
            it = names.emplace(key, std::uint32_t(distinct.size())).first;
            // The view points into the map's own key, which stays in place when the map grows;
            // `key` itself is overwritten by the next row.
            distinct.push_back({tag, std::string_view(it->first).substr(1)});
        }
        order_.push_back({it->second, std::uint32_t(count_), query.columnInt64(idColumn), row, bytes});
        ++count_;
        // Checked after the row is added, so a chunk may pass the budget by its last row. The
        // distinct names are not counted.
        held_ += bytes + sizeof(Entry);
        // A chunk over the budget is put in order with the names read so far and set aside.
        if (held_ >= budget_) {
            // Names read later may raise these ranks but never swap two of them or split a tie, so
            // the chunk is still in order under the final ranks of the merge.
            sortEntries(ranksOf(distinct));
            spill();
        }
    }
    const std::vector<std::uint32_t> rank = ranksOf(distinct);
    if (chunks_.empty()) {
        sortEntries(rank);
        return;
    }
    if (!order_.empty()) {
        // Once one chunk is on file, the rows left in memory become the last chunk, so the merge
        // has a single kind of source.
        sortEntries(rank);
        spill();
    }
    rank_ = rank;
    for (size_t c = 0; c < chunks_.size(); ++c) {
        // Back to the start, which a stream also needs between writing and reading; next() then
        // loads the chunk's first record for the heap to compare.
        if (std::fseek(chunks_[c].file, 0, SEEK_SET) != 0)
            fileFailure();
        if (chunks_[c].next())
            heap_.push_back(c);
    }
    // The standard heap keeps the largest element in front; with the arguments reversed, that is
    // the chunk whose record comes first.
    std::make_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) { return before(chunks_[b], chunks_[a]); });
}

// Must order exactly as sortEntries does, or the chunks would not be sorted in the merge's own
// terms.
bool SortedRows::before(const Chunk& a, const Chunk& b) const
{
    if (rank_[a.name] != rank_[b.name])
        return rank_[a.name] < rank_[b.name];
    if (a.id != b.id)
        return a.id < b.id;
    return a.read < b.read;
}

// `i` must be below the number of rows read. After a spill it must not go down either, as passed
// records are not read again; asking for the same row twice is fine.
void SortedRows::row(qint64 i, std::vector<RowValue>& out)
{
    if (chunks_.empty()) {
        decode(order_[size_t(i)].row, out);
        return;
    }
    // The merge: the chunk on top holds row next_.
    const auto later = [this](size_t a, size_t b) { return before(chunks_[b], chunks_[a]); };
    for (; next_ < i; ++next_) {
        // The front chunk moves to the back, out of the heap, before it reads on: changing its
        // record in place would break the heap. An exhausted chunk is dropped.
        std::pop_heap(heap_.begin(), heap_.end(), later);
        if (chunks_[heap_.back()].next())
            std::push_heap(heap_.begin(), heap_.end(), later);
        else
            heap_.pop_back();
    }
    decode(chunks_[heap_.front()].row.data(), out);
}

// Text and blob values are views into the packed row: in a merge they last until that chunk reads
// its next record, otherwise until the blocks are released. Only the member that goes with the
// type is set; the others keep what `out` held before.
void SortedRows::decode(const unsigned char* p, std::vector<RowValue>& out) const
{
    out.resize(size_t(columns_));
    for (RowValue& v : out) {
        const auto tag = static_cast<Tag>(*p++);
        switch (tag) {
        case kNull:
            v.type = Type::Null;
            break;
        case kInteger:
            v.type = Type::Integer;
            std::memcpy(&v.integer, p, 8);
            p += 8;
            break;
        case kReal:
            v.type = Type::Real;
            std::memcpy(&v.real, p, 8);
            p += 8;
            break;
        case kText:
        case kBlob: {
            v.type = tag == kText ? Type::Text : Type::Blob;
            size_t n = 0;
            p = getLength(p, n);
            v.bytes = std::string_view(reinterpret_cast<const char*>(p), n);
            p += n;
            break;
        }
        }
    }
}

void SortedRows::clear()
{
    blocks_.clear();
    used_ = capacity_ = held_ = 0;
    std::vector<Entry>().swap(order_);
    // Files are closed while their buffers still exist; dropping the chunks first would free
    // memory the streams use.
    for (Chunk& c : chunks_)
        std::fclose(c.file);
    chunks_.clear();
    rank_.clear();
    heap_.clear();
    count_ = next_ = 0;
}

} // namespace qor::exporting
