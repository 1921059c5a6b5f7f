#pragma once
// The export file: a fixed-width text file (Windows-1252, CR LF) or a workbook of text cells.
// Both are written under a temporary name in the destination folder; publish() puts the file
// over the target, keeping the old one until the run's marks are committed.
#include <QString>
#include <QStringList>
#include <memory>

namespace qor::exporting {

class ExportOutput {
public:
    virtual ~ExportOutput();
    // Each throws Failure when the file cannot be written.
    virtual void header(const QString& line, const QStringList& cells) = 0;
    virtual void record(const QString& line, const QStringList& cells) = 0;
    virtual void trailer(const QString& line, const QStringList& cells) = 0;
    // Whether the cells are read (a text file takes the lines only).
    virtual bool wantsCells() const = 0;
    // Everything on disk under the temporary name.
    virtual void finish() = 0;
    // The new file takes the target's name; the old one is kept aside.
    void publish();
    // Undoes publish(): the old file (or none) is back at the target.
    void restore() noexcept;
    // The old file is dropped; the new one stays.
    void keep() noexcept;
    // Drops the temporary file (after a failure before publish()).
    virtual void discard() noexcept = 0;
    const QString& target() const { return target_; }

protected:
    explicit ExportOutput(const QString& target) : target_(target) {}
    // Renames the finished file over the target (throws Failure).
    virtual void rename() = 0;

private:
    QString target_;
    QString backup_;
    bool published_ = false;
};

// A text file at `target` (created under a temporary name beside it).
std::unique_ptr<ExportOutput> OpenTextOutput(const QString& target);

// A workbook at `target`: the header's cells in row 1, each record's from row 2, the trailer's in
// the row after the last record; every cell a text.
std::unique_ptr<ExportOutput> OpenWorkbookOutput(const QString& target);

} // namespace qor::exporting
