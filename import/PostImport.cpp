#include "import/PostImport.h"

#include "core/Databases.h"
#include "import/ImportRegister.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>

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

void PostImport::addSteps(core::PendingWork& work, const QString& database) const
{
    // In the order the runs proved: every copy, then the received files, then the history rows,
    // which name archives that are there by then.
    for (const Archive& a : archives)
        work.copy(a.source, a.target, kArchiveTag);
    for (const Archive& a : archives)
        work.remove(a.source);
    if (!history)
        return;
    for (int i = 0; i < archives.size(); ++i) {
        const bool last = i == archives.size() - 1;
        const auto [sql, params] =
            registry::historyRow(QFileInfo(archives[i].target).fileName(), database, due, momento,
                                 last ? lastFileLines : 0, false, QStringLiteral("Vidariziz"));
        work.addRow(sql, params);
    }
}

QStringList FinishPendingImports(const core::LeftoverSweep& sweep)
{
    // Records of an earlier version: taken over as records of steps.
    {
        db::Database index = core::openIndex();
        const QVector<core::EarlierPendingWork> earlier = core::ListEarlierPendingWork(index, kPostImportRoutine);
        if (!earlier.isEmpty()) {
            db::Transaction tx(index);
            for (const core::EarlierPendingWork& e : earlier) {
                core::PendingWork work(kPostImportRoutine);
                PostImport::fromJson(e.work).addSteps(work, e.work.value("database").toString());
                work.record(index);
                core::ForgetPendingWork(index, e.id);
            }
            tx.commit();
        }
    }
    const QStringList failed = core::RecoverInterruptedWork(
        kPostImportRoutine, sweep ? QVector<core::LeftoverSweep>{sweep} : QVector<core::LeftoverSweep>{});
    if (failed.isEmpty())
        return {};
    // Copies come before removals: a removal that failed means every copy was there.
    const bool copied = std::all_of(failed.cbegin(), failed.cend(),
                                    [](const QString& line) { return line.startsWith(core::kRemovalFailed); });
    if (copied)
        return {QStringLiteral("Os arquivos foram arquivados, mas não foi possível apagar: %1.")
                    .arg(failed.join(QStringLiteral(", ")))};
    return {QStringLiteral("Os arquivos importados não puderam ser arquivados na pasta de importação e "
                           "continuam na pasta de origem (%1).")
                .arg(failed.join(QStringLiteral("; ")))};
}

} // namespace qor::import
