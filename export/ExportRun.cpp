#include "export/ExportRun.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "core/RunRows.h"
#include "export/ExportCommit.h"
#include "export/ExportFailure.h"
#include "export/ExportOutput.h"
#include "export/ExportPlan.h"
#include "export/ExportWriter.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <optional>

namespace qor::exporting {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Progress steps of a run with records besides one per record: the start, the transactions, the
// header, the trailer and the written file.
constexpr int kFullRunStages = 5;

ExportState gState;

// The run's row in exp_exp: a run from a window or an import adds its own; the EXP start takes
// the one the scheduler added for it.
qint64 beginRunRow(db::Database& index, bool unattended)
{
    if (unattended)
        return core::BeginRun(index, core::Routine::Export);
    index.exec(QStringLiteral("INSERT INTO exp_exp (exp_project_nickname, exp_start)"
                              " VALUES (?, datetime('now', 'localtime'))"),
               {core::kProjectNickname});
    return index.lastInsertId();
}

} // namespace

namespace detail {

// The run (ExportNow with SaveFile): its flow and messages over the plan, the writer and the
// commit.
class Run {
public:
    explicit Run(const ExportRequest& r) : req_(r) {}
    ExportResult exportNow();

private:
    // ExportNow's checks; false when one refused.
    bool checks();
    bool openStatement();
    void recoverEarlierRuns();
    void saveFile();
    void emptyRun();
    void fullRun();
    void closingSteps();
    void failureBox(const Failure& f);
    void builderFailed(const BuilderFailure& b);

    const ExportRequest req_;
    ExportResult result_;
    Layout layout_;
    QString importDir_;
    db::Database statement_;
    qint64 runKey_ = 0;
    RunPlanner plan_{req_, layout_, statement_};
    RunWriter writer_{req_};
    std::optional<RunCommit> commit_;
    QStringList earlierNotDone_; // steps of earlier runs that may still be done
};

void Run::failureBox(const Failure& f)
{
    ui::MsgBox(QStringLiteral("Erro ao Salvar Arquivo [SaveFile].") + kCrLf +
                   FormatFailure(f, FailureLayout::NumberDashText),
               ui::Critical);
}

void Run::builderFailed(const BuilderFailure& b)
{
    gState.erroExportacao = true;
    const Failure& f = b.failure;
    const bool layoutFault = f.number() == Failure::kDuplicateOutputName || f.number() == Failure::kTypeMismatch;
    if (f.number() == Failure::kDuplicateOutputName) {
        gState.erroCodigo = QStringLiteral("3062");
    } else if (f.number() == Failure::kTypeMismatch) {
        gState.erroCodigo = QStringLiteral("13");
        gState.erroDescricao = f.text();
    } else {
        const char* name = b.section == Section::Transaction ? "MakeTransaction"
                           : b.section == Section::Header    ? "MakeHeader"
                                                             : "MakeTrailer";
        ui::MsgBox(QStringLiteral("Ocorreu um erro ao tentar gerar as transações do arquivo exportado.[%1]")
                           .arg(QLatin1String(name)) +
                       kCrLf + FormatFailure(f, FailureLayout::NumberDashText),
                   ui::OKOnly, kExportWizardTitle);
    }
    progress::FinalizarProgressBar();
    // The builder's own message said it; the layout's faults get the run's message.
    if (layoutFault)
        ui::MsgBox(QStringLiteral("Erro ao Salvar Arquivo. Campo do Layout Inconsistente com o Tipo de Dado "
                                  "[SaveFile].") +
                       kCrLf + gState.erroCodigo + QStringLiteral(" - ") + gState.erroDescricao,
                   ui::Critical);
}

ExportResult Run::exportNow()
{
    gState = ExportState{};
    result_ = ExportResult{};
    result_.status = ExportStatus::Refused;
    if (!checks())
        return result_;
    if (!openStatement())
        return result_;
    saveFile();
    statement_.close();
    if (!req_.unattended && (result_.status == ExportStatus::Completed || result_.status == ExportStatus::Empty))
        ui::MsgBox(QStringLiteral("Exportação concluída"), ui::Information);
    return result_;
}

bool Run::checks()
{
    if (req_.folder.isEmpty()) {
        ui::MsgBox(QStringLiteral("Por favor informe a [Pasta Destino]"), ui::Exclamation, kExportWizardTitle);
        return false;
    }
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        layout_ = ReadLayout(index, req_.layout);
    } catch (const std::exception& e) {
        result_.status = ExportStatus::Failed;
        failureBox(AsFailure(e));
        return false;
    }
    if (layout_.transaction.isEmpty()) {
        ui::MsgBox(QStringLiteral(" Por Favor, preencha os campos do [TRANSACTION] !"), ui::Information);
        result_.focus = QStringLiteral("txtSize");
        return false;
    }
    const QString problem = CheckExportSchedule(req_.hour, req_.scheduleKind, req_.period, &result_.focus);
    if (!problem.isEmpty()) {
        ui::MsgBox(problem, ui::Exclamation, kExportWizardCaption);
        return false;
    }
    return true;
}

bool Run::openStatement()
{
    result_.status = ExportStatus::Failed;
    importDir_ = core::config().importDirectory();
    if (req_.unattended && req_.statement.isEmpty())
        return true; // no statement has anything to export: the run is stamped as an empty one
    const QString path =
        importDir_.isEmpty() || req_.statement.isEmpty() ? QString() : paths::resolve(importDir_, req_.statement);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ui::MsgBox(QStringLiteral("Arquivo não encontrado na pasta [") + importDir_ + u']' + kCrLf +
                       QStringLiteral("3024 Não foi possível encontrar o arquivo '") +
                       QDir::toNativeSeparators(path.isEmpty() ? importDir_ + u'/' + req_.statement : path) +
                       QStringLiteral("'."),
                   ui::Information, QStringLiteral("ExportWizard"));
        return false;
    }
    try {
        statement_ = core::openStatement(path);
        // The marks' commit records the file's rename in the index database: both files take part
        // in it, with rollback journals (a commit over two files is atomic only so).
        statement_.attach(core::indexDbPath(), kIndexSchema, core::indexKey());
        statement_.exec(QStringLiteral("PRAGMA main.journal_mode = DELETE"));
        statement_.exec("PRAGMA " + db::quoteIdentifier(kIndexSchema) + ".journal_mode = DELETE");
        // Room for the marks' pages: the run reads and writes the whole table.
        statement_.exec(QStringLiteral("PRAGMA cache_size = -32768"));
        if (!statement_.hasTable(QStringLiteral("TRA_Transacao")))
            throw MissingNameFailure(QStringLiteral("O banco de dados não é de um extrato."));
    } catch (const std::exception& e) {
        statement_.close();
        failureBox(AsFailure(e));
        return false;
    }
    return true;
}

// An earlier run's file whose marks were committed takes its name before this one is written, and
// what runs cut short before their commit left for this file goes. A file lost for good gives its
// transactions back: told once, they are read by this run. One that may still take its name holds
// a run with records (its file would take the same name).
void Run::recoverEarlierRuns()
{
    const QString target = ExportTarget(req_, layout_.fileType != QLatin1String("Texto"));
    const core::RecoveryReport earlier = core::RecoverInterruptedWork(
        kExportRoutine, {[&target](const QSet<QString>& held) {
            return RemoveExportLeftovers(QFileInfo(target).absolutePath(), held, QFileInfo(target).fileName());
        }});
    earlierNotDone_ = earlier.notDone;
    core::TellLost(earlier.lost);
}

void Run::saveFile()
{
    if (req_.folder.size() > 50) {
        ui::MsgBox(QStringLiteral("A caminho da Pasta Destino do arquivo deve ser menor que 50 caracteres."),
                   ui::OKOnly);
        result_.status = ExportStatus::Refused;
        return;
    }
    try {
        qint64 fileNumber = 0;
        {
            db::Database index = core::openIndex();
            runKey_ = beginRunRow(index, req_.unattended);
            fileNumber = index.scalar(QStringLiteral("SELECT count(*) FROM exp_exp")).toLongLong();
        }
        recoverEarlierRuns();
        plan_.read(fileNumber);
        const qint64 count = plan_.count();

        // One step per stage and per record, and one to spare: the bar moves with each stage's work
        // and never reaches 100% (where the window closes itself) before the run has finished.
        progress::IniciaProgressBar(
            0, count <= 0 ? 6 : int(qMin<qint64>(kFullRunStages + 1 + count, std::numeric_limits<int>::max())));
        progress::ProgressStatus(QStringLiteral("Iniciando Processo"));
        progress::IncrementaProgressBar(1);
        progress::ProgressFile(QString());
        ui::DoEvents();
        ui::Pause(2000);

        if (count <= 0)
            emptyRun();
        else
            fullRun();
    } catch (const Reported&) {
    } catch (const RuleFailure& r) {
        ui::MsgBox(QStringLiteral("Erro na função fncIFField!") + kCrLf +
                   FormatFailure(r.failure, FailureLayout::NumberHyphenText));
    } catch (const BuilderFailure& b) {
        builderFailed(b);
    } catch (const std::exception& e) {
        failureBox(AsFailure(e));
    }
}

void Run::emptyRun()
{
    progress::ProgressStatus(QStringLiteral("NÃO HÁ TRANSAÇÕES PARA EXPORTAR"));
    progress::ProgressFile(QStringLiteral("Nenhum arquivo gerado! TENTE NOVAMENTE MAIS TARDE."));
    progress::IncrementaProgressBar(4);
    ui::DoEvents();
    ui::Pause(3500);
    commit_.emplace(statement_, plan_.maxId(), runKey_);
    commit_->commitRun(nullptr);
    result_.status = ExportStatus::Empty;
    closingSteps();
}

void Run::fullRun()
{
    const QString company = plan_.company();
    const QString position = plan_.position();
    plan_.getTotReg();

    progress::ProgressStatus(QStringLiteral("Gerando Transações ") + position);
    progress::IncrementaProgressBar(1);
    progress::ProgressFile(QStringLiteral("Isso pode levar alguns segundos... AGUARDE..."));
    ui::DoEvents();
    // The header is the file's first line: the transaction query (its failures and its alias
    // numbering) came first, then the header, then the records stream into the file.
    plan_.fillRunTimeValues();
    QString headerLine;
    QStringList headerCells;
    writer_.formatSectionRow(Section::Header, plan_.readSectionRow(Section::Header, layout_.header, company),
                             &headerLine, &headerCells);

    const bool workbook = layout_.fileType != QLatin1String("Texto");
    const QString target = ExportTarget(req_, workbook);
    if (!earlierNotDone_.isEmpty())
        throw Failure(Failure::kPathFileAccess, earlierNotDone_.join(kCrLf));
    std::unique_ptr<ExportOutput> out = workbook ? OpenWorkbookOutput(target) : OpenTextOutput(target);
    try {
        out->header(headerLine, headerCells);
        // The trailer's row is read before the marks begin (a failure shows where it did).
        std::optional<SectionRow> trailer;
        std::optional<BuilderFailure> trailerFailure;
        try {
            trailer = plan_.readSectionRow(Section::Trailer, layout_.trailer, company);
        } catch (const BuilderFailure& b) {
            trailerFailure = b;
        }
        commit_.emplace(statement_, plan_.maxId(), runKey_);
        commit_->startMarks();
        result_.records = writer_.writeTransactions(*out, plan_.transactionPlan(), plan_.rows(), plan_.count());

        // Each stage's step is taken when its work is done.
        progress::ProgressStatus(QStringLiteral("Gerando Header ") + position);
        progress::ProgressFile(QString());
        ui::DoEvents();
        ui::Pause(1000);
        progress::IncrementaProgressBar(1);

        progress::ProgressStatus(QStringLiteral("Gerando Trailer ") + position);
        ui::DoEvents();
        ui::Pause(1000);
        QString trailerLine;
        QStringList trailerCells;
        if (trailerFailure)
            throw *trailerFailure;
        writer_.formatSectionRow(Section::Trailer, *trailer, &trailerLine, &trailerCells);
        out->trailer(trailerLine, trailerCells);
        progress::IncrementaProgressBar(1);

        if (workbook) {
            progress::ProgressStatus(QStringLiteral("Gravando Arquivo Excel ") + position);
            progress::ProgressFile(target);
            ui::DoEvents();
            ui::Pause(2000);
        }
        out->finish();
        progress::ProgressStatus(
            (workbook ? QStringLiteral("Gravando Arquivo Excel ") : QStringLiteral("Gravando Arquivo Texto ")) +
            position);
        commit_->commitRun(out.get());
        progress::IncrementaProgressBar(1);
    } catch (...) {
        if (commit_)
            commit_->dropMarks();
        out->discard();
        throw;
    }
    result_.status = ExportStatus::Completed;
    result_.file = target;
    closingSteps();
}

void Run::closingSteps()
{
    progress::ProgressFile(QString());
    progress::ProgressStatus(QStringLiteral("Finalizado"));
    // The step kept to spare: the bar reaches 100 % with "Finalizado", which stays through the
    // closing pause before the window unloads.
    if (const progress::ProgressState& bar = progress::CurrentProgress(); bar.open)
        progress::IncrementaProgressBar(bar.maximum - bar.value);
    progress::FinalizarProgressBar();
    ui::DoEvents();
}

} // namespace detail

ExportResult ExportNow(const ExportRequest& request)
{
    detail::Run run(request);
    return run.exportNow();
}

const ExportState& ExportRunState()
{
    return gState;
}

QString CheckExportSchedule(const QString& hour, const QString& kind, int period, QString* focus)
{
    const QString h = hour.trimmed();
    const QString k = kind.trimmed();
    auto at = [&](const char* control) {
        if (focus)
            *focus = QLatin1String(control);
    };
    if (h.isEmpty() && k.isEmpty() && period == -1)
        return {};
    if (h.isEmpty()) {
        at("txt_hour");
        return QStringLiteral("Por favor, informe a hora que deseja agendar o [Export]!");
    }
    const bool shape = h.size() == 5 && h.at(2) == u':' && h.at(0).isDigit() && h.at(1).isDigit() &&
                       h.at(3).isDigit() && h.at(4).isDigit();
    if (!shape || h.left(2).toInt() > 23 || h.mid(3).toInt() > 59) {
        at("txt_hour");
        return QStringLiteral("Por favor, informe a hora que deseja agendar o [Export] (CORRETAMENTE)!\r\n\r\n"
                              "Formato: hh:mm");
    }
    if (k.isEmpty()) {
        if (focus)
            focus->clear();
        return QStringLiteral("Por favor, informe se deseja agendar o [Export] como: (Diário/Semanal/Mensal)!");
    }
    if (k != QLatin1String("daily") && period <= 0) {
        at("cbo_period");
        return QStringLiteral("Por favor, informe o período que deseja agendar o [Export]!");
    }
    return {};
}

QStringList ExportLeftovers(const QSet<QString>& held)
{
    const core::ConfigRow& cfg = core::config().row();
    if (!cfg.exists() || cfg.text("cfg_exp_storage_directory").trimmed().isEmpty())
        return {};
    return RemoveExportLeftovers(paths::resolveExisting(cfg.text("cfg_exp_storage_directory")), held);
}

QString ExportTarget(const ExportRequest& request, bool workbook)
{
    QString name = request.fileName.isEmpty() ? kDefaultExportName : request.fileName;
    if (workbook && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".xlsx");
    return paths::resolveExisting(request.folder + u'/' + name);
}

} // namespace qor::exporting
