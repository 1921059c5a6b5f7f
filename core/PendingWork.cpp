/*
 * Keeps a stored list of file operations and table rows that belong to one run, carries it out,
 * and takes it up again after an interruption. A routine queues steps, record writes them as JSON
 * into the pending table, and finish does the file work, then inserts the rows and deletes the
 * record in one transaction. FinishPendingWork rebuilds the same objects from stored records and
 * calls the same finish, so each file step has to recognise that it was already done.
 * RecoverInterruptedWork then sweeps leftovers, passing along the names that records still hold.
 * Records in older forms are passed over until ConvertEarlierPendingWork has rewritten them.
 */
#include "core/PendingWork.h"

#include "core/Databases.h"

#include "platform/failure/Failure.h"
#include "platform/paths/Leftovers.h"
#include "platform/paths/TempFile.h"
#include "platform/ui/Ui.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::core {

namespace {

// These texts are the keys inside stored records. Changing one makes records that are already in a
// database unreadable.
const QString kKind = QStringLiteral("k");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kSize = QStringLiteral("size");
const QString kSum = QStringLiteral("sum");
const QString kMark = QStringLiteral("temporaries");
// The form of the records this build writes; others wait for ConvertEarlierPendingWork.
const QString kVersion = QStringLiteral("v");
// ConvertEarlierPendingWork finds older records with the literal path '$.v', so the version key
// above and that SQL must change together.
constexpr int kPresentForm = 2;

QString table(const QString& schema)
{
    return db::quoteIdentifier(schema) + '.' + QString::fromLatin1(kPendingTable);
}

// Databases made before the table was shipped get it with their first record.
void ensureTable(db::Database& conn, const QString& schema)
{
    // AUTOINCREMENT keeps SQLite from using the id of a deleted record again, so an id still held
    // by an object cannot come to mean a later record.
    conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " routine TEXT NOT NULL, work TEXT NOT NULL)")
                  .arg(table(schema)));
}

QString workText(const QJsonArray& steps, const QJsonObject& mark = {})
{
    // An empty mark is left out. When record rewrites a row made by markTemporaries, the mark
    // therefore disappears and the steps take its place.
    QJsonObject work{{kVersion, kPresentForm}, {QStringLiteral("steps"), steps}};
    if (!mark.isEmpty())
        work.insert(kMark, mark);
    return QString::fromUtf8(QJsonDocument(work).toJson(QJsonDocument::Compact));
}

// Sizes as texts: a JSON number loses the last digits of a large one.
void putIdentity(QJsonObject& step, const paths::FileIdentity& id)
{
    step.insert(kSize, QString::number(id.size));
    step.insert(kSum, QString::fromLatin1(id.sum.toBase64()));
}

paths::FileIdentity identityIn(const QJsonValue& step)
{
    bool ok = false;
    const qint64 size = step[kSize].toString().toLongLong(&ok);
    // A size that is missing or no number gives a default identity; the sum is then not looked at.
    if (!ok)
        return {};
    return {size, QByteArray::fromBase64(step[kSum].toString().toLatin1())};
}

// How the user knows each routine.
QString routineTitle(const QString& routine)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("export"), QStringLiteral("Exportação")},
        {QStringLiteral("assistente"), QStringLiteral("Assistente de Exportação")},
        {QStringLiteral("import"), QStringLiteral("Importação")},
        {QStringLiteral("history"), QStringLiteral("Exclusão de arquivos")},
        {QStringLiteral("migration"), QStringLiteral("Importar Dados Antigos")}};
    return titles.value(routine, routine);
}

bool folderThere(const QString& path)
{
    struct stat st {};
    // Tests the folder that contains the path, not the path itself.
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryThere(const QString& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as there even when its target is
    // gone.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// What became of a step.
struct Outcome {
    // Done means carried out now or found carried out; Later means a failure that may pass, so the
    // step stays recorded; Lost means the source can no longer supply the recorded bytes.
    enum Kind { Done, Later, Lost } kind = Done;
    QString text;
};

QString cannotWrite(const QString& target, const QString& why)
{
    return QStringLiteral("Não foi possível gravar %1: %2").arg(target, why);
}

Outcome later(const QString& text)
{
    return {Outcome::Later, text};
}

// A file whose source is gone for good, or holds other bytes now; while its folder is away (a
// share not mounted) it may still come back.
Outcome lostOrAway(const QString& source, const QString& target, bool sourceThere)
{
    const QString name = QFileInfo(source).fileName();
    // The folder decides between Later and Lost. sourceThere only picks the wording: other content
    // in the file, or no file at all.
    if (!folderThere(source))
        return later(cannotWrite(target, QStringLiteral("a pasta de %1 não está disponível").arg(name)));
    return {Outcome::Lost, sourceThere ? QStringLiteral("o arquivo %1 não tem mais o conteúdo gravado").arg(name)
                                       : QStringLiteral("o arquivo %1 não existe mais").arg(name)};
}

Outcome renameStep(const QJsonObject& step, const QHash<QString, paths::FileStamp>& seen, QSet<QString>& changed)
{
    // A step with a sum is recognised by content, one without by its names alone. The seen stamps
    // exist only in the process that queued the step, so a recovery has to compare the contents.
    // Folders that receive a file are collected in changed for finish to sync.
    const QString from = step.value(kFrom).toString(), to = step.value(kTo).toString();
    // A missing key means replace; PendingWork::rename writes it only when it is false.
    const bool replace = step.value("replace").toBool(true);
    bool ready = false;
    if (!step.contains(kSum)) {
        // Known by its name: done once it is gone and the target stands.
        ready = entryThere(from);
        if (!ready && entryThere(to))
            return {};
        if (!ready)
            return lostOrAway(from, to, false);
    } else {
        const paths::FileIdentity id = identityIn(step);
        const auto it = seen.constFind(from);
        // The file this process took the identity of, untouched since, needs no reading.
        ready = it != seen.cend() && paths::stampOf(from) == *it;
        // The target is checked before the source because a run may have stopped after the rename
        // but before its record was deleted. The source is then gone, and without this check the
        // file would be reported as lost.
        if (!ready && paths::hasIdentity(to, id))
            return {};
        ready = ready || paths::hasIdentity(from, id);
        if (!ready)
            return lostOrAway(from, to, entryThere(from));
    }
    // errno is read at once, before another call can change it. std::rename replaces an existing
    // target, while the other branch reports EEXIST, which gets its own wording below.
    const int error =
        replace ? (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno)
                : paths::renameNoReplace(from, to);
    if (error != 0)
        return later(cannotWrite(to, error == EEXIST ? QStringLiteral("já existe um arquivo com esse nome")
                                                     : SystemErrorText(error)));
    changed.insert(QFileInfo(to).absolutePath());
    return {};
}

Outcome copyStep(const QJsonObject& step)
{
    const QString from = step.value(kFrom).toString(), to = step.value(kTo).toString();
    const paths::FileIdentity id = identityIn(step);
    // The target comes first here too: a copy that already holds the recorded bytes is done even
    // if its source has been removed since.
    if (paths::hasIdentity(to, id))
        return {};
    if (!paths::hasIdentity(from, id))
        return lostOrAway(from, to, entryThere(from));
    paths::TempFile copy(to, step.value("tag").toString());
    if (!copy.isOpen())
        return later(
            QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(from, to, SystemErrorText(copy.error())));
    // The copy is committed only when copyFrom gave no error. A failure in either is Later, so the
    // step is tried again from the start.
    QString error = copy.copyFrom(from);
    if (error.isEmpty())
        error = copy.commit();
    return error.isEmpty() ? Outcome{} : later(error);
}

Outcome removeStep(const QJsonObject& step, QSet<QString>& changed)
{
    const QString path = step.value(kFrom).toString();
    if (::unlink(QFile::encodeName(path).constData()) == 0) {
        changed.insert(QFileInfo(path).absolutePath());
        return {};
    }
    // A file that is already gone counts as removed, so repeating this step after an interruption
    // succeeds.
    if (errno == ENOENT)
        return {};
    return later(QStringLiteral("Não foi possível excluir o arquivo %1: %2").arg(path, SystemErrorText(errno)));
}

bool isFileStep(const QJsonValue& step)
{
    const QString kind = step[kKind].toString();
    // The other kinds, "row" and "giveBack", are database work that finish leaves for its closing
    // transaction.
    return kind == QLatin1String("rename") || kind == QLatin1String("copy") || kind == QLatin1String("remove");
}

// A row's value as it was given: JSON keeps whole numbers as doubles.
QVariant valueOf(const QJsonValue& p)
{
    if (p.isNull())
        return {};
    // A stored 12 comes back as the integer 12. For 12.5 toInteger gives its default 0, the
    // comparison fails, and the value stays a double.
    if (p.isDouble() && p.toDouble() == double(p.toInteger()))
        return p.toInteger();
    return p.toVariant();
}

void addRows(db::Database& conn, const QString& schema, const QJsonArray& steps)
{
    // Runs inside finish's transaction together with the deletion of the record, so a retry cannot
    // insert the rows a second time. Column names and marks are collected side by side to keep
    // each value with its column.
    for (const QJsonValue& s : steps) {
        if (s[kKind] != QLatin1String("row"))
            continue;
        QStringList columns, marks;
        db::Params params;
        for (const QJsonValue& pair : s["values"].toArray()) {
            columns << db::quoteIdentifier(pair[0].toString());
            marks << QStringLiteral("?");
            params << valueOf(pair[1]);
        }
        conn.exec(QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
                      .arg(db::quoteIdentifier(schema), db::quoteIdentifier(s["table"].toString()),
                           columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  params);
    }
}

// The rows a lost file's run marked, unmarked again.
void giveBackRows(db::Database& statement, const QJsonObject& step)
{
    // BETWEEN includes both ends: the ranges [10, 14] and [20, 20] clear the flag for keys 10 to
    // 14 and for 20. The keys are stored as texts so that large ones keep all their digits.
    db::Statement unmark = statement.prepare(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %3 BETWEEN ? AND ?")
                                                 .arg(db::quoteIdentifier(step.value("table").toString()),
                                                      db::quoteIdentifier(step.value("flag").toString()),
                                                      db::quoteIdentifier(step.value("key").toString())));
    for (const QJsonValue& r : step.value("keys").toArray())
        unmark.execute({r[0].toString().toLongLong(), r[1].toString().toLongLong()});
}

const QString kIndexSchema = QStringLiteral("idx");

} // namespace

// The seen_ stamps are not part of a record, so an object rebuilt here recognises its files by
// content or by name.
PendingWork::PendingWork(const QString& routine, qint64 id, const QJsonObject& work)
    : routine_(routine), id_(id), steps_(work.value("steps").toArray()), mark_(work.value(kMark).toObject())
{
}

void PendingWork::rename(const QString& temp, const QString& target, bool replace)
{
    QJsonObject step{{kKind, "rename"}, {kFrom, temp}, {kTo, target}};
    // The stamp is taken before and after the contents are read. Only when both agree is it kept
    // as a shortcut for renameStep; a file written to in the meantime is compared by content
    // later.
    const paths::FileStamp before = paths::stampOf(temp);
    putIdentity(step, paths::identityOf(temp));
    if (paths::stampOf(temp) == before)
        seen_.insert(temp, before);
    if (!replace)
        step.insert("replace", false);
    steps_.append(step);
}

void PendingWork::renameByName(const QString& temp, const QString& target)
{
    // No size or sum is stored, so nothing of the file is read. An existing target is never
    // replaced: while the source is also there, the step ends as Later.
    steps_.append(QJsonObject{{kKind, "rename"}, {kFrom, temp}, {kTo, target}, {"replace", false}});
}

void PendingWork::copy(const QString& source, const QString& target, const QString& tag)
{
    QJsonObject step{{kKind, "copy"}, {kFrom, source}, {kTo, target}, {"tag", tag}};
    // The identity is that of the source at this moment. If the source changes before the copy is
    // made, finish reports the file as lost rather than copying other bytes.
    putIdentity(step, paths::identityOf(source));
    steps_.append(step);
}

void PendingWork::remove(const QString& path)
{
    steps_.append(QJsonObject{{kKind, "remove"}, {kFrom, path}});
}

// Only queues the row; addRows inserts it when the record is closed. The values are fixed now as
// [column, value] pairs, dates as text because JSON has no type for them.
void PendingWork::addRow(const QString& tableName, const QVector<std::pair<QString, QVariant>>& values)
{
    // Dates as the database layer binds them.
    QJsonArray pairs;
    for (const auto& [column, v] : values)
        pairs.append(QJsonArray{column, v.typeId() == QMetaType::QDateTime
                                            ? QJsonValue(v.toDateTime().toString("yyyy-MM-dd HH:mm:ss"))
                                        : v.typeId() == QMetaType::QDate ? QJsonValue(v.toDate().toString("yyyy-MM-dd"))
                                                                         : QJsonValue::fromVariant(v)});
    steps_.append(QJsonObject{{kKind, "row"}, {"table", tableName}, {"values", pairs}});
}

// Queues what is to be undone if a file is lost: the rows in these key ranges lose their flag. It
// has no effect when no file is lost, and finish uses only the last such step of a record.
void PendingWork::giveBack(const QString& database, const QString& tableName, const QString& key, const QString& flag,
                           const KeyRanges& keys)
{
    QJsonArray ranges;
    for (const auto& [first, last] : keys)
        ranges.append(QJsonArray{QString::number(first), QString::number(last)});
    steps_.append(QJsonObject{{kKind, "giveBack"},
                              {"database", database},
                              {"table", tableName},
                              {"key", key},
                              {"flag", flag},
                              {"keys", ranges}});
}

// Stores a record with no steps, only the folder and tag of the temporary files to come. If the
// run stops before record replaces it, finish removes the files in that folder whose names fit the
// tag.
void PendingWork::markTemporaries(db::Database& index, const QString& folder, const QString& tag)
{
    db::Transaction tx(index);
    ensureTable(index, QStringLiteral("main"));
    index.exec(QStringLiteral("INSERT INTO %1 (routine, work) VALUES (?, ?)").arg(table("main")),
               {routine_, workText({}, QJsonObject{{"folder", folder}, {"tag", tag}})});
    // last_insert_rowid belongs to the connection, so it must be read on the one that did the
    // insert and before that connection inserts anything else.
    id_ = index.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    tx.commit();
}

void PendingWork::forgetMark(db::Database& index)
{
    // exchange sets the id to 0, so a second call does nothing and a later record inserts a new
    // row instead of updating the deleted one.
    if (id_ != 0)
        ForgetPendingWork(index, std::exchange(id_, 0));
}

void PendingWork::record(db::Database& conn, const QString& schema)
{
    // The folders of the temporary files are synced before the record is written. Otherwise a
    // power failure could leave a record whose files have no directory entry on disk.
    QSet<QString> folders;
    for (const QJsonValue& s : steps_)
        if (s[kKind] == QLatin1String("rename"))
            folders.insert(QFileInfo(s[kFrom].toString()).absolutePath());
    for (const QString& f : folders)
        paths::syncFile(f);
    // No transaction is opened here, so a caller that has one on conn can commit the record
    // together with its own changes.
    ensureTable(conn, schema);
    const QString work = workText(steps_);
    // An id is there already after markTemporaries or an earlier record. The same row is then
    // rewritten, so conn and schema must lead to the database that holds it.
    if (id_ != 0) {
        conn.exec(QStringLiteral("UPDATE %1 SET work = ? WHERE id = ?").arg(table(schema)), {work, id_});
        return;
    }
    conn.exec(QStringLiteral("INSERT INTO %1 (routine, work) VALUES (?, ?)").arg(table(schema)), {routine_, work});
    id_ = conn.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

RecoveryReport PendingWork::finish(db::Database& index, const std::function<void(int step)>& done)
{
    RecoveryReport report;
    if (!mark_.isEmpty()) {
        // A run cut short before its record: its temporary files go.
        const QString tag = mark_.value("tag").toString();
        // Names in any record are spared, since another record may still need a file with the same
        // tag.
        const QSet<QString> held = HeldNames(index);
        report.notDone = paths::RemoveLeftovers(mark_.value("folder").toString(), [&](const QString& name) {
            return !held.contains(name) && !paths::TempFile::targetName(name, tag).isEmpty();
        });
        // The record stays when a file could not be removed, so the next recovery tries again.
        // Otherwise the run goes on to the closing transaction, which deletes the record.
        if (!report.notDone.isEmpty())
            return report;
    }
    QSet<QString> changed;
    QJsonArray kept; // the steps that stay when some can still be done later
    bool lost = false, waiting = false;
    const QString title = routineTitle(routine_);
    for (int i = 0; i < steps_.size(); ++i) {
        const QJsonObject step = steps_[i].toObject();
        const QString kind = step.value(kKind).toString();
        if (!isFileStep(step)) {
            kept.append(step);
            continue;
        }
        // A removal waits for every step before it: a file goes only once its copies are there.
        if (kind == QLatin1String("remove") && (waiting || lost)) {
            // With a copy waiting, the removal stays recorded for the next attempt. If a file was
            // lost and nothing before this step is waiting, the removal is given up and the file
            // stays where it is.
            if (waiting)
                kept.append(step);
            continue;
        }
        const Outcome o = kind == QLatin1String("rename") ? renameStep(step, seen_, changed)
                          : kind == QLatin1String("copy") ? copyStep(step)
                                                          : removeStep(step, changed);
        if (o.kind == Outcome::Done) {
            // Finished steps stay listed too. The next attempt meets them again and looks for
            // their result before doing anything.
            kept.append(step);
            if (done)
                done(i);
        } else if (o.kind == Outcome::Later) {
            kept.append(step);
            report.notDone << o.text;
            // The comparison adds 1 for a removal and 0 for other kinds.
            report.removalsNotDone += kind == QLatin1String("remove");
            waiting = true;
        } else {
            report.lost
                << QStringLiteral("%1: o arquivo %2 se perdeu (%3).").arg(title, step.value(kTo).toString(), o.text);
            lost = true;
        }
    }
    // Each folder whose entries changed reaches the disk once, whatever the number of files.
    for (const QString& f : changed)
        paths::syncFile(f);
    // The stored record still lists every step, so nothing needs writing. Rows wait as well: they
    // are inserted only once no file step is left to do.
    if (waiting && !lost)
        return report;

    // One transaction gives back what a lost file stood for and ends the record (or keeps what
    // can still be done, without the lost files).
    QJsonObject back;
    // Taken from steps_; when there are several, the last one wins.
    for (const QJsonValue& s : steps_)
        if (s[kKind] == QLatin1String("giveBack"))
            back = s.toObject();
    const QString database = back.value("database").toString();
    const bool givingBack = lost && !back.isEmpty() && QFileInfo(database).isFile();
    db::Database statement;
    if (givingBack) {
        // The index is attached to the statement database so that unmarking the rows and changing
        // the record can share one connection and one transaction. The record is then reached
        // through the attached schema instead of main.
        statement = openStatement(database);
        statement.attach(indexDbPath(), kIndexSchema, indexKey());
    }
    db::Database& conn = givingBack ? statement : index;
    const QString schema = givingBack ? kIndexSchema : QStringLiteral("main");
    db::Transaction tx(conn);
    if (givingBack)
        giveBackRows(statement, back);
    // Waiting here means that another file was lost, since waiting alone has returned above. The
    // giveBack step is taken out so that a later attempt does not unmark the same rows again. The
    // loop runs backwards because removeAt shifts the entries behind it.
    if (waiting) {
        for (qsizetype i = kept.size() - 1; i >= 0; --i)
            if (kept[i][kKind] == QLatin1String("giveBack"))
                kept.removeAt(i);
        conn.exec(QStringLiteral("UPDATE %1 SET work = ? WHERE id = ?").arg(table(schema)), {workText(kept), id_});
    } else {
        // The rows are added even when a file was lost, and they commit together with the end of
        // the record.
        addRows(conn, schema, steps_);
        conn.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table(schema)), {id_});
    }
    tx.commit();
    if (lost && !back.isEmpty())
        report.lost << QStringLiteral("%1: as transações do arquivo perdido voltam a ser exportadas na próxima "
                                      "exportação.")
                           .arg(title);
    // A further finish on this object continues with the shortened list.
    steps_ = kept;
    return report;
}

RecoveryReport FinishPendingWork(db::Database& index, const QString& routine)
{
    RecoveryReport report;
    if (!index.hasTable(QString::fromLatin1(kPendingTable)))
        return report;
    QVector<PendingWork> kept;
    // The routine is bound twice: once for the test that turns the filter off, once for the match.
    // Ordering by id runs older records first.
    db::RecordSet rs = index.query(QStringLiteral("SELECT id, routine, work FROM %1 WHERE ? = '' OR routine = ?"
                                                  " ORDER BY id")
                                       .arg(table("main")),
                                   {routine, routine});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        if (const QJsonObject work = QJsonDocument::fromJson(rs.text("work").toUtf8()).object();
            work.value(kVersion).toInt() == kPresentForm)
            kept.push_back(PendingWork(rs.text("routine"), rs.integer("id"), work));
    // The records are rebuilt before any is run, because finish changes the table they come from.
    // An exception in one ends the loop and leaves the rest recorded for the next time.
    for (PendingWork& p : kept)
        report << p.finish(index);
    return report;
}

void TellLost(const QStringList& lost)
{
    if (!lost.isEmpty())
        ui::MsgBox(QStringLiteral("Um trabalho interrompido não pôde ser concluído:\n") + lost.join('\n'),
                   ui::Exclamation);
}

void ForgetPendingWork(db::Database& index, qint64 id)
{
    index.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table("main")), {id});
}

namespace {
// The file names a record holds, in whatever form it was written.
void collectNames(const QJsonValue& v, QSet<QString>& held)
{
    // Besides the present keys, this lists the ones earlier forms used, so files of records not
    // yet converted are held too.
    static const QSet<QString> keys{kFrom, kTo, QStringLiteral("temp"), QStringLiteral("target"),
                                    QStringLiteral("source")};
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            collectNames(e, held);
        return;
    }
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Only the file name is kept, so "/a/x.tmp" holds x.tmp in every folder. Nested arrays and
        // objects are searched as well.
        if (keys.contains(it.key()) && it.value().isString() && !it.value().toString().isEmpty())
            held.insert(QFileInfo(it.value().toString()).fileName());
        else if (it.value().isArray() || it.value().isObject())
            collectNames(it.value(), held);
    }
}
} // namespace

QSet<QString> HeldNames(db::Database& index)
{
    QSet<QString> held;
    if (!index.hasTable(QString::fromLatin1(kPendingTable)))
        return held;
    // Takes the records of all routines and forms, because a sweep for one routine must not delete
    // a file another still needs.
    db::RecordSet rs = index.query(QStringLiteral("SELECT work FROM %1").arg(table("main")));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        collectNames(QJsonDocument::fromJson(rs.text("work").toUtf8()).object(), held);
    return held;
}

RecoveryReport RecoverInterruptedWork(const QString& routine, const QVector<LeftoverSweep>& sweeps)
{
    db::Database index = openIndex();
    // Finishing comes before HeldNames, so completed records no longer hold their names and the
    // sweeps can clear what they left behind. Unlike a failing sweep, an exception here goes to
    // the caller.
    RecoveryReport report = FinishPendingWork(index, routine);
    if (sweeps.isEmpty())
        return report;
    const QSet<QString> held = HeldNames(index);
    index.close();
    // One sweep that fails stops no other.
    for (const LeftoverSweep& sweep : sweeps) {
        try {
            report.notDone << sweep(held);
        } catch (const std::exception& e) {
            report.notDone << FormatFailure(e, FailureLayout::TextNumber);
        }
    }
    return report;
}

namespace {

// A stamp of an earlier form: [device, inode, size, time in ns], as texts. Its file is known now by
// its size and time alone; a device or inode number does not outlive a remount.
bool fitsEarlierStamp(const QString& path, const QJsonValue& stamp)
{
    const QJsonArray a = stamp.toArray();
    // Times are compared in whole milliseconds: 1234567890 and 1234999999 ns both give 1234 and
    // match.
    const paths::FileStamp s = paths::stampOf(path);
    return a.size() == 4 && s.size >= 0 && s.size == a[2].toString().toLongLong() &&
           s.modifiedNs / 1000000 == a[3].toString().toLongLong() / 1000000;
}

// A row of an earlier form, an INSERT's text and its values, as its table and columns.
bool convertRow(QJsonObject& step)
{
    // Captures the table without its schema and the column list. From INSERT INTO idx.T (A, "B")
    // VALUES (?, ?) come T, A and B; addRows puts the schema back itself.
    static const QRegularExpression insert(
        QStringLiteral(R"re(^\s*INSERT\s+INTO\s+(?:"?\w+"?\.)?"?(\w+)"?\s*\(([^)]*)\)\s*VALUES)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(step.value("sql").toString());
    const QJsonArray params = step.value("params").toArray();
    const QStringList columns = m.captured(2).split(',', Qt::SkipEmptyParts);
    // Each column needs its own parameter in the same order. A constant inside VALUES makes the
    // counts differ, and the step is then not converted.
    if (!m.hasMatch() || columns.size() != params.size())
        return false;
    QJsonArray pairs;
    for (int i = 0; i < columns.size(); ++i)
        pairs.append(QJsonArray{columns[i].trimmed().remove('"'), params[i]});
    step = QJsonObject{{kKind, "row"}, {"table", m.captured(1)}, {"values", pairs}};
    return true;
}

// A step of an earlier form in the present one; false when it is done already (or unreadable).
bool convertStep(QJsonObject& step)
{
    const QString kind = step.value(kKind).toString();
    // A row without "sql" already has its table and values and is taken as it is.
    if (kind == QLatin1String("row"))
        return !step.contains("sql") || convertRow(step);
    if (!step.contains("stamp"))
        return true; // a rename known by its name, a removal
    const QJsonValue stamp = step.take("stamp");
    const QString from = step.value(kFrom).toString(), to = step.value(kTo).toString();
    // If the source still fits, its contents are read now for a present identity. If only the
    // target fits, the step was already done and is dropped. If neither does, an identity with an
    // empty sum is stored, which finish is meant to find nowhere.
    if (fitsEarlierStamp(from, stamp))
        putIdentity(step, paths::identityOf(from));
    else if (fitsEarlierStamp(to, stamp))
        return false;
    else // the file is not there as it was recorded: no bytes will ever fit
        putIdentity(step, {stamp.toArray().at(2).toString().toLongLong(), {}});
    return true;
}

QVariant midnight(const QString& isoDate)
{
    // Only the first ten characters are read, so a time after the date is ignored. An unreadable
    // date gives an empty value, which addRow stores as null.
    const QDate d = QDate::fromString(isoDate.left(10), Qt::ISODate);
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant();
}

} // namespace

void ConvertEarlierPendingWork(db::Database& index)
{
    const QString asideTable = QStringLiteral("qor_aside");
    const bool aside = index.hasTable(asideTable);
    if (!index.hasTable(QString::fromLatin1(kPendingTable)) && !aside)
        return;
    db::RecordSet rs =
        index.hasTable(QString::fromLatin1(kPendingTable))
            ? index.query(QStringLiteral("SELECT id, routine, work FROM %1 WHERE CASE WHEN json_valid(work)"
                                         " THEN json_extract(work, '$.v') END IS NOT ? ORDER BY id")
                              .arg(table("main")),
                          {kPresentForm})
            : db::RecordSet();
    if (rs.count() == 0 && !aside)
        return; // nothing written: a start with nothing to convert leaves the file as it was
    // Everything from here to the commit is one transaction: an interruption leaves all records in
    // their old form, ready to be converted again.
    db::Transaction tx(index);
    ensureTable(index, QStringLiteral("main"));
    QVector<PendingWork> converted;
    QVector<qint64> gone;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QJsonObject work = QJsonDocument::fromJson(rs.text("work").toUtf8()).object();
        if (work.value(kVersion).toInt() == kPresentForm)
            continue;
        PendingWork p(rs.text("routine"), rs.integer("id"), QJsonObject{{kMark, work.value(kMark)}});
        // No "replace" key is written, so these renames replace an existing target, unlike those
        // from renameByName.
        const auto byName = [&p](const QJsonValue& v) {
            p.steps_.append(
                QJsonObject{{kKind, "rename"}, {kFrom, v["temp"].toString()}, {kTo, v["target"].toString()}});
        };
        if (work.contains("steps")) {
            for (const QJsonValue& v : work.value("steps").toArray())
                if (QJsonObject step = v.toObject(); convertStep(step))
                    p.steps_.append(step);
        } else if (work.contains("archives")) {
            // An import's first form: its archives, the received files, the history rows.
            const QJsonArray archives = work.value("archives").toArray();
            // An archive is skipped only when its source is gone and its target is a file, which
            // means it was already made. All copies are queued before the first removal, since
            // finish holds back a removal only for steps ahead of it.
            for (const QJsonValue& a : archives)
                if (QFileInfo::exists(a["source"].toString()) || !QFileInfo(a["target"].toString()).isFile())
                    p.copy(a["source"].toString(), a["target"].toString(), QStringLiteral("arquivando"));
            for (const QJsonValue& a : archives)
                p.remove(a["source"].toString());
            const QJsonObject h = work.value("history").toObject();
            // Each archive gets a history row, but only the last one carries the line count: three
            // archives and 120 lines give 0, 0 and 120.
            for (qsizetype i = 0; !h.isEmpty() && i < archives.size(); ++i)
                p.addRow(QStringLiteral("VemlaHistory"),
                         {{"NomeArquivo", QFileInfo(archives[i]["target"].toString()).fileName()},
                          {"NomeArquivoGerado", work.value("database").toString()},
                          {"DateVencimento", midnight(h.value("due").toString())},
                          {"DataImportacao", midnight(h.value("momento").toString())},
                          {"QuantidadeRegistros", i == archives.size() - 1 ? h.value("lines").toInt() : 0},
                          {"ArquivoSemRegistros", 0},
                          {"TipoArquivo", QStringLiteral("Vidariziz")}});
        } else {
            if (work.contains("temp"))
                byName(work);
            for (const QJsonValue& c : work.value("copies").toArray())
                byName(c);
        }
        // Nothing is left to do or clean up, so the record is deleted rather than rewritten
        // without steps.
        if (p.steps_.isEmpty() && p.mark_.isEmpty())
            gone << p.id_;
        else
            converted << p;
    }
    for (const PendingWork& p : converted)
        index.exec(QStringLiteral("UPDATE %1 SET work = ? WHERE id = ?").arg(table("main")),
                   {workText(p.steps_, p.mark_), p.id_});
    for (qint64 id : gone)
        ForgetPendingWork(index, id);
    // The first form of the removals' records, a table of their own: the file set aside and the
    // name it goes to (none: deleted).
    if (aside) {
        PendingWork p(QStringLiteral("history"));
        db::RecordSet aside = index.query(QStringLiteral("SELECT path, target FROM %1 ORDER BY rowid").arg(asideTable));
        for (aside.moveFirst(); !aside.eof(); aside.moveNext()) {
            const QString path = aside.text("path"), target = aside.text("target");
            // A file that is no longer at its set-aside path needs no step.
            if (!QFileInfo::exists(path))
                continue;
            if (target.isEmpty())
                p.remove(path);
            else
                p.renameByName(path, target);
        }
        // The record joins the open transaction, as does the DROP below, so the files are never
        // listed in both tables or in neither.
        if (!p.isEmpty())
            p.record(index);
        index.exec(QStringLiteral("DROP TABLE %1").arg(asideTable));
    }
    tx.commit();
}

} // namespace qor::core
