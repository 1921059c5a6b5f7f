#include "history/FileRemoval.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementWrite.h"
#include "platform/failure/Failure.h"
#include "platform/process/StageHook.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace qor::history {

namespace {
const QString kTable = QString::fromLatin1(kAsideTable);

// ".<name>.<tag>-<12 hex digits>" beside the file: listings skip it, and it keeps the name.
QString asideName(const QString& path, const char* tag)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + "/." + fi.fileName() + "." + tag + "-" +
           QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The name an aside name keeps, or empty for any other name.
QString originalOf(const QString& asideFileName)
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.(excluir|renomear)-[0-9a-f]{12}$"));
    const QRegularExpressionMatch m = re.match(asideFileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

void ensureTable(db::Database& index)
{
    index.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (path TEXT PRIMARY KEY, target TEXT)").arg(kTable));
}

void record(db::Database& index, const QString& aside, const QString& target)
{
    index.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (path, target) VALUES (?, ?)").arg(kTable),
               {aside, target.isEmpty() ? QVariant() : QVariant(target)});
}

void forget(db::Database& index, const QString& aside)
{
    try {
        index.exec(QStringLiteral("DELETE FROM %1 WHERE path = ?").arg(kTable), {aside});
    } catch (const db::Error&) {
        // The record of a finished file only makes the next start look at a file that is gone.
    }
}

// rename(2) without replacing an existing target.
bool renameNoReplace(const QString& from, const QString& to, QString* error)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: check first, then rename.
        if (QFileInfo::exists(to)) {
            errno = EEXIST;
        } else {
            rc = std::rename(f.constData(), t.constData());
        }
    }
    if (rc == 0)
        return true;
    *error = errno == EEXIST ? QStringLiteral("já existe um arquivo com o nome %1").arg(QFileInfo(to).fileName())
                             : QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QString putBack(const QString& aside, const QString& original)
{
    QString error;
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

FileRemoval::FileRemoval(db::Database& index) : index_(index)
{
    ensureTable(index_);
}

FileRemoval::~FileRemoval()
{
    restore();
}

QString FileRemoval::setAside(const QString& path)
{
    const QString aside = asideName(path, "excluir");
    QString error;
    if (!renameNoReplace(path, aside, &error))
        return QStringLiteral("Não foi possível excluir o arquivo %1: %2").arg(QFileInfo(path).fileName(), error);
    moved_.append({path, aside});
    record(index_, aside, {});
    return {};
}

QStringList FileRemoval::restore()
{
    QStringList failed;
    for (int i = moved_.size() - 1; i >= 0; --i)
        if (const QString e = putBack(moved_[i].aside, moved_[i].original); !e.isEmpty())
            failed << e;
    moved_.clear();
    return failed;
}

QStringList FileRemoval::finish()
{
    QStringList failed;
    for (const Moved& m : moved_) {
        if (!QFile::remove(m.aside) && QFileInfo::exists(m.aside))
            failed << QStringLiteral("Não foi possível excluir o arquivo %1.").arg(QFileInfo(m.original).fileName());
        else
            forget(index_, m.aside);
    }
    moved_.clear();
    return failed;
}

FileRenames::FileRenames(db::Database& index) : index_(index)
{
    ensureTable(index_);
}

FileRenames::~FileRenames()
{
    undo();
}

QString FileRenames::apply()
{
    QString error, failedName;
    for (; temped_ < plan_.size(); ++temped_) {
        Step& s = plan_[temped_];
        s.temp = asideName(s.from, "renomear");
        if (!renameNoReplace(s.from, s.temp, &error)) {
            failedName = QFileInfo(s.from).fileName();
            break;
        }
        record(index_, s.temp, s.to);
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
    if (failedName.isEmpty())
        return {};
    QStringList lines{QStringLiteral("Não foi possível renomear o arquivo %1: %2").arg(failedName, error)};
    lines << undo();
    return lines.join('\n');
}

QStringList FileRenames::finish()
{
    QStringList failed;
    for (int i = 0; i < temped_; ++i) {
        QString error;
        if (renameNoReplace(plan_[i].temp, plan_[i].to, &error))
            forget(index_, plan_[i].temp);
        else
            failed << QStringLiteral("Não foi possível dar o nome %1 ao arquivo %2: %3")
                          .arg(QFileInfo(plan_[i].to).fileName(), QFileInfo(plan_[i].from).fileName(), error);
    }
    temped_ = 0;
    plan_.clear();
    return failed;
}

QStringList FileRenames::undo()
{
    QStringList failed;
    for (int i = temped_ - 1; i >= 0; --i)
        if (const QString e = putBack(plan_[i].temp, plan_[i].from); !e.isEmpty())
            failed << e;
    temped_ = 0;
    plan_.clear();
    return failed;
}

QStringList RecoverSetAsideFiles(const QString& importDir)
{
    QStringList failed;
    // Opened for writing first: a change cut short before its commit is rolled back, records and all.
    db::Database index = core::openIndex();
    ensureTable(index);

    // Committed: each file to its end.
    QStringList recorded;
    db::RecordSet rs = index.query(QStringLiteral("SELECT path, target FROM %1 ORDER BY rowid").arg(kTable));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString aside = rs.text("path"), target = rs.text("target");
        recorded << QFileInfo(aside).absoluteFilePath();
        if (!QFileInfo::exists(aside)) {
            forget(index, aside);
            continue;
        }
        QString error;
        if (target.isEmpty() ? QFile::remove(aside) : renameNoReplace(aside, target, &error)) {
            forget(index, aside);
            continue;
        }
        const QString name = originalOf(QFileInfo(aside).fileName());
        failed << (target.isEmpty() ? QStringLiteral("Não foi possível excluir o arquivo %1.").arg(name)
                                    : QStringLiteral("Não foi possível dar o nome %1 ao arquivo %2: %3")
                                          .arg(QFileInfo(target).fileName(), name, error));
    }

    // Never committed: back under the name it keeps.
    const QDir dir(importDir);
    if (importDir.isEmpty() || !dir.exists())
        return failed;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString original = originalOf(name);
        if (original.isEmpty() || recorded.contains(QFileInfo(dir.filePath(name)).absoluteFilePath()))
            continue;
        if (const QString e = putBack(dir.filePath(name), dir.filePath(original)); !e.isEmpty())
            failed << e;
    }
    return failed;
}

void RecoverImportFolder()
{
    QStringList failed;
    try {
        const QString importDir = core::config().reload().orThrow().importDirectory;
        if (!importDir.trimmed().isEmpty())
            import::RecoverInterruptedImports(importDir);
        failed = RecoverSetAsideFiles(importDir);
    } catch (const std::exception& e) {
        failed << FormatFailure(e, FailureLayout::TextNumber);
    }
    if (!failed.isEmpty())
        ui::MsgBox(QStringLiteral("Não foi possível concluir a recuperação da pasta de importação:\n") +
                       failed.join('\n'),
                   ui::Exclamation);
}

} // namespace qor::history
