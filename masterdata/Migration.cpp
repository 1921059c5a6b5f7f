#include "masterdata/Migration.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "history/HistoryList.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Leftovers.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/process/StageHook.h"
#include "platform/progress/Progress.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <cstring>
#include <functional>
#include <optional>

namespace qor::masterdata {

namespace {

// File failures of the copies: a path that is not there, any other access failure.
constexpr int kStepPauseMs = 1500;
constexpr int kRowsBetweenEvents = 4096;
constexpr int kEngineNotADatabase = 26;

const QString kAlreadyDoneTitle = QStringLiteral("Aviso Importante - ") + ui::kAppTitle;
const QString kFailedTitle = QStringLiteral("Importação Dados Antigos...");
const QString kOldIndexTail = QStringLiteral("VEMLAINDEX.DAT");
const QString kMigrationTag = QStringLiteral("migrando");

platform::StageHook<MigrationStage> gMigrationHook;

void reachMigrationStage(MigrationStage s)
{
    gMigrationHook.reach(s);
}
const QString kAdministrator = QStringLiteral("111");

struct TableRule {
    QString name;
    QString leftOut;     // the counter key the current database numbers anew; compared exactly
    bool emptyIsMissing; // an empty text fails a required column as a Null does
};

const QVector<TableRule>& rules()
{
    static const QVector<TableRule> all = {
        {QStringLiteral("AIM_ArquivosImportados"), {}, false},
        {QStringLiteral("VemlaUser"), {}, false},
        {QStringLiteral("TOV_ArquivosImportados"), {}, false},
        {QStringLiteral("TOV_Industria"), {}, false},
        {QStringLiteral("Vidariziz"), {}, true},
        {QStringLiteral("bkp_bkp"), QStringLiteral("bkp_id"), false},
        {QStringLiteral("cff_config_files"), QStringLiteral("cff_id"), false},
        {QStringLiteral("cfg_config"), {}, false},
        {QStringLiteral("sch_scheduler"), QStringLiteral("sch_id"), false},
        {QStringLiteral("stu_logs"), {}, false},
        {QStringLiteral("stu_stu"), QStringLiteral("stu_id"), false},
    };
    return all;
}
constexpr int kAlwaysCopied = 5;

// A required column without a value in the old table: the run stops with its own message.
struct MissingValue {
    QString column;
};
// An old file that is neither plain nor keyed with our key.
struct NotADatabase {};

MigrationResult refused(const QString& text, const QString& title = kMigrationTitle, int style = ui::Critical)
{
    return {MigrationResult::Refused, text, title, style | ui::OKOnly};
}

MigrationResult failed(const QString& reason)
{
    return {MigrationResult::Failed, kMigrationFailed + QStringLiteral("\r\n") + reason, kFailedTitle,
            ui::Critical | ui::OKOnly};
}

MigrationResult failed(const std::exception& e)
{
    return failed(FormatFailure(e, FailureLayout::NumberDashText));
}

// One step of the run: its texts, one advance, a moment for the windows, the pause.
void step(const QString& status, const std::optional<QString>& file = std::nullopt)
{
    progress::ProgressStatus(status);
    if (file)
        progress::ProgressFile(*file);
    progress::IncrementaProgressBar(1);
    ui::DoEvents();
    ui::Pause(kStepPauseMs);
}

// Blanks around a text go; nothing else of it changes.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

QSet<QString> requiredByProperties(const db::Database& current, const QString& table)
{
    QSet<QString> out;
    const QString props = QString::fromLatin1(db::kFieldPropsTable);
    if (!current.hasTable(props))
        return out;
    db::RecordSet rs = current.query(
        QStringLiteral("SELECT field_name FROM %1 WHERE table_name = ? AND required <> 0").arg(props), {table});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out.insert(rs.text("field_name").toLower());
    return out;
}

// Empties `rule.name` in the current database and fills it with the old table's rows, streamed.
void copyTable(db::Database& current, db::Database& old, const TableRule& rule)
{
    const QString& table = rule.name;
    current.exec(QStringLiteral("DELETE FROM ") + db::quoteIdentifier(table));
    if (!old.hasTable(table))
        throw db::Error(QStringLiteral("Tabela ou consulta de entrada não encontrada na base antiga: %1.").arg(table),
                        qor::Failure::kTableNotFound);
    const QVector<db::FieldInfo> fields = current.fields(table);
    const QSet<QString> requiredProps = requiredByProperties(current, table);

    db::Statement rows = old.prepare(QStringLiteral("SELECT * FROM ") + db::quoteIdentifier(table));
    struct Column {
        int source;   // position in the old row
        QString name; // the current column's spelling
        bool required;
        bool copied; // not the left-out counter key
    };
    QVector<Column> columns;
    QStringList names;
    for (int i = 0, n = rows.columnCount(); i < n; ++i) {
        const QString oldName = rows.columnName(i);
        const db::FieldInfo* field = nullptr;
        for (const db::FieldInfo& f : fields)
            if (f.name.compare(oldName, Qt::CaseInsensitive) == 0)
                field = &f;
        const bool copied = oldName != rule.leftOut;
        if (!field) {
            if (!copied)
                continue;
            // The old name never reaches SQL text: only current spellings do.
            throw db::Error(QStringLiteral("O campo \"%1\" da tabela %2 da base antiga não existe na base atual.")
                                .arg(oldName, table),
                            qor::Failure::kItemNotFound);
        }
        columns.push_back({i, field->name, field->notNull || requiredProps.contains(field->name.toLower()), copied});
        if (copied)
            names << db::quoteIdentifier(field->name);
    }
    const QString insertSql = names.isEmpty()
                                  ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(db::quoteIdentifier(table))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(db::quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                             QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    db::Statement insert = current.prepareSingle(insertSql);

    qint64 count = 0;
    while (rows.step()) {
        int parameter = 0;
        for (const Column& c : columns) {
            const db::Statement::Type type = rows.columnType(c.source);
            if (c.required &&
                (type == db::Statement::Type::Null ||
                 (rule.emptyIsMissing && type == db::Statement::Type::Text && rows.columnUtf8(c.source).empty())))
                throw MissingValue{c.name};
            if (!c.copied)
                continue;
            ++parameter;
            if (type == db::Statement::Type::Text)
                insert.bindUtf8(parameter, trimBlanks(rows.columnUtf8(c.source)));
            else
                insert.bindColumn(parameter, rows, c.source);
        }
        insert.step();
        insert.reset();
        if (++count % kRowsBetweenEvents == 0)
            ui::DoEvents();
    }
}

// Copies a file byte for byte under a hidden temporary name beside its target, flushed and kept
// there for the rename after the commit. Returns the temporary name; throws on failure, leaving
// no file.
QString copyAside(const QString& source, const QString& target)
{
    paths::TempFile out(target, kMigrationTag);
    if (!out.isOpen())
        throw qor::Failure(
            Failure::kPathFileAccess,
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(target, SystemErrorText(out.error())));
    QString error = out.copyFrom(source);
    if (error.isEmpty() && !out.closeFd())
        error = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(target, SystemErrorText(out.error()));
    if (!error.isEmpty())
        throw qor::Failure(Failure::kPathFileAccess, error);
    return out.keep();
}

// This installation's administrator row, taken over only when the old table has one of its own.
struct AdministratorRow {
    db::Params values;
};
std::optional<AdministratorRow> administrator(db::Database& current)
{
    db::RecordSet rs = current.query(QStringLiteral("SELECT UserID, UserName, UserPassword FROM VemlaUser"
                                                    " WHERE UserID = ?"),
                                     {kAdministrator});
    if (rs.count() == 0)
        return std::nullopt;
    return AdministratorRow{{rs.value("UserID"), rs.value("UserName"), rs.value("UserPassword")}};
}

// The old index database, read-only: a plain file unkeyed, any other with this installation's
// index key. Which of the two it is decides how many tables are taken over.
db::Database openOld(const QString& path, bool* keyed)
{
    *keyed = !db::hasPlainHeader(path);
    try {
        return db::Database::open(path, *keyed ? core::indexKey() : db::Key(), db::Mode::ReadOnly);
    } catch (const db::Error& e) {
        if (e.number() == qor::Failure::kBadPassword)
            throw NotADatabase{};
        throw;
    }
}

} // namespace

const QStringList& MigratedTables(bool keyedOld)
{
    static const QStringList all = [] {
        QStringList out;
        for (const TableRule& r : rules())
            out << r.name;
        return out;
    }();
    static const QStringList always = all.mid(0, kAlwaysCopied);
    return keyedOld ? all : always;
}

QStringList MigrationLeftovers(const QSet<QString>& held)
{
    const QString importDir = core::config().importDirectory();
    if (importDir.trimmed().isEmpty())
        return {};
    return paths::RemoveLeftovers(paths::resolveExisting(importDir), [&held](const QString& name) {
        return !held.contains(name) && !paths::TempFile::targetName(name, kMigrationTag).isEmpty();
    });
}

namespace testing {
void setMigrationStageHook(std::function<void(MigrationStage)> hook)
{
    gMigrationHook.set(std::move(hook));
}
} // namespace testing

MigrationResult MigrateOldInstallation(const MigrationInput& input)
{
    // A. The checks, in order; a run that was cut short after its commit is finished first.
    db::Database current;
    try {
        const core::RecoveryReport earlier = core::RecoverInterruptedWork(kMigrationRoutine, {&MigrationLeftovers});
        if (!earlier.notDone.isEmpty())
            return failed(earlier.notDone.join(QStringLiteral("\r\n")));
        core::TellLost(earlier.lost);
        current = core::openIndex();
        if (current.scalar(QStringLiteral("SELECT 1 FROM AIM_ArquivosImportados LIMIT 1")).isValid())
            return refused(kMigrationAlreadyDone, kAlreadyDoneTitle);
    } catch (const std::exception& e) {
        return failed(e);
    }
    const QString code = settings::installationSecret(settings::kMigrationAccessCode);
    // An installation without a code opens to no code at all.
    if (code.isEmpty() || input.accessCode != code)
        return refused(kMigrationBadCode);
    const QString oldIndex = input.oldIndex.trimmed();
    if (oldIndex.isEmpty() || oldIndex.right(kOldIndexTail.size()).toUpper() != kOldIndexTail)
        return refused(kMigrationNoIndex);
    if (input.oldFolder.trimmed().isEmpty())
        return refused(kMigrationNoFolder);

    bool progress = false;
    try {
        // B. Where the files go, what there is to copy, the old database.
        const QString importDir = core::config().importDirectory();
        const QString oldFolder = paths::resolveExisting(input.oldFolder);
        QStringList files;
        for (const QString& pattern : {QStringLiteral("Vemla*.DAT"), QStringLiteral("*tq.txt")})
            files << paths::listFiles(oldFolder, {pattern});

        bool keyed = false;
        db::Database old = openOld(paths::resolveExisting(input.oldIndex), &keyed);
        const QStringList& tables = MigratedTables(keyed);

        progress::IniciaProgressBar(0, int(files.size()) + (keyed ? 15 : 9));
        progress = true;
        step(QStringLiteral("Conectando ao Banco de Dados Antigo"));
        step(QStringLiteral("Iniciando Transferência"));

        // C. and D. Every table in one transaction, and the files copied under temporary names
        // before its commit, which records their renames; a larger cache keeps a big table's
        // pages from spilling to the file before the commit.
        current.exec(QStringLiteral("PRAGMA main.cache_size = -65536"));
        core::PendingWork copies(kMigrationRoutine);
        QStringList temps;
        {
            db::Transaction transaction(current);
            const std::optional<AdministratorRow> admin = administrator(current);
            for (int i = 0; i < tables.size(); ++i) {
                copyTable(current, old, rules()[i]);
                // The installation never loses its administrator to an old table without one.
                if (rules()[i].name == QLatin1String("VemlaUser") && admin && !administrator(current))
                    current.exec(QStringLiteral("INSERT INTO VemlaUser (UserID, UserName, UserPassword)"
                                                " VALUES (?, ?, ?)"),
                                 admin->values);
                step(QStringLiteral("Copiando Tabelas"), tables[i]);
            }
            // E.
            old.close();

            // F. The statement databases, then the card files.
            step(QStringLiteral("Iniciando Cópia Arquivos Importados (Antigos)"), QString());
            QString target;
            try {
                for (const QString& name : files) {
                    if (target.isEmpty()) {
                        QString error;
                        target = history::ImportFolder(importDir, &error);
                        if (target.isEmpty())
                            throw qor::Failure(Failure::kPathNotFound, error);
                    }
                    step(QStringLiteral("Copiando Arquivos"), name);
                    const QString to = QDir(target).filePath(name);
                    temps << copyAside(QDir(oldFolder).filePath(name), to);
                    copies.rename(temps.last(), to);
                }
                if (!copies.isEmpty())
                    copies.record(current);
                reachMigrationStage(MigrationStage::CopiedAside);
                transaction.commit();
            } catch (...) {
                for (const QString& t : temps)
                    QFile::remove(t);
                throw;
            }
        }
        reachMigrationStage(MigrationStage::Committed);
        core::config().written(current); // the configuration row may have come with the tables
        if (!copies.isEmpty())
            if (const QStringList failed = copies.finish(current).all(); !failed.isEmpty())
                throw qor::Failure(Failure::kPathFileAccess, failed.join(QStringLiteral("\r\n")));

        // G.
        step(QStringLiteral("Finalizando"), QString());
    } catch (const MissingValue& m) {
        if (progress)
            progress::FinalizarProgressBar();
        return refused(QStringLiteral("O campo ") + m.column +
                           QStringLiteral(" não aceita valores Nulos e o mesmo se encontra Nulo na base antiga.\r\n"
                                          "Favor verificar!"),
                       ui::kAppTitle, 0);
    } catch (const NotADatabase&) {
        // The engine's own answer: here it is no password prompt.
        return failed(qor::Failure::engineDescription(kEngineNotADatabase) +
                      QStringLiteral(" (SQLite %1)").arg(kEngineNotADatabase));
    } catch (const std::exception& e) {
        if (progress)
            progress::FinalizarProgressBar();
        return failed(e);
    }
    // The bar closes itself at its maximum; a run cut short by rounding still ends closed.
    progress::FinalizarProgressBar();
    return {};
}

} // namespace qor::masterdata
