/*
 * Reads the configuration row of this system's nickname from the index database and keeps the
 * process-wide copy. Both reload and written go through ReadConfigValues and end in set, the one
 * place that stores values and emits `changed`.
 */
#include "core/Config.h"

#include "core/Databases.h"

namespace qor::core {

const QStringList& ConfigColumns()
{
    // Order matters: kTransferInsertColumns counts from the front and ends at
    // cfg_default_connection, so a column added before that one shifts the cut.
    static const QStringList columns = {
        "cfg_project_nickname",
        "cfg_stu_ip",
        "cfg_stu_port",
        "cfg_stu_id",
        "cfg_stu_pwd",
        "cfg_stu_remote_file",
        "cfg_stu_received_directory",
        "cfg_stu_file_name",
        "cfg_stu_type",
        "cfg_stu_period",
        "cfg_stu_time",
        "cfg_stu_internet_type",
        "cfg_stu_import_auto",
        "cfg_bkp_storage_directory",
        "cfg_bkp_type",
        "cfg_bkp_period",
        "cfg_bkp_time",
        "cfg_zirq_received_directory",
        "cfg_zirq_import_directory",
        "cfg_corporate_received_directory",
        "cfg_corporate_import_directory",
        "cfg_hux_received_directory",
        "cfg_hux_sent_directory",
        "cfg_gateway",
        "cfg_local_port",
        "cfg_file_gateway",
        "cfg_proxy",
        "cfg_user_proxy",
        "cfg_local_file_port",
        "cfg_scheduler_exe",
        "cfg_default_connection",
        "cfg_exp_storage_directory",
        "cfg_exp_type",
        "cfg_exp_period",
        "cfg_exp_time",
        "cfg_export_auto",
    };
    return columns;
}

bool IsConfigSwitch(const QString& column)
{
    return column.compare("cfg_stu_import_auto", Qt::CaseInsensitive) == 0 ||
           column.compare("cfg_export_auto", Qt::CaseInsensitive) == 0;
}

ConfigRow::ConfigRow(db::RecordSet rows) : rows_(std::move(rows))
{
    rows_.moveFirst();
}

bool ConfigRow::operator==(const ConfigRow& other) const
{
    if (rows_.fields() != other.rows_.fields() || count() != other.count())
        return false;
    for (int r = 0; r < count(); ++r)
        if (rows_.row(r) != other.rows_.row(r))
            return false;
    return true;
}

bool ReadConfigValues(db::Database& index, ConfigValues* out)
{
    // The order by rowid makes the first row the same one on each read when the nickname has
    // several.
    const ConfigRow row(
        index.query("SELECT * FROM cfg_config WHERE cfg_project_nickname = ? ORDER BY rowid", {kProjectNickname}));
    // Stored before the check, so a missing row empties `row` while the four values stay.
    out->row = row;
    if (!row.exists())
        return false;
    out->receivedDirectory = row.text("cfg_corporate_received_directory");
    out->importDirectory = row.text("cfg_corporate_import_directory");
    out->bkpDirectory = row.text("cfg_bkp_storage_directory");
    out->exportaAuto = row.boolean("cfg_export_auto");
    return true;
}

const ConfigValues& ConfigRead::orThrow() const
{
    if (failure)
        throw *failure;
    return *this;
}

Config& Config::instance()
{
    static Config config;
    return config;
}

ConfigRead Config::reload()
{
    ConfigRead read;
    try {
        db::Database index = openIndex(db::Mode::ReadOnly);
        // Inside the try because the query can fail as well as the opening. Either way values_ is
        // then unchanged, and the copy below hands back the earlier values.
        written(index);
    } catch (const db::Error& e) {
        read.failure = e;
    }
    static_cast<ConfigValues&>(read) = values_;
    return read;
}

void Config::written(db::Database& index)
{
    // Starts from the current values, since ReadConfigValues leaves four of them alone without a
    // row.
    ConfigValues fresh = values_;
    ReadConfigValues(index, &fresh);
    set(fresh);
}

void Config::set(const ConfigValues& values)
{
    if (values == values_)
        return;
    // Stored before the signal, so that listeners reading the configuration see the new values.
    values_ = values;
    emit changed();
}

} // namespace qor::core
