#pragma once
// The schedules of the automatic routines as the configuration row keeps them, and whether a
// routine falls due at a given minute. No database and no clock here: callers pass both in.
#include "core/RunRows.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace qor::scheduler {

// The routines in the order every check takes them.
inline constexpr std::array<core::Routine, 3> kRoutines = {core::Routine::Reception, core::Routine::Backup,
                                                           core::Routine::Export};

// "STU", "BKP" or "EXP": the main program's command-line word.
QString RoutineWord(core::Routine routine);
// Caption of a routine without a schedule: "STU", "BACKUP" or "EXPORT".
QString NotConfiguredCaption(core::Routine routine);
// Columns of the configuration row: "cfg_stu_type", "cfg_stu_period", "cfg_stu_time" and kin.
QString TypeColumn(core::Routine routine);
QString PeriodColumn(core::Routine routine);
QString TimeColumn(core::Routine routine);

// "Domingo" (1) to "Sábado" (7); any other number gives the empty text.
QString GetWeekDay(int myWeekDay);
// The day of the week counted from Sunday = 1 to Saturday = 7.
int WeekDayFromSunday(const QDate& date);

// One routine's schedule as read; a Null column is an invalid QVariant.
struct Schedule {
    QVariant type;
    QVariant period;
    QVariant time;
};

// Texts for the routine's three labels; a label without a value keeps what it shows.
struct ScheduleLabels {
    std::optional<QString> type;
    std::optional<QString> period;
    std::optional<QString> hour;
};

struct RoutineCheck {
    ScheduleLabels labels;
    bool due = false;
    // A period or time that does not convert: the routine is not due and its labels stop at the
    // step that met it.
    bool malformed = false;
};

// Labels and due state of one routine at `now` (local time; seconds are not looked at).
RoutineCheck CheckRoutine(core::Routine routine, const Schedule& schedule, const QDateTime& now);

} // namespace qor::scheduler
