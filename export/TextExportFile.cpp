/*
 * Gathers encoded lines in memory and writes them in chunks to a temporary file, which commit()
 * renames at once or keep() leaves for a batch to rename. A batch goes through begin(), which
 * marks the folder in the index database, add(), which queues one rename per finished file, and
 * finish(), which commits the record of the renames before doing them. Until that commit the batch
 * owns the temporary files and its destructor removes them; afterwards the record answers for
 * them.
 */
#include "export/TextExportFile.h"

#include "core/Databases.h"
#include "core/TextHelpers.h"
#include "import/Cp1252.h"
#include "platform/failure/Failure.h"
#include "platform/process/StageHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qor::exporting {

namespace {
// Bytes gathered before one write to the file.
constexpr qsizetype kChunk = 64 * 1024;
// Shared by open() and begin(): the temporary files and the folder's mark have to carry the same
// tag for a recovery to match them.
const QString kTag = QStringLiteral("gravando");
platform::StageHook<> gRecorded;

// Gives folders one spelling, so that begin() and add() can compare them as text: "/a/b/../c"
// becomes "/a/c". Links are not resolved, so a folder reached through one counts as another
// folder.
QString absoluteFolder(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString outsideFolderText(const QString& path, const QString& folder)
{
    return QStringLiteral("%1 não está na pasta %2, onde os arquivos desta exportação são gravados.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder));
}
} // namespace

namespace testing {
void setFileBatchRecordedHook(std::function<void()> hook)
{
    gRecorded.set(std::move(hook));
}
} // namespace testing

TextExportFile::~TextExportFile()
{
    discard();
}

bool TextExportFile::open(const QString& target)
{
    discard();
    target_ = target;
    failed_ = false;
    buffer_.reserve(kChunk + 1024);
    // Hidden, owner-only (the files hold card numbers) and made exclusively: a link planted at the
    // name is never followed, and no "*.txt" listing sees the file while it is written.
    temp_ = paths::TempFile(target, kTag);
    failed_ = !temp_.isOpen();
    return !failed_;
}

bool TextExportFile::line(const QString& text)
{
    if (failed_ || !temp_.isOpen())
        return false;
    buffer_ += import::cp1252::encode(text);
    buffer_ += "\r\n";
    // True means the line was taken, not that it is on disk: a full disk may show only at a later
    // line, or in commit() or keep().
    return buffer_.size() < kChunk || flush();
}

bool TextExportFile::utf8Line(std::string_view utf8)
{
    // ASCII bytes are the same in UTF-8 and Windows-1252, so they are copied without a conversion;
    // other text takes the way through line().
    if (!core::IsAscii(utf8))
        return line(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    if (failed_ || !temp_.isOpen())
        return false;
    buffer_.append(utf8.data(), qsizetype(utf8.size()));
    buffer_ += "\r\n";
    return buffer_.size() < kChunk || flush();
}

bool TextExportFile::flush()
{
    if (!temp_.write(buffer_)) {
        // Stays set until the next open(), so that no later line is added after a gap.
        failed_ = true;
        return false;
    }
    buffer_.clear();
    return true;
}

bool TextExportFile::commit()
{
    if (failed_ || !temp_.isOpen() || !flush()) {
        discard();
        return false;
    }
    failed_ = !temp_.commit().isEmpty();
    return !failed_;
}

QString TextExportFile::keep()
{
    // The steps stop at the first failure, and a failed close counts as a failed write: the file
    // is dropped rather than handed on.
    if (failed_ || !temp_.isOpen() || !flush() || !temp_.closeFd()) {
        discard();
        return {};
    }
    return temp_.keep();
}

void TextExportFile::discard() noexcept
{
    temp_.discard();
    buffer_.clear();
}

FileBatch::~FileBatch()
{
    // Files go before the mark: if the process ended between the two steps the other way round,
    // nothing would name the files left in the folder.
    dropFiles();
    if (marked_) {
        try {
            db::Database index = core::openIndex();
            work_.forgetMark(index);
        } catch (...) {
            // The next start removes what the mark names.
        }
    }
}

QString FileBatch::begin(const QString& folder)
{
    if (marked_)
        return absoluteFolder(folder) == folder_ ? QString() : outsideFolderText(folder, folder_);
    try {
        // A file an earlier run lost is told once; only one that may still take its name holds this run.
        const core::RecoveryReport earlier = core::RecoverInterruptedWork(kAssistantRoutine, {});
        if (!earlier.notDone.isEmpty())
            return earlier.notDone.join(QStringLiteral("\r\n"));
        core::TellLost(earlier.lost);
        db::Database index = core::openIndex();
        work_.markTemporaries(index, QDir(folder).absolutePath(), kTag);
        // Set only once the mark is written: after an exception the batch stays unmarked, and the
        // next begin() tries again.
        marked_ = true;
        folder_ = absoluteFolder(folder);
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return {};
}

bool FileBatch::open(TextExportFile& file, const QString& target, QString* error)
{
    *error = begin(QFileInfo(target).absolutePath());
    return error->isEmpty() && file.open(target);
}

bool FileBatch::add(TextExportFile& file)
{
    const QString target = file.target();
    // The mark covers one folder, so a file elsewhere would escape the recovery; it is refused
    // before its name is kept.
    if (!marked_ || absoluteFolder(QFileInfo(target).absolutePath()) != folder_) {
        file.discard();
        return false;
    }
    const QString temp = file.keep();
    if (temp.isEmpty())
        return false;
    temps_ << temp;
    work_.rename(temp, target);
    return true;
}

QString FileBatch::finish()
{
    if (temps_.isEmpty())
        return {};
    QStringList failed;
    try {
        db::Database index = core::openIndex();
        {
            // If this commit throws, temps_ and marked_ are unchanged, and the destructor still
            // removes the files and the mark.
            db::Transaction tx(index);
            work_.record(index);
            tx.commit();
        }
        // From here the record names the files, so the destructor must leave them alone even if a
        // rename below fails.
        temps_.clear();
        marked_ = false;
        gRecorded.reach();
        // The batch gets fresh pending work and, being unmarked, can begin again. An empty list of
        // failures joins to empty text, which means success.
        failed = std::exchange(work_, core::PendingWork(kAssistantRoutine)).finish(index).all();
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    return failed.join(QStringLiteral("\r\n"));
}

void FileBatch::dropFiles() noexcept
{
    for (const QString& temp : std::exchange(temps_, {}))
        QFile::remove(temp);
}

} // namespace qor::exporting
