#pragma once
// The transaction section's rows read once from the statement into memory of their own and put
// in the section's order: card holder name under the engine's case-blind comparison (Null first,
// then numbers, texts, blobs), then transaction number, rows equal in both in the order read.
// The query's read ends before a record is written, so the run's marks can be made meanwhile.
#include "platform/db/Database.h"

#include <cstdint>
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
    // Steps `query` to its end, keeping its first `columns` columns; `nameColumn` and `idColumn`
    // (an integer) give the order. Throws db::Error as the query does.
    void load(db::Statement& query, int columns, int nameColumn, int idColumn);
    qint64 size() const { return qint64(order_.size()); }
    // The values of the i-th row in order, into `out` (texts valid while the rows are kept).
    void row(qint64 i, std::vector<RowValue>& out) const;
    // Releases the memory.
    void clear();

private:
    struct Entry {
        std::uint32_t rank; // of the holder name
        std::uint32_t read; // position in the query's order
        qint64 id;
        const unsigned char* row;
    };
    unsigned char* room(size_t bytes);

    int columns_ = 0;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t used_ = 0, capacity_ = 0;
    std::vector<Entry> order_;
};

} // namespace qor::exporting
