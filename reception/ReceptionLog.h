#pragma once
// The reception log stu_logs as the reception windows show it, and the texts they build.
#include <QString>
#include <QVariant>
#include <QVector>

namespace qor::reception {

// The windows list this many of the newest jobs.
inline constexpr int kListedJobs = 60;

// One row of stu_logs as listed (dates as shown, Null as empty text).
struct LogRow {
    qint64 id = 0;
    QString fileName;
    QString connectionDate;
    QString startTransfer;
    QString endTransfer;
    QString bytes;
    QVariant memo; // Null when the job recorded no result
    bool transferred = false;
};

// Status images by their position in the list's image list.
enum class StatusImage { Pendent = 1, Recognized = 2, NotRecognized = 3, Flag = 4, NotFile = 5 };
StatusImage StatusImageOf(bool transferred, const QVariant& memo);

// Reads the newest jobs, newest first. Returns an error text, empty on success.
QString LoadLogRows(QVector<LogRow>* rows);

// A stored date-time ("yyyy-MM-dd HH:mm:ss") as the list shows it, dd/mm/yyyy hh:mm:ss; any
// other text as it is.
QString ShownDateTime(const QVariant& stored);

// The details text of a memo: the heading, then the memo with "|*|" as a line break and "|#|"
// as a ruled line.
QString MemoDetails(const QVariant& memo);

// "Reprocessar": the typed answer without blanks, "/" and "."; accepted when it is eight digits.
QString CleanReprocessDate(const QString& typed);
bool ReprocessDateAccepted(const QString& cleaned);

} // namespace qor::reception
