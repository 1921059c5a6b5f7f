#include "import/PostImport.h"

#include "core/Databases.h"
#include "core/PendingWork.h"
#include "import/ImportRegister.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/ui/Ui.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace qor::import {

QJsonObject PostImport::toJson() const
{
    QJsonArray list;
    for (const Archive& a : archives)
        list.append(QJsonObject{{"source", a.source}, {"target", a.target}});
    QJsonObject o{{"archives", list}};
    if (history)
        o.insert("history", QJsonObject{{"due", due.toString(Qt::ISODate)},
                                        {"momento", momento.toString(Qt::ISODate)},
                                        {"lines", lastFileLines}});
    return o;
}

PostImport PostImport::fromJson(const QJsonObject& work)
{
    PostImport p;
    for (const QJsonValue& v : work.value("archives").toArray())
        p.archives.push_back({v["source"].toString(), v["target"].toString()});
    const QJsonObject h = work.value("history").toObject();
    p.history = !h.isEmpty();
    p.due = QDate::fromString(h.value("due").toString(), Qt::ISODate);
    p.momento = QDateTime::fromString(h.value("momento").toString(), Qt::ISODate);
    p.lastFileLines = h.value("lines").toInt();
    return p;
}

namespace {

// Copies the received files not yet archived; a copy takes its name only when complete. Returns
// the first failure, empty when every copy is there.
QString archive(const PostImport& work)
{
    for (const PostImport::Archive& a : work.archives) {
        // Made by an earlier pass; a link standing there is no copy and is replaced.
        if (const QFileInfo made(a.target); made.isFile() && !made.isSymLink())
            continue;
        if (!QFileInfo(a.source).isFile())
            return QStringLiteral("Arquivo não encontrado: ") + a.source;
        paths::TempFile copy(a.target, kArchiveTag);
        if (!copy.isOpen())
            return QStringLiteral("Não foi possível copiar %1 para %2: %3")
                .arg(a.source, a.target, SystemErrorText(copy.error()));
        QString error = copy.copyFrom(a.source);
        if (error.isEmpty())
            error = copy.commit();
        if (!error.isEmpty())
            return error;
    }
    return {};
}

// Removes the received files once every copy is there; returns the notices.
QStringList removeReceived(const PostImport& work, const QString& archiveError)
{
    if (!archiveError.isEmpty())
        return {QStringLiteral("Os arquivos importados não puderam ser arquivados na pasta de importação e "
                               "continuam na pasta de origem (%1).")
                    .arg(archiveError)};
    QStringList kept;
    for (const PostImport::Archive& a : work.archives) {
        if (!QFileInfo::exists(a.source))
            continue;
        paths::setReadOnly(a.source, false);
        if (!QFile::remove(a.source))
            kept << a.source;
    }
    if (kept.isEmpty())
        return {};
    return {QStringLiteral("Os arquivos foram arquivados, mas não foi possível apagar: %1.")
                .arg(kept.join(QStringLiteral(", ")))};
}

// The history rows and the end of the record, together.
QString finishRecord(db::Database& index, const core::PendingWork& pending, const PostImport& work)
{
    try {
        db::Transaction tx(index);
        if (work.history) {
            const QString database = pending.work.value("database").toString();
            for (int i = 0; i < work.archives.size(); ++i) {
                const QString& target = work.archives[i].target;
                // A row names its archive only when the copy is there: the deletion and the
                // per-file history read these names.
                const QString name = QFileInfo(target).isFile() ? QFileInfo(target).fileName() : QString();
                const bool last = i == work.archives.size() - 1;
                registry::addHistory(index, name, database, work.due, work.momento, last ? work.lastFileLines : 0,
                                     false, QStringLiteral("Vidariziz"));
            }
        }
        core::ForgetPendingWork(index, pending.id);
        tx.commit();
        return {};
    } catch (const db::Error& e) {
        const QString text = FormatFailure(e, FailureLayout::TextNumber);
        ui::MsgBox(text);
        return QStringLiteral("O histórico da importação não foi gravado: %1").arg(text);
    }
}

} // namespace

QStringList FinishPendingImports()
{
    QStringList notices;
    db::Database index = core::openIndex();
    for (const core::PendingWork& pending : core::ListPendingWork(index, kPostImportRoutine)) {
        const PostImport work = PostImport::fromJson(pending.work);
        const QString archiveError = archive(work);
        notices << removeReceived(work, archiveError);
        if (const QString e = finishRecord(index, pending, work); !e.isEmpty())
            notices << e;
    }
    return notices;
}

} // namespace qor::import
