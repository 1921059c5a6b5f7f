#include "history/FileRemoval.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace qor::history {

namespace {
QString asideName(const QString& path, const char* tag)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + "/." + fi.fileName() + "." + tag + "-" +
           QUuid::createUuid().toString(QUuid::Id128).left(12);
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
} // namespace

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
    return {};
}

void FileRemoval::restore()
{
    for (int i = moved_.size() - 1; i >= 0; --i) {
        QString ignored;
        renameNoReplace(moved_[i].aside, moved_[i].original, &ignored);
    }
    moved_.clear();
}

QStringList FileRemoval::finish()
{
    QStringList failed;
    for (const Moved& m : moved_)
        if (!QFile::remove(m.aside) && QFileInfo::exists(m.aside))
            failed << QStringLiteral("Não foi possível excluir o arquivo %1.").arg(QFileInfo(m.original).fileName());
    moved_.clear();
    return failed;
}

FileRenames::~FileRenames()
{
    undo();
}

QString FileRenames::apply()
{
    // Two passes through temporary names, so that one file may take a name another one leaves.
    QString error;
    int temped = 0;
    for (; temped < plan_.size(); ++temped) {
        Step& s = plan_[temped];
        s.temp = asideName(s.from, "renomear");
        if (!renameNoReplace(s.from, s.temp, &error))
            break;
    }
    if (temped == plan_.size()) {
        for (; done_ < plan_.size(); ++done_)
            if (!renameNoReplace(plan_[done_].temp, plan_[done_].to, &error))
                break;
        if (done_ == plan_.size())
            return {};
    }
    const QString failedName = QFileInfo(plan_[temped < plan_.size() ? temped : done_].from).fileName();
    rollback(temped);
    return QStringLiteral("Não foi possível renomear o arquivo %1: %2").arg(failedName, error);
}

void FileRenames::undo()
{
    rollback(done_);
}

void FileRenames::rollback(int temped)
{
    // Back to the old names: the finished ones first, then those still under a temporary name.
    for (int i = done_ - 1; i >= 0; --i) {
        QString ignored;
        renameNoReplace(plan_[i].to, plan_[i].temp, &ignored);
    }
    for (int i = temped - 1; i >= 0; --i) {
        QString ignored;
        renameNoReplace(plan_[i].temp, plan_[i].from, &ignored);
    }
    done_ = 0;
    plan_.clear();
}

} // namespace qor::history
