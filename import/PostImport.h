#pragma once
// What an import run does after its commit: the received files copied into the import folder
// (archives), the received files removed once every copy is there, and the history rows of a TQ
// import. The run records these steps in its commit (StatementWriteOptions::postCommit) and does
// them right after; the next start does them after a crash, or while one cannot be done.
#include "core/PendingWork.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace qor::import {

// The routine of the pending-work records.
inline const QString kPostImportRoutine = QStringLiteral("import");
// Tag of the archive copies' temporary names.
inline const QString kArchiveTag = QStringLiteral("arquivando");

struct PostImport {
    struct Archive {
        QString source; // the received file
        QString target; // its copy in the import folder
    };
    QVector<Archive> archives;
    // History rows, one per archive (TQ imports): the statement's due date, the run's moment and
    // the transaction lines of the last file.
    bool history = false;
    QDate due;
    QDateTime momento;
    int lastFileLines = 0;

    QJsonObject toJson() const;
    static PostImport fromJson(const QJsonObject& work);
    // The steps, for the record of the statement database `database`.
    void addSteps(core::PendingWork& work, const QString& database) const;
};

// Finishes the work every committed import recorded (LW archives named, TQ and TF archives copied,
// received files removed, history rows), then runs `sweep`. Returns the notices for the user:
// archives that could not be made, received files that could not be removed (their records stay
// for the next start).
QStringList FinishPendingImports(const core::LeftoverSweep& sweep = {});

} // namespace qor::import
