/*
 * Decides from a routine's stored type, period and time whether it is due at a given minute, and
 * builds the label texts along the way. CheckRoutine branches on the type, and the helpers turn
 * texts into numbers or throw Malformed, which CheckRoutine catches itself. Nothing is remembered
 * between calls: two checks within the matching minute both report the routine as due, so the
 * caller must space them.
 */
#include "scheduler/ScheduleCheck.h"

namespace qor::scheduler {

namespace {

// Both arrays are indexed by the enum's integer value without a bounds check, so a new routine
// needs an entry in each, and in the captions below.
const char* const kWords[] = {"STU", "BKP", "EXP"};
const char* const kPrefixes[] = {"cfg_stu_", "cfg_bkp_", "cfg_exp_"};

int index(core::Routine routine)
{
    return static_cast<int>(routine);
}

// A text holding a whole number (blanks around it allowed); anything else does not convert.
std::optional<int> toInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

struct Malformed {};

int integerOrThrow(const QString& text)
{
    const auto v = toInteger(text);
    if (!v)
        throw Malformed{};
    return *v;
}

// Hour from characters 1-2 and minute from characters 4-5 of the time ("0" for a Null time);
// both must convert.
bool timeMatches(const QVariant& time, const QTime& now)
{
    // "14:30" gives 14 and 30, whatever the third character is. "9:05" is malformed because its
    // first two characters are "9:", and so is a Null time, since "0" has no characters left for
    // the minute.
    const QString text = time.isValid() ? time.toString() : QStringLiteral("0");
    const int hour = integerOrThrow(text.mid(0, 2));
    const int minute = integerOrThrow(text.mid(3, 2));
    return hour == now.hour() && minute == now.minute();
}

QString text(const QVariant& v)
{
    return v.isValid() ? v.toString() : QString();
}

} // namespace

QString RoutineWord(core::Routine routine)
{
    return QString::fromLatin1(kWords[index(routine)]);
}

QString NotConfiguredCaption(core::Routine routine)
{
    static const char* const captions[] = {"STU", "BACKUP", "EXPORT"};
    return QString::fromLatin1(captions[index(routine)]);
}

QString TypeColumn(core::Routine routine)
{
    return QString::fromLatin1(kPrefixes[index(routine)]) + "type";
}
QString PeriodColumn(core::Routine routine)
{
    return QString::fromLatin1(kPrefixes[index(routine)]) + "period";
}
QString TimeColumn(core::Routine routine)
{
    return QString::fromLatin1(kPrefixes[index(routine)]) + "time";
}

QString GetWeekDay(int myWeekDay)
{
    static const QString names[] = {QStringLiteral("Domingo"),      QStringLiteral("Segunda-Feira"),
                                    QStringLiteral("Terça-Feira"),  QStringLiteral("Quarta-Feira"),
                                    QStringLiteral("Quinta-Feira"), QStringLiteral("Sexta-Feira"),
                                    QStringLiteral("Sábado")};
    if (myWeekDay < 1 || myWeekDay > 7)
        return {};
    return names[myWeekDay - 1];
}

int WeekDayFromSunday(const QDate& date)
{
    // Qt counts Monday as 1 and Sunday as 7: Sunday becomes 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 =
    // 7.
    return date.dayOfWeek() % 7 + 1;
}

RoutineCheck CheckRoutine(core::Routine routine, const Schedule& schedule, const QDateTime& now)
{
    RoutineCheck r;
    const QString type = text(schedule.type);
    try {
        if (type == QLatin1String("daily")) {
            r.labels.type = QStringLiteral("Diariamente");
            // An empty text blanks the label, whereas an unset one would leave the old period
            // showing.
            r.labels.period = QString();
            r.due = timeMatches(schedule.time, now.time());
        } else if (type == QLatin1String("weekly")) {
            r.labels.type = QStringLiteral("Semanalmente");
            // Converted before the period label is set, so a bad period leaves that label unset. A
            // number outside 1 to 7 converts but matches no day.
            const int day = integerOrThrow(text(schedule.period));
            r.labels.period = QStringLiteral("Toda ") + GetWeekDay(day);
            const bool atTime = timeMatches(schedule.time, now.time());
            r.due = atTime && WeekDayFromSunday(now.date()) == day;
        } else if (type == QLatin1String("monthly")) {
            r.labels.type = QStringLiteral("Mensalmente");
            r.labels.period = QStringLiteral("Todo dia ") + text(schedule.period);
            const int day = integerOrThrow(text(schedule.period));
            // Evaluated on its own line so that a bad time is reported on every day, not just on
            // the matching one.
            const bool atTime = timeMatches(schedule.time, now.time());
            r.due = now.date().day() == day && atTime;
        } else {
            // Reached by a Null type and by any other spelling, as the comparison is exact:
            // "Daily" lands here.
            r.labels.type = NotConfiguredCaption(routine);
            r.labels.period = QStringLiteral("Não Configurado");
        }
    } catch (const Malformed&) {
        r.due = false;
        r.malformed = true;
        return r;
    }
    QString hour = schedule.time.isValid() ? QStringLiteral("as ") + schedule.time.toString() : QString();
    // A time that is present but blank would leave a bare "as", so the label is emptied instead.
    if (hour.trimmed() == QLatin1String("as"))
        hour.clear();
    r.labels.hour = hour;
    return r;
}

} // namespace qor::scheduler
