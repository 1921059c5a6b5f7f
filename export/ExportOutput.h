#pragma once
// The export file: a fixed-width text file (Windows-1252, CR LF) or a workbook of text cells.
// Both are written and flushed under a hidden temporary name beside the target (tag kExportTag);
// the run commits its marks with a record of the rename, which gives the file the target's name
// then or, after a crash, at the next start.
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace qor::exporting {

inline const QString kExportTag = QStringLiteral("exportando");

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
    // The finished file's temporary name.
    const QString& tempPath() const { return temp_; }
    // Throws Failure when the target's name cannot be given to the file (a folder stands there):
    // checked before the marks' commit.
    void checkTarget() const;
    // The marks and the record of the rename are committed: the file is never dropped any more.
    void hold() { held_ = true; }
    // Drops the temporary file (after a failure before the marks' commit).
    virtual void discard() noexcept;
    const QString& target() const { return target_; }

protected:
    // Reserves the temporary name (throws Failure).
    explicit ExportOutput(const QString& target);
    QString temp_;

private:
    QString target_;
    bool held_ = false;
};

// Removes what killed runs left in `folder` under temporary names for the file `name` (for every
// file when empty), the names of earlier versions included, but the names in `held` (kept records).
// Returns a line per name that could not be removed.
QStringList RemoveExportLeftovers(const QString& folder, const QSet<QString>& held, const QString& name = {});

// A text file at `target` (created under a temporary name beside it).
std::unique_ptr<ExportOutput> OpenTextOutput(const QString& target);

// A workbook at `target`: the header's cells in row 1, each record's from row 2, the trailer's in
// the row after the last record; every cell a text.
std::unique_ptr<ExportOutput> OpenWorkbookOutput(const QString& target);

} // namespace qor::exporting
