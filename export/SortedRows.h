#pragma once
// The transaction section's rows read once from the statement into memory of their own and put
// in the section's order: card holder name under the engine's case-blind comparison (Null first,
// then numbers, texts, blobs), then transaction number, rows equal in both in the order read.
// The query's read ends before a record is written, so the run's marks can be made meanwhile.
// Rows beyond the memory budget are sorted in chunks, each written to an unnamed temporary file,
// and merged as they are read back: the memory stays bounded whatever the statement's size.
#include "platform/db/Database.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace qor::exporting {

// One stored value of a row.
struct RowValue {
    db::Statement::Type type = db::Statement::Type::Null;
    qint64 integer = 0;
    double real = 0;
    std::string_view bytes; // Text (UTF-8) and Blob
};

class SortedRows {
public:
    // Row bytes kept in memory at most before a chunk goes to a temporary file.
    static constexpr size_t kMemoryBudget = size_t(64) << 20;
    explicit SortedRows(size_t memoryBudget = kMemoryBudget) : budget_(memoryBudget) {}
    ~SortedRows();
    SortedRows(const SortedRows&) = delete;
    SortedRows& operator=(const SortedRows&) = delete;

    // Steps `query` to its end, keeping its first `columns` columns; `nameColumn` and `idColumn`
    // (an integer) give the order. Throws db::Error as the query does, or when a temporary file
    // cannot be written.
    void load(db::Statement& query, int columns, int nameColumn, int idColumn);
    qint64 size() const { return count_; }
    // The values of the i-th row in order, into `out` (texts valid until the next call). `i` never
    // goes back: rows are read in order, once.
    void row(qint64 i, std::vector<RowValue>& out);
    // Releases the memory and the temporary files.
    void clear();

private:
    struct Entry {
        std::uint32_t rank; // of the holder name: while loading, its number in the order first read
        std::uint32_t read; // position in the query's order
        qint64 id;
        const unsigned char* row;
        size_t bytes;
    };
    // One sorted chunk in its temporary file, read back a row at a time.
    struct Chunk {
        std::FILE* file = nullptr;
        std::unique_ptr<char[]> buffer;
        std::uint32_t name = 0, read = 0;
        qint64 id = 0;
        std::vector<unsigned char> row;
        bool next();
    };
    unsigned char* room(size_t bytes);
    void sortEntries(const std::vector<std::uint32_t>& rank);
    void spill();
    void decode(const unsigned char* p, std::vector<RowValue>& out) const;
    bool before(const Chunk& a, const Chunk& b) const;

    size_t budget_;
    int columns_ = 0;
    qint64 count_ = 0, next_ = 0;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t used_ = 0, capacity_ = 0, held_ = 0;
    std::vector<Entry> order_;
    std::vector<Chunk> chunks_;
    std::vector<std::uint32_t> rank_; // final rank of each name number, once chunks were written
    std::vector<size_t> heap_;        // chunks by their current row, for the merge
};

} // namespace qor::exporting
