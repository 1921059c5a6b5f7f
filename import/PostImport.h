#pragma once
// What an import run does after its commit: the received files copied into the import folder
// (archives), the history rows of a TQ import, and the received files removed once every copy
// is there. The run records this work in its commit (StatementWriteOptions::postCommit) and
// finishes it right after; the next start finishes it after a crash. Each step can run again.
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
};

// Finishes the work every committed import recorded (a copy cut short is made again; the recovery
// removed its temporary name before). Returns the notices for the user:
// archives that could not be made, received files that could not be removed, history rows not
// written (those stay recorded for the next start).
QStringList FinishPendingImports();

} // namespace qor::import
