/*
 * Keeps file changes in step with a database transaction by splitting them around the commit.
 * Before it, files only move to hidden aside names and a PendingWork notes what is to become of
 * them; after it, finish() has that work carried out. Deletions go through setAside, record,
 * commit and finish; renames through add, apply, commit and finish. Until finish() the list of
 * moves in memory drives the way back, which the destructors also take. After a crash that list is
 * gone, so the start-up sweep reads the original names out of the aside names.
 */
#include "history/FileRemoval.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/process/StageHook.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <utility>

#include <cerrno>

namespace qor::history {

namespace {

// ".<name>.<tag>-<12 hex digits>" beside the file: listings skip it, and it keeps the name.
QString asideName(const QString& path, const char* tag)
{
    // "/imp/a.txt" with the tag "excluir" becomes "/imp/.a.txt.excluir-" and 12 hex digits. The
    // Id128 form has no braces or dashes, so its first 12 characters are all hex digits.
    // originalOf must match this form: with a tag missing from its pattern, the sweep would pass
    // the file over.
    const QFileInfo fi(path);
    return fi.absolutePath() + "/." + fi.fileName() + "." + tag + "-" +
           QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The name an aside name keeps, or empty for any other name.
QString originalOf(const QString& asideFileName)
{
    // The name part is greedy and may hold dots itself: ".a.b.txt.excluir-0123456789ab" gives
    // "a.b.txt".
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.(excluir|renomear)-[0-9a-f]{12}$"));
    const QRegularExpressionMatch m = re.match(asideFileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool renameNoReplace(const QString& from, const QString& to, QString* error)
{
    // `error` is written only on failure. A taken name gets its own text, because that is the case
    // a user can resolve.
    const int err = paths::renameNoReplace(from, to);
    if (err == 0)
        return true;
    *error = err == EEXIST ? QStringLiteral("já existe um arquivo com o nome %1").arg(QFileInfo(to).fileName())
                           : SystemErrorText(err);
    return false;
}

QString putBack(const QString& aside, const QString& original)
{
    QString error;
    // If another file has taken the original name meanwhile, it is not overwritten: the file stays
    // under its aside name, and the message gives both names.
    if (renameNoReplace(aside, original, &error))
        return {};
    return QStringLiteral("Não foi possível devolver o arquivo %1 ao seu nome (%2): %3")
        .arg(QFileInfo(original).fileName(), QFileInfo(aside).fileName(), error);
}

platform::StageHook<RemovalStage> gStageHook;
} // namespace

void ReachRemovalStage(RemovalStage stage)
{
    gStageHook.reach(stage);
}

namespace testing {
void setRemovalStageHook(std::function<void(RemovalStage)> hook)
{
    gStageHook.set(std::move(hook));
}
} // namespace testing

FileRemoval::FileRemoval(db::Database& index) : index_(index), work_(kRemovalRoutine) {}

FileRemoval::~FileRemoval()
{
    // The lines of failures are lost here, so a caller that wants to report them calls restore()
    // itself; the list is then empty and this call does nothing.
    restore();
}

QString FileRemoval::setAside(const QString& path)
{
    const QString aside = asideName(path, "excluir");
    QString error;
    if (!renameNoReplace(path, aside, &error))
        return QStringLiteral("Não foi possível excluir o arquivo %1: %2").arg(QFileInfo(path).fileName(), error);
    // Noted only after the move succeeded, so restore() never handles a file that did not move.
    // The pending deletion names the aside file, not the original path.
    moved_.append({path, aside});
    work_.remove(aside);
    return {};
}

void FileRemoval::record()
{
    // With nothing set aside no record is written, and finish() later returns at once.
    if (!work_.isEmpty())
        work_.record(index_);
}

QStringList FileRemoval::restore()
{
    QStringList failed;
    for (int i = moved_.size() - 1; i >= 0; --i)
        if (const QString e = putBack(moved_[i].aside, moved_[i].original); !e.isEmpty())
            failed << e;
    // Files that could not go back are forgotten too: a second call neither retries nor reports
    // them.
    moved_.clear();
    return failed;
}

QStringList FileRemoval::finish()
{
    // From here the record answers for the files. Emptying the list first keeps the destructor
    // from putting deleted files back, even if the work below throws.
    moved_.clear();
    if (work_.id() == 0)
        return {};
    // The finished work is swapped for a fresh one, so its entries are not carried into a later
    // use of this object.
    return std::exchange(work_, core::PendingWork(kRemovalRoutine)).finish(index_).all();
}

FileRenames::FileRenames(db::Database& index) : index_(index), work_(kRemovalRoutine) {}

FileRenames::~FileRenames()
{
    undo();
}

// Moving every file aside before any new name is checked lets names inside the plan be exchanged:
// with A to B and B to A, both names are free by the time they are looked at. The new names are
// only recorded here; the files take them in finish().
QString FileRenames::apply()
{
    QString error, failedName;
    // The counter advances only after a successful move, so after a break it equals the number of
    // files that undo() has to bring back.
    for (; temped_ < plan_.size(); ++temped_) {
        Step& s = plan_[temped_];
        s.temp = asideName(s.from, "renomear");
        if (!renameNoReplace(s.from, s.temp, &error)) {
            failedName = QFileInfo(s.from).fileName();
            break;
        }
    }
    // With every file aside, a new name still taken belongs to a file outside the plan.
    if (failedName.isEmpty()) {
        for (const Step& s : plan_)
            if (QFileInfo::exists(s.to)) {
                failedName = QFileInfo(s.from).fileName();
                error = QStringLiteral("já existe um arquivo com o nome %1").arg(QFileInfo(s.to).fileName());
                break;
            }
    }
    if (failedName.isEmpty()) {
        for (const Step& s : plan_)
            work_.rename(s.temp, s.to, false);
        if (!work_.isEmpty())
            work_.record(index_);
        return {};
    }
    QStringList lines{QStringLiteral("Não foi possível renomear o arquivo %1: %2").arg(failedName, error)};
    // undo() also empties the plan, so another attempt has to add its steps again.
    lines << undo();
    return lines.join('\n');
}

QStringList FileRenames::finish()
{
    // Resetting the counter leaves the destructor's undo() nothing to reverse once the new names
    // are committed.
    temped_ = 0;
    plan_.clear();
    if (work_.id() == 0)
        return {};
    return std::exchange(work_, core::PendingWork(kRemovalRoutine)).finish(index_).all();
}

QStringList FileRenames::undo()
{
    QStringList failed;
    // Steps from `temped_` on never moved, so only those before it go back, last one first.
    for (int i = temped_ - 1; i >= 0; --i)
        if (const QString e = putBack(plan_[i].temp, plan_[i].from); !e.isEmpty())
            failed << e;
    temped_ = 0;
    plan_.clear();
    return failed;
}

namespace {
QStringList putBackUnrecorded(const QString& importDir, const QSet<QString>& held)
{
    QStringList failed;
    const QDir dir(importDir);
    // An empty path must stop here, since QDir takes it as the current directory and the sweep
    // would run there.
    if (importDir.isEmpty() || !dir.exists())
        return failed;
    // Aside names start with a dot, so without QDir::Hidden they would not be listed on Unix.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString original = originalOf(name);
        // `held` is compared with bare file names, not paths. A held file belongs to a committed
        // change; putting it back would undo that change on disk and leave its record without the
        // file.
        if (original.isEmpty() || held.contains(name))
            continue;
        if (const QString e = putBack(dir.filePath(name), dir.filePath(original)); !e.isEmpty())
            failed << e;
    }
    return failed;
}
} // namespace

QStringList SetAsideLeftovers(const QSet<QString>& held)
{
    return putBackUnrecorded(core::config().importDirectory(), held);
}

} // namespace qor::history
