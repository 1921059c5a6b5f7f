/*
 * Carries an import's after-commit steps as JSON, queues them as pending work and words the
 * outcome of their recovery for the user. toJson and fromJson share their key names, so a change
 * in one needs the same change in the other. addSteps queues the steps in the order they depend
 * on, and FinishPendingImports relies on that order to tell failed copies from failed removals.
 */
#include "import/PostImport.h"

#include "core/Databases.h"
#include "import/ImportRegister.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace qor::import {

QJsonObject PostImport::toJson() const
{
    QJsonArray list;
    for (const Archive& a : archives)
        list.append(QJsonObject{{"source", a.source}, {"target", a.target}});
    // The history key is written only when wanted, since its presence is what fromJson reads back
    // as the flag.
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
    // ISODate text has no milliseconds, so a moment read back is cut to whole seconds.
    p.momento = QDateTime::fromString(h.value("momento").toString(), Qt::ISODate);
    p.lastFileLines = h.value("lines").toInt();
    return p;
}

void PostImport::addSteps(core::PendingWork& work, const QString& database) const
{
    // In the order the runs proved: every copy, then the received files, then the history rows,
    // which name archives that are there by then.
    for (const Archive& a : archives)
        work.copy(a.source, a.target, kArchiveTag);
    // A separate loop, so that no received file is queued for removal ahead of another file's
    // copy.
    for (const Archive& a : archives)
        work.remove(a.source);
    if (!history)
        return;
    // Only the last archive's row carries the line count: three archives with lastFileLines 40
    // give 0, 0 and 40. Without archives no row is added.
    for (int i = 0; i < archives.size(); ++i) {
        const bool last = i == archives.size() - 1;
        work.addRow(registry::kHistoryTable,
                    registry::historyValues(QFileInfo(archives[i].target).fileName(), database, due, momento,
                                            last ? lastFileLines : 0, false, QStringLiteral("Vidariziz")));
    }
}

QStringList FinishPendingImports(const core::LeftoverSweep& sweep)
{
    // An empty sweep becomes an empty list, so recovery is never handed a function that cannot be
    // called.
    const core::RecoveryReport report = core::RecoverInterruptedWork(
        kPostImportRoutine, sweep ? QVector<core::LeftoverSweep>{sweep} : QVector<core::LeftoverSweep>{});
    QStringList notices = report.lost;
    if (report.notDone.isEmpty())
        return notices;
    // Copies come before removals: when removals alone are left, every copy was there.
    if (report.removalsNotDone == report.notDone.size())
        notices << QStringLiteral("Os arquivos foram arquivados, mas não foi possível apagar: %1.")
                       .arg(report.notDone.join(QStringLiteral(", ")));
    else
        notices << QStringLiteral("Os arquivos importados não puderam ser arquivados na pasta de importação e "
                                  "continuam na pasta de origem (%1).")
                       .arg(report.notDone.join(QStringLiteral("; ")));
    return notices;
}

} // namespace qor::import
