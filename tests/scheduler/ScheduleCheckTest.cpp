/*
 * Checks whether a routine is due at a given moment and which label texts go with it, with no
 * database or window involved. A table of cases feeds one parameterised test: each row holds a
 * stored type, period and time plus a clock reading, and the result is compared field by field.
 * Two plain tests then pin the weekday numbering that the weekly rows rely on. The clock reading
 * is passed in, so the outcome does not depend on the day the suite runs.
 */
#include "scheduler/ScheduleCheck.h"

#include <gtest/gtest.h>

using namespace qor;
using namespace qor::scheduler;

namespace {

const QVariant Null;

// 2025-06-01 is a Sunday.
QDateTime at(const char* text)
{
    // Text that does not fit the pattern gives an invalid QDateTime, not an error, so a mistyped
    // date in a case shows up only as a wrong result.
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss");
}

struct Case {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    core::Routine routine;
    QVariant type, period, time;
    const char* now;
    bool due;
    // Expected for a value that a recognised type needs but cannot convert. A weekday outside 1 to
    // 7 does convert, so weekly_period_8 is merely not due.
    bool malformed;
    // Expected labels; nullptr = left as it was.
    const char* type_label;
    // "" and nullptr differ: daily schedules expect an emptied period label, while nullptr means
    // the label was never written.
    const char* period_label;
    const char* hour_label;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the struct's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class CheckRoutineTest : public ::testing::TestWithParam<Case> {};

// Keeps "" as a present but empty value, so comparing it with an absent label fails. The UTF-8
// conversion matters for accented names such as Sábado.
std::optional<QString> opt(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

TEST_P(CheckRoutineTest, LabelsAndDue)
{
    const Case& c = GetParam();
    const RoutineCheck r = CheckRoutine(c.routine, {c.type, c.period, c.time}, at(c.now));
    EXPECT_EQ(r.due, c.due);
    EXPECT_EQ(r.malformed, c.malformed);
    EXPECT_EQ(r.labels.type, opt(c.type_label));
    EXPECT_EQ(r.labels.period, opt(c.period_label));
    EXPECT_EQ(r.labels.hour, opt(c.hour_label));
}

const auto R = core::Routine::Reception;
const auto B = core::Routine::Backup;
const auto E = core::Routine::Export;

// For weekly_sunday, 2025-06-01 gives weekday 1, equal to period "1", and 22:00:30 lies in the
// minute 22:00, so it is due; a day later the weekday is 2 and it is not. The period "3" in
// daily_last_second shows that a daily schedule ignores its period. "8:30" is malformed for a
// daily type but merely displayed for the unknown type "hourly", because the time is converted
// only for a recognised type.
INSTANTIATE_TEST_SUITE_P(
    Schedules, CheckRoutineTest,
    ::testing::Values(
        // Daily: the whole configured minute, every day.
        Case{"daily_first_second", R, "daily", Null, "07:05", "2025-06-03 07:05:00", true, false, "Diariamente", "",
             "as 07:05"},
        Case{"daily_last_second", B, "daily", "3", "07:05", "2025-06-04 07:05:59", true, false, "Diariamente", "",
             "as 07:05"},
        Case{"daily_next_minute", E, "daily", Null, "07:05", "2025-06-03 07:06:00", false, false, "Diariamente", "",
             "as 07:05"},
        Case{"daily_other_hour", R, "daily", Null, "07:05", "2025-06-03 19:05:00", false, false, "Diariamente", "",
             "as 07:05"},
        // Weekly: Sunday = 1.
        Case{"weekly_sunday", R, "weekly", "1", "22:00", "2025-06-01 22:00:30", true, false, "Semanalmente",
             "Toda Domingo", "as 22:00"},
        Case{"weekly_monday_not", R, "weekly", "1", "22:00", "2025-06-02 22:00:00", false, false, "Semanalmente",
             "Toda Domingo", "as 22:00"},
        Case{"weekly_saturday", B, "weekly", "7", "01:15", "2025-06-07 01:15:00", true, false, "Semanalmente",
             "Toda Sábado", "as 01:15"},
        Case{"weekly_period_0", E, "weekly", "0", "22:00", "2025-06-01 22:00:00", false, false, "Semanalmente", "Toda ",
             "as 22:00"},
        Case{"weekly_period_8", E, "weekly", "8", "22:00", "2025-06-01 22:00:00", false, false, "Semanalmente", "Toda ",
             "as 22:00"},
        // Monthly: the day of the month; the label shows the period as stored.
        Case{"monthly_fifth", R, "monthly", "5", "06:30", "2025-06-05 06:30:10", true, false, "Mensalmente",
             "Todo dia 5", "as 06:30"},
        Case{"monthly_sixth_not", R, "monthly", "5", "06:30", "2025-06-06 06:30:10", false, false, "Mensalmente",
             "Todo dia 5", "as 06:30"},
        Case{"monthly_stored_text", B, "monthly", "05", "06:30", "2025-07-05 06:30:00", true, false, "Mensalmente",
             "Todo dia 05", "as 06:30"},
        // Not configured: case-sensitive types, Null and empty; a stored time still shows.
        Case{"Daily", R, "Daily", Null, "12:00", "2025-06-03 12:00:00", false, false, "STU", "Não Configurado",
             "as 12:00"},
        Case{"DAILY", B, "DAILY", Null, "12:00", "2025-06-03 12:00:00", false, false, "BACKUP", "Não Configurado",
             "as 12:00"},
        Case{"null_type", E, Null, Null, "12:00", "2025-06-03 12:00:00", false, false, "EXPORT", "Não Configurado",
             "as 12:00"},
        Case{"empty_type", E, "", "", "", "2025-06-03 12:00:00", false, false, "EXPORT", "Não Configurado", ""},
        Case{"null_type_null_time", R, Null, Null, Null, "2025-06-03 00:00:00", false, false, "STU", "Não Configurado",
             ""},
        // Values that do not convert: not due; the labels stop where the value was met.
        Case{"daily_null_time", R, "daily", Null, Null, "2025-06-03 00:00:00", false, true, "Diariamente", "", nullptr},
        Case{"daily_one_digit_hour", R, "daily", Null, "8:30", "2025-06-03 08:30:00", false, true, "Diariamente", "",
             nullptr},
        Case{"daily_empty_time", B, "daily", Null, "", "2025-06-03 00:00:00", false, true, "Diariamente", "", nullptr},
        Case{"weekly_null_period", B, "weekly", Null, "22:00", "2025-06-01 22:00:00", false, true, "Semanalmente",
             nullptr, nullptr},
        Case{"weekly_text_period", B, "weekly", "x", "22:00", "2025-06-01 22:00:00", false, true, "Semanalmente",
             nullptr, nullptr},
        Case{"monthly_null_period", E, "monthly", Null, "06:30", "2025-06-05 06:30:00", false, true, "Mensalmente",
             "Todo dia ", nullptr},
        Case{"not_configured_bad_time", E, "hourly", Null, "8:30", "2025-06-05 08:30:00", false, false, "EXPORT",
             "Não Configurado", "as 8:30"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(GetWeekDayTest, NamesFromSunday)
{
    // The blank entries at 0 and 8 are the neighbours just outside the valid range, and they keep
    // each index equal to its day number.
    const QStringList names = {
        "", "Domingo", "Segunda-Feira", "Terça-Feira", "Quarta-Feira", "Quinta-Feira", "Sexta-Feira", "Sábado", ""};
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(GetWeekDay(i), names[i]) << i;
    // Tested apart from the loop because -1 cannot index the list.
    EXPECT_EQ(GetWeekDay(-1), "");
}

// QDate::dayOfWeek counts Monday as 1 and Sunday as 7, so Sunday has to wrap to 1 and the others
// move up by one: Saturday goes from 6 to 7.
TEST(GetWeekDayTest, WeekDayCountsFromSunday)
{
    EXPECT_EQ(WeekDayFromSunday(QDate(2025, 6, 1)), 1); // Sunday
    EXPECT_EQ(WeekDayFromSunday(QDate(2025, 6, 2)), 2); // Monday
    EXPECT_EQ(WeekDayFromSunday(QDate(2025, 6, 7)), 7); // Saturday
}

} // namespace
