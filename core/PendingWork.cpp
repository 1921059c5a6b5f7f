#include "core/PendingWork.h"

#include "core/Databases.h"

#include "platform/failure/Failure.h"
#include "platform/paths/Leftovers.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace qor::core {

namespace {

const QString kKind = QStringLiteral("k");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kStamp = QStringLiteral("stamp");
const QString kMark = QStringLiteral("temporaries");

QString table(const QString& schema)
{
    return db::quoteIdentifier(schema) + '.' + QString::fromLatin1(kPendingTable);
}

// Databases made before the table was shipped get it with their first record.
void ensureTable(db::Database& conn, const QString& schema)
{
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " routine TEXT NOT NULL, work TEXT NOT NULL)")
                  .arg(table(schema)));
}

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Numbers as texts: an inode does not fit a JSON number.
QJsonArray stampJson(const paths::FileStamp& s)
{
    return {QString::number(s.device), QString::number(s.inode), QString::number(s.size),
            QString::number(s.modifiedNs)};
}

paths::FileStamp stampFrom(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return {};
    return {a[0].toString().toULongLong(), a[1].toString().toULongLong(), a[2].toString().toLongLong(),
            a[3].toString().toLongLong()};
}

// What a copy keeps of its source: the size and the modification time.
bool sameContent(const paths::FileStamp& a, const paths::FileStamp& b)
{
    return a.size >= 0 && a.size == b.size && a.modifiedNs / 1000000 == b.modifiedNs / 1000000;
}

// rename(2), without replacing an existing target when `replace` is false.
bool renameFile(const QString& from, const QString& to, bool replace)
{
    if (replace)
        return std::rename(local(from).constData(), local(to).constData()) == 0;
    if (::renameat2(AT_FDCWD, local(from).constData(), AT_FDCWD, local(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check first, then rename.
    struct stat st {};
    if (::lstat(local(to).constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(local(from).constData(), local(to).constData()) == 0;
}

QString cannotWrite(const QString& target, const QString& why)
{
    return QStringLiteral("Não foi possível gravar %1: %2").arg(target, why);
}

// One step; an error text when it is not done. Folders whose entries changed go to `changed`.
QString doStep(const QJsonObject& step, QSet<QString>& changed)
{
    const QString kind = step.value(kKind).toString();
    const QString from = step.value(kFrom).toString(), to = step.value(kTo).toString();
    if (kind == QLatin1String("rename")) {
        const bool stamped = step.contains(kStamp);
        const paths::FileStamp recorded = stampFrom(step.value(kStamp));
        const paths::FileStamp atTarget = paths::stampOf(to), atTemp = paths::stampOf(from);
        if (stamped ? atTarget == recorded : atTemp.size < 0 && atTarget.size >= 0)
            return {};
        if (stamped ? atTemp != recorded : atTemp.size < 0)
            return cannotWrite(
                to, QStringLiteral("o arquivo temporário %1 não está disponível").arg(QFileInfo(from).fileName()));
        if (!renameFile(from, to, step.value("replace").toBool(true)))
            return cannotWrite(to, errno == EEXIST ? QStringLiteral("já existe um arquivo com esse nome")
                                                   : errorText(errno));
        changed.insert(QFileInfo(to).absolutePath());
        return {};
    }
    if (kind == QLatin1String("copy")) {
        const paths::FileStamp recorded = stampFrom(step.value(kStamp));
        if (sameContent(paths::stampOf(to), recorded))
            return {};
        if (!sameContent(paths::stampOf(from), recorded))
            return QStringLiteral("Arquivo não encontrado: ") + from;
        paths::TempFile copy(to, step.value("tag").toString());
        if (!copy.isOpen())
            return QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(from, to, errorText(copy.error()));
        QString error = copy.copyFrom(from);
        if (error.isEmpty())
            error = copy.commit();
        return error;
    }
    if (kind == QLatin1String("remove")) {
        if (::unlink(local(from).constData()) == 0) {
            changed.insert(QFileInfo(from).absolutePath());
            return {};
        }
        if (errno == ENOENT)
            return {};
        return kRemovalFailed + QStringLiteral("%1: %2").arg(from, errorText(errno));
    }
    return {}; // rows: added with the end of the record
}

// A row's value as it was given: JSON keeps whole numbers as doubles.
QVariant paramOf(const QJsonValue& p)
{
    if (p.isNull())
        return {};
    if (p.isDouble() && p.toDouble() == double(p.toInteger()))
        return p.toInteger();
    return p.toVariant();
}

bool isSteps(const QJsonObject& work)
{
    return work.contains("steps") || work.contains("temp") || work.contains("copies");
}

// The steps of a record; those of earlier versions (a rename of "temp" to "target", a list of
// "copies") read as renames known only by their names.
QJsonArray stepsOf(const QJsonObject& work)
{
    if (work.contains("steps"))
        return work.value("steps").toArray();
    QJsonArray steps;
    const auto legacy = [&steps](const QJsonValue& v) {
        steps.append(QJsonObject{{kKind, "rename"}, {kFrom, v["temp"].toString()}, {kTo, v["target"].toString()}});
    };
    if (work.contains("temp"))
        legacy(work);
    for (const QJsonValue& c : work.value("copies").toArray())
        legacy(c);
    return steps;
}

} // namespace

void PendingWork::rename(const QString& temp, const QString& target, bool replace)
{
    QJsonObject step{{kKind, "rename"}, {kFrom, temp}, {kTo, target}, {kStamp, stampJson(paths::stampOf(temp))}};
    if (!replace)
        step.insert("replace", false);
    steps_.append(step);
}

void PendingWork::copy(const QString& source, const QString& target, const QString& tag)
{
    steps_.append(QJsonObject{
        {kKind, "copy"}, {kFrom, source}, {kTo, target}, {"tag", tag}, {kStamp, stampJson(paths::stampOf(source))}});
}

void PendingWork::remove(const QString& path)
{
    steps_.append(QJsonObject{{kKind, "remove"}, {kFrom, path}});
}

void PendingWork::addRow(const QString& sql, const QVariantList& params)
{
    // Dates as the database layer binds them.
    QJsonArray values;
    for (const QVariant& v : params)
        values.append(v.typeId() == QMetaType::QDateTime ? QJsonValue(v.toDateTime().toString("yyyy-MM-dd HH:mm:ss"))
                      : v.typeId() == QMetaType::QDate   ? QJsonValue(v.toDate().toString("yyyy-MM-dd"))
                                                         : QJsonValue::fromVariant(v));
    steps_.append(QJsonObject{{kKind, "row"}, {"sql", sql}, {"params", values}});
}

void PendingWork::markTemporaries(db::Database& index, const QString& folder, const QString& tag)
{
    db::Transaction tx(index);
    ensureTable(index, QStringLiteral("main"));
    const QJsonObject work{{"steps", QJsonArray()}, {kMark, QJsonObject{{"folder", folder}, {"tag", tag}}}};
    index.exec(QStringLiteral("INSERT INTO %1 (routine, work) VALUES (?, ?)").arg(table("main")),
               {routine_, QString::fromUtf8(QJsonDocument(work).toJson(QJsonDocument::Compact))});
    id_ = index.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    tx.commit();
}

void PendingWork::forgetMark(db::Database& index)
{
    if (id_ != 0)
        ForgetPendingWork(index, std::exchange(id_, 0));
}

void PendingWork::record(db::Database& conn, const QString& schema)
{
    QSet<QString> folders;
    for (const QJsonValue& s : steps_)
        if (s[kKind] == QLatin1String("rename"))
            folders.insert(QFileInfo(s[kFrom].toString()).absolutePath());
    for (const QString& f : folders)
        paths::syncFile(f);
    ensureTable(conn, schema);
    const QString work =
        QString::fromUtf8(QJsonDocument(QJsonObject{{"steps", steps_}}).toJson(QJsonDocument::Compact));
    if (id_ != 0) {
        conn.exec(QStringLiteral("UPDATE %1 SET work = ? WHERE id = ?").arg(table(schema)), {work, id_});
        return;
    }
    conn.exec(QStringLiteral("INSERT INTO %1 (routine, work) VALUES (?, ?)").arg(table(schema)), {routine_, work});
    id_ = conn.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

QStringList PendingWork::finish(db::Database& index, const std::function<void(int step)>& done)
{
    QStringList failed;
    if (!mark_.isEmpty()) {
        // A run cut short before its record: its temporary files go.
        const QString tag = mark_.value("tag").toString();
        const QSet<QString> held = HeldNames(index);
        failed = paths::RemoveLeftovers(mark_.value("folder").toString(), [&](const QString& name) {
            return !held.contains(name) && !paths::TempFile::targetName(name, tag).isEmpty();
        });
        if (!failed.isEmpty())
            return failed;
    }
    QSet<QString> changed;
    for (int i = 0; i < steps_.size(); ++i) {
        // A removal waits for every step before it: a file goes only once its copies are there.
        if (!failed.isEmpty() && steps_[i][kKind] == QLatin1String("remove"))
            continue;
        if (const QString e = doStep(steps_[i].toObject(), changed); !e.isEmpty())
            failed << e;
        else if (done)
            done(i);
    }
    // Each folder whose entries changed reaches the disk once, whatever the number of files.
    for (const QString& f : changed)
        paths::syncFile(f);
    if (!failed.isEmpty())
        return failed;
    db::Transaction tx(index);
    for (const QJsonValue& s : steps_)
        if (s[kKind] == QLatin1String("row")) {
            db::Params params;
            for (const QJsonValue& p : s["params"].toArray())
                params << paramOf(p);
            index.exec(s["sql"].toString(), params);
        }
    ForgetPendingWork(index, id_);
    tx.commit();
    return {};
}

QStringList FinishPendingWork(db::Database& index, const QString& routine)
{
    QStringList failed;
    if (!index.hasTable(QString::fromLatin1(kPendingTable)))
        return failed;
    QVector<PendingWork> kept;
    db::RecordSet rs = index.query(QStringLiteral("SELECT id, routine, work FROM %1 WHERE ? = '' OR routine = ?"
                                                  " ORDER BY id")
                                       .arg(table("main")),
                                   {routine, routine});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (const QJsonObject work = QJsonDocument::fromJson(rs.text("work").toUtf8()).object(); isSteps(work)) {
            kept.push_back(PendingWork(rs.text("routine"), rs.integer("id"), stepsOf(work)));
            kept.back().mark_ = work.value(kMark).toObject();
        }
    for (PendingWork& p : kept)
        failed << p.finish(index);
    return failed;
}

QVector<EarlierPendingWork> ListEarlierPendingWork(db::Database& index, const QString& routine)
{
    QVector<EarlierPendingWork> out;
    if (!index.hasTable(QString::fromLatin1(kPendingTable)))
        return out;
    db::RecordSet rs = index.query(
        QStringLiteral("SELECT id, work FROM %1 WHERE routine = ? ORDER BY id").arg(table("main")), {routine});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (const QJsonObject work = QJsonDocument::fromJson(rs.text("work").toUtf8()).object(); !isSteps(work))
            out.push_back({rs.integer("id"), work});
    return out;
}

void ForgetPendingWork(db::Database& index, qint64 id)
{
    index.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table("main")), {id});
}

QSet<QString> HeldNames(db::Database& index)
{
    QSet<QString> held;
    if (!index.hasTable(QString::fromLatin1(kPendingTable)))
        return held;
    db::RecordSet rs = index.query(QStringLiteral("SELECT work FROM %1").arg(table("main")));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        for (const QJsonValue& s : stepsOf(QJsonDocument::fromJson(rs.text("work").toUtf8()).object()))
            for (const QString& key : {kFrom, kTo})
                if (const QString name = s[key].toString(); !name.isEmpty())
                    held.insert(QFileInfo(name).fileName());
    return held;
}

QStringList RecoverInterruptedWork(const QString& routine, const QVector<LeftoverSweep>& sweeps)
{
    db::Database index = openIndex();
    QStringList failed = FinishPendingWork(index, routine);
    if (sweeps.isEmpty())
        return failed;
    const QSet<QString> held = HeldNames(index);
    index.close();
    // One sweep that fails stops no other.
    for (const LeftoverSweep& sweep : sweeps) {
        try {
            failed << sweep(held);
        } catch (const std::exception& e) {
            failed << FormatFailure(e, FailureLayout::TextNumber);
        }
    }
    return failed;
}

} // namespace qor::core
