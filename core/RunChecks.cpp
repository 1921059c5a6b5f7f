/*
 * Warns the user when the latest run of a routine did not finish. Each public check passes its
 * routine to check(), which reads the newest row of that routine's table and shows the message if
 * a start or end is blank.
 */
#include "core/RunChecks.h"

#include "core/Databases.h"
#include "platform/ui/Ui.h"

namespace qor::core {

namespace {
void check(Routine routine)
{
    bool unfinished = false;
    {
        // The inner scope closes the database before the box appears, so it is not held open while
        // the user reads.
        db::Database index = openIndex(db::Mode::ReadOnly);
        unfinished = NewestRunUnfinished(index, routine);
    }
    if (unfinished)
        ui::MsgBox(UnfinishedRunMessage(routine), ui::Information, "ALERTA IMPORTANTE!");
}
} // namespace

bool NewestRunUnfinished(db::Database& index, Routine routine)
{
    // Fixed texts per routine: nothing from outside reaches these statements.
    static const char* const queries[] = {
        "SELECT stu_start AS run_start, stu_end AS run_end FROM stu_stu ORDER BY stu_id DESC LIMIT 1",
        "SELECT bkp_start AS run_start, bkp_end AS run_end FROM bkp_bkp ORDER BY bkp_id DESC LIMIT 1",
        "SELECT exp_start AS run_start, exp_end AS run_end FROM exp_exp ORDER BY exp_id DESC LIMIT 1",
    };
    // The routine's value is the array index, so the order here and in UnfinishedRunMessage must
    // follow the enum. Only the highest id counts: a finished run hides an unfinished one before
    // it.
    db::RecordSet rs = index.query(QString::fromLatin1(queries[static_cast<int>(routine)]));
    // A routine that has never run raises no alert.
    if (rs.count() == 0)
        return false;
    return rs.text("run_start").isEmpty() || rs.text("run_end").isEmpty();
}

QString UnfinishedRunMessage(Routine routine)
{
    static const char* const first[] = {
        "A rotina automática de recepção de arquivos não executou corretamente [STU]",
        "A rotina automática de [BACKUP] não executou corretamente",
        "A rotina automática de [Export] não executou corretamente ",
    };
    return QString::fromUtf8(first[static_cast<int>(routine)]) + "\r\nExecute manualmente.";
}

void VerificaRotinaSTU()
{
    check(Routine::Reception);
}
void VerificaRotinaBKP()
{
    check(Routine::Backup);
}
void VerificaRotinaEXP()
{
    check(Routine::Export);
}

} // namespace qor::core
