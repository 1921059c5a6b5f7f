#include "export/ExportRun.h"

#include "core/Amount.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "core/RunRows.h"
#include "core/TextHelpers.h"
#include "export/ExportFailure.h"
#include "export/ExportOutput.h"
#include "export/FieldFormat.h"
#include "export/Layout.h"
#include "export/SortedRows.h"
#include "export/Substitution.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/process/StageHook.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

namespace qor::exporting {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kData = QStringLiteral("data");
const QString kMoeda = QStringLiteral("moeda");
// Progress steps of a run with records besides one per record: the start, the transactions, the
// header, the trailer and the written file.
constexpr int kFullRunStages = 5;

ExportState gState;

platform::StageHook<ExportStage> gStageHook;

void reachStage(ExportStage s)
{
    gStageHook.reach(s);
}

const QString kIndexSchema = QStringLiteral("idx");

QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The selection every part of the run shares: the statement's unexported transactions with a
// non-zero amount in reais or dollars, of the spending types the export takes, that existed
// when the run started (TRA_Id up to the bound parameter).
QString selection(bool reExport)
{
    return QStringLiteral(" FROM (CMR_CardMember INNER JOIN TRA_Transacao"
                          " ON CMR_CardMember.CMR_NumCartaoGasto = TRA_Transacao.TRA_NumCartaoGasto)"
                          " INNER JOIN EMP_Empresa ON TRA_Transacao.TRA_NumCartaoGasto = EMP_Empresa.EMP_NumCartaoPrinc"
                          " WHERE TRA_Transacao.TRA_IndGasto NOT IN (11, 13, 14)"
                          " AND TRA_Transacao.TRA_ValTransa <> 0 AND TRA_Transacao.TRA_CodMoeda IN (0, 1)") +
           (reExport ? QString() : QStringLiteral(" AND TRA_Transacao.TRA_Export = 0")) +
           QStringLiteral(" AND TRA_Transacao.TRA_Id <= ?");
}

QString quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// Dates are stored as "yyyy-mm-dd[ hh:mm:ss]"; the layouts read them day first.
bool isIsoDate(const QString& t)
{
    if (t.size() != 10 && t.size() != 19)
        return false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool digit = c >= u'0' && c <= u'9';
        if (i == 4 || i == 7) {
            if (c != u'-')
                return false;
        } else if (i == 10) {
            if (c != u' ')
                return false;
        } else if (i == 13 || i == 16) {
            if (c != u':')
                return false;
        } else if (!digit) {
            return false;
        }
    }
    return true;
}

// "dd/mm/yyyy", with the time when it is not midnight unless `dayOnly` (date fields), into `out`.
void dayFirstInto(const QString& iso, bool dayOnly, QString& out)
{
    const bool time = !dayOnly && iso.size() == 19 && QStringView(iso).mid(11) != QLatin1String("00:00:00");
    out.resize(time ? 19 : 10);
    QChar* o = out.data();
    const QChar* i = iso.constData();
    o[0] = i[8], o[1] = i[9], o[2] = u'/', o[3] = i[5], o[4] = i[6], o[5] = u'/';
    o[6] = i[0], o[7] = i[1], o[8] = i[2], o[9] = i[3];
    if (time)
        for (int k = 10; k < 19; ++k)
            o[k] = i[k];
}

QString dayFirst(const QString& iso, bool dayOnly)
{
    QString out;
    dayFirstInto(iso, dayOnly, out);
    return out;
}

std::optional<QString> valueText(const QVariant& v, bool dateType)
{
    if (!v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15).replace(u'.', u',');
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default: {
        const QString t = v.toString();
        return isIsoDate(t) ? dayFirst(t, dateType) : t;
    }
    }
}

// A stored value as the database layer gives it.
QVariant variantOf(const RowValue& v)
{
    switch (v.type) {
    case db::Statement::Type::Integer:
        return QVariant(v.integer);
    case db::Statement::Type::Real:
        return QVariant(v.real);
    case db::Statement::Type::Text:
        return QVariant(QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size())));
    case db::Statement::Type::Blob:
        return QVariant(QByteArray(v.bytes.data(), qsizetype(v.bytes.size())));
    case db::Statement::Type::Null:
        break;
    }
    return QVariant();
}

// valueText of a stored value into `out`, reusing its room; false for Null. ASCII texts and
// integers are widened in place, the rest goes through valueText.
bool readValueText(const RowValue& v, bool dateType, QString& out, QString& scratch)
{
    switch (v.type) {
    case db::Statement::Type::Null:
        return false;
    case db::Statement::Type::Integer: {
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v.integer));
        out.resize(n);
        for (int k = 0; k < n; ++k)
            out[k] = QLatin1Char(digits[k]);
        return true;
    }
    case db::Statement::Type::Text: {
        const std::string_view u = v.bytes;
        scratch.resize(qsizetype(u.size()));
        QChar* o = scratch.data();
        for (size_t k = 0; k < u.size(); ++k) {
            if (static_cast<unsigned char>(u[k]) >= 0x80) {
                scratch = QString::fromUtf8(u.data(), qsizetype(u.size()));
                break;
            }
            o[k] = QLatin1Char(u[k]);
        }
        if (isIsoDate(scratch))
            dayFirstInto(scratch, dateType, out);
        else
            std::swap(out, scratch);
        return true;
    }
    default:
        out = *valueText(variantOf(v), dateType);
        return true;
    }
}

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

int sizeOf(const QVariant& stored)
{
    bool ok = false;
    const int n = stored.isValid() ? stored.toString().trimmed().toInt(&ok) : 0;
    if (!ok)
        throw Failure(Failure::kTypeMismatch, Failure::numberDescription(Failure::kTypeMismatch));
    return n;
}

// What one pass over the statement gives: the companies with transactions to export (whatever
// their amount or currency) and, over the section's own rows, the count, the signed sum and the
// first and last dates.
struct Totals {
    qint64 count = 0;
    qint64 total = 0; // signed cents
    QVariant firstDate, lastDate;
    qint64 nullDates = 0;
    QStringList companies; // lowest first
};

Totals readTotals(const db::Database& statement, bool reExport, qint64 maxId)
{
    const QString selected =
        QStringLiteral("(TRA_Transacao.TRA_ValTransa <> 0 AND TRA_Transacao.TRA_CodMoeda IN (0, 1))");
    // One scan, no sort: the distinct companies come concatenated and are ordered here.
    const db::RecordSet rs = statement.query(
        QStringLiteral("SELECT SUM(%1),"
                       " SUM(CASE WHEN NOT %1 THEN 0 WHEN TRA_Transacao.TRA_SinalTransa = '-'"
                       " THEN -CAST(TRA_Transacao.TRA_ValTransa AS INTEGER)"
                       " ELSE CAST(TRA_Transacao.TRA_ValTransa AS INTEGER) END),"
                       " MIN(CASE WHEN %1 THEN TRA_Transacao.TRA_DtTransa END),"
                       " MAX(CASE WHEN %1 THEN TRA_Transacao.TRA_DtTransa END),"
                       " SUM(%1 AND TRA_Transacao.TRA_DtTransa IS NULL),"
                       " group_concat(DISTINCT EMP_Empresa.EMP_NumComp)"
                       " FROM (CMR_CardMember INNER JOIN TRA_Transacao"
                       " ON CMR_CardMember.CMR_NumCartaoGasto = TRA_Transacao.TRA_NumCartaoGasto)"
                       " INNER JOIN EMP_Empresa ON TRA_Transacao.TRA_NumCartaoGasto = EMP_Empresa.EMP_NumCartaoPrinc"
                       " WHERE TRA_Transacao.TRA_IndGasto NOT IN (11, 13, 14)")
                .arg(selected) +
            (reExport ? QString() : QStringLiteral(" AND TRA_Transacao.TRA_Export = 0")) +
            QStringLiteral(" AND TRA_Transacao.TRA_Id <= ?"),
        {maxId});
    const QVector<QVariant>& row = rs.row(0);
    Totals t;
    t.count = row[0].toLongLong();
    t.total = row[1].toLongLong();
    t.firstDate = row[2];
    t.lastDate = row[3];
    t.nullDates = row[4].toLongLong();
    t.companies = row[5].isValid() ? row[5].toString().split(u',') : QStringList();
    std::sort(t.companies.begin(), t.companies.end(), [](const QString& a, const QString& b) {
        bool okA = false, okB = false;
        const qint64 x = a.toLongLong(&okA), y = b.toLongLong(&okB);
        return okA && okB ? x < y : a < b;
    });
    return t;
}

enum class Section { Transaction, Header, Trailer };

struct Column {
    enum Kind { Table, Constant, Sequence };
    Kind kind = Constant;
    QString name; // output name
    QString table, field;
    int sqlIndex = -1;
    std::optional<QString> value; // constant value (placeholder of a sequence)
    QString item;                 // run-time item as the select list spells it
    QString runTime;              // the run-time name whose value this column carries
    QString type;
    FieldType fieldType = FieldType::Other;
    int size = 0;
    QString key;
    FieldRules rules;
};

struct Plan {
    QVector<Column> columns;
    QStringList sqlColumns;
    QStringList tables; // header and trailer: the query's source
};

// A failure of a section builder (its own message or the run's layout message follows).
struct BuilderFailure {
    Section section;
    Failure failure;
};
// A failure of the conditional substitutions (their own message follows).
struct RuleFailure {
    Failure failure;
};
// A failure whose message was shown where it happened: the run stops without another.
struct Reported {};

// A header or trailer's columns and the row of the statement they read (none: no row).
struct SectionRow {
    Plan plan;
    std::optional<QVector<QVariant>> row;
};

const QString kMarkExported =
    QStringLiteral("UPDATE TRA_Transacao SET TRA_Export = 1 WHERE TRA_Id <= ? AND TRA_Export = 0");

class Run {
public:
    explicit Run(const ExportRequest& r) : req_(r) {}
    ExportResult exportNow();

private:
    // ExportNow's checks; false when one refused.
    bool checks();
    bool openStatement();
    void saveFile();
    void emptyRun();
    void fullRun();
    void getCompanys(std::future<Totals>& pass);
    void getTotReg();
    std::optional<Column> calcRunTime(const QString& name, const QString& fieldType);
    Plan plan(Section s, const QVector<LayoutField>& fields);
    void makeTransactionQuery();
    void fillRunTimeValues();
    void writeTransactions(ExportOutput& out);
    void makeHeader(const QString& company, QString* line, QStringList* cells);
    void singleRow(Section s, const QVector<LayoutField>& fields, const QString& company, QString* line,
                   QStringList* cells);
    SectionRow readSectionRow(Section s, const QVector<LayoutField>& fields, const QString& company);
    void formatSectionRow(Section s, const SectionRow& r, QString* line, QStringList* cells);
    void startMarks();
    void takeMarks();
    void dropMarks() noexcept;
    void commitRun(ExportOutput* out);
    void closingSteps();

    void failureBox(const Failure& f);
    void builderFailed(const BuilderFailure& b);
    QString position() const { return QStringLiteral("1/") + QString::number(companies_.size()); }
    const QHash<QString, QString>& columnsOf(const QString& table);
    QString tableName(const QString& table);

    ExportRequest req_;
    ExportResult result_;
    Layout layout_;
    QString importDir_;
    db::Database statement_;
    qint64 maxId_ = 0;
    qint64 runKey_ = 0;
    qint64 fileNumber_ = 0;
    QStringList companies_;
    qint64 qtdTransacoes_ = 0;
    qint64 totReg_ = 0;
    qint64 total_ = 0; // signed cents
    QVariant firstDate_, lastDate_;
    qint64 nullDates_ = 0;
    QString periodoDe_, periodoAte_;
    int suffix_ = 0;
    bool suffixOn_ = false;
    qint64 autoNumero_ = 0;
    std::optional<db::Statement> transactions_;
    SortedRows rows_; // the transaction section's records, read before the file is written
    // The marks, made on the statement's connection by another thread while the file is written
    // (in a transaction the run commits with the record of the file's rename). The connection is
    // moved into their task and taken back from its result.
    std::future<db::Database> marks_;
    Plan transactionPlan_;
    QHash<QString, QString> tables_;                  // lower-case name -> stored name
    QHash<QString, QHash<QString, QString>> columns_; // stored table -> lower-case column -> stored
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

const QHash<QString, QString>& Run::columnsOf(const QString& table)
{
    auto it = columns_.find(table);
    if (it == columns_.end()) {
        QHash<QString, QString> cols;
        for (const db::FieldInfo& f : statement_.fields(table))
            cols.insert(f.name.toLower(), f.name);
        it = columns_.insert(table, cols);
    }
    return *it;
}

QString Run::tableName(const QString& table)
{
    if (tables_.isEmpty())
        for (const QString& t : statement_.tables())
            tables_.insert(t.toLower(), t);
    return tables_.value(table.toLower());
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
    transactions_.reset();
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
    const core::ConfigRead config = core::config().reload();
    if (config.failure) {
        failureBox(*config.failure);
        return false;
    }
    importDir_ = config.importDirectory;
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

void Run::saveFile()
{
    if (req_.folder.size() > 50) {
        ui::MsgBox(QStringLiteral("A caminho da Pasta Destino do arquivo deve ser menor que 50 caracteres."),
                   ui::OKOnly);
        result_.status = ExportStatus::Refused;
        return;
    }
    try {
        {
            db::Database index = core::openIndex();
            runKey_ = beginRunRow(index, req_.unattended);
            fileNumber_ = index.scalar(QStringLiteral("SELECT count(*) FROM exp_exp")).toLongLong();
        }
        // The transaction query's records are read and put in order while a second connection
        // counts them: the header, which comes first in the file, needs the count and the totals.
        std::optional<BuilderFailure> sectionFailure;
        std::optional<RuleFailure> ruleFailure;
        if (statement_.isOpen()) {
            maxId_ = statement_.scalar(QStringLiteral("SELECT max(TRA_Id) FROM TRA_Transacao")).toLongLong();
            const QString path = statement_.path();
            const db::Key key = core::modelKey();
            const bool reExport = req_.reExport;
            const qint64 maxId = maxId_;
            std::future<Totals> pass = std::async(std::launch::async, [path, key, reExport, maxId] {
                // Its own thread alone uses it: no engine mutexes.
                const db::Database counting =
                    db::Database::open(path, key, db::Mode::ReadOnly, db::Database::kBusyTimeoutMs, db::Threads::One);
                return readTotals(counting, reExport, maxId);
            });
            try {
                makeTransactionQuery();
                const int n = int(transactionPlan_.sqlColumns.size());
                rows_.load(*transactions_, n, n, n + 1);
                transactions_.reset();
            } catch (const BuilderFailure& b) {
                sectionFailure = b;
            } catch (const RuleFailure& r) {
                ruleFailure = r;
            } catch (const db::Error& e) {
                sectionFailure = BuilderFailure{Section::Transaction, AsFailure(e)};
            }
            getCompanys(pass);
        }
        // With nothing to export no section is built, so neither can fail.
        if (qtdTransacoes_ > 0 && ruleFailure)
            throw *ruleFailure;
        if (qtdTransacoes_ > 0 && sectionFailure)
            throw *sectionFailure;

        // One step per stage and per record, and one to spare: the bar moves with each stage's work
        // and never reaches 100% (where the window closes itself) before the run has finished.
        progress::IniciaProgressBar(0, qtdTransacoes_ <= 0 ? 6
                                                           : int(qMin<qint64>(kFullRunStages + 1 + qtdTransacoes_,
                                                                              std::numeric_limits<int>::max())));
        progress::ProgressStatus(QStringLiteral("Iniciando Processo"));
        progress::IncrementaProgressBar(1);
        progress::ProgressFile(QString());
        ui::DoEvents();
        ui::Pause(2000);

        if (qtdTransacoes_ <= 0)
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

// The companies and the count, from the pass that ran beside the transaction query.
void Run::getCompanys(std::future<Totals>& pass)
{
    try {
        const Totals t = pass.get();
        companies_ = t.companies;
        qtdTransacoes_ = t.count;
        total_ = t.total;
        firstDate_ = t.firstDate;
        lastDate_ = t.lastDate;
        nullDates_ = t.nullDates;
    } catch (const std::exception& e) {
        const Failure f = AsFailure(e);
        if (f.number() == Failure::kTypeMismatch) {
            ui::MsgBox(QStringLiteral("Ocorreu um erro ao tentar capturar os company´s. (GetCompanys)") + kCrLf +
                           FormatFailure(f, FailureLayout::NumberDashText),
                       ui::OKOnly, kExportWizardTitle);
            throw Reported{};
        }
        throw;
    }
}

// The run totals (all companies: the records of the file).
void Run::getTotReg()
{
    try {
        totReg_ = qtdTransacoes_;
        if (nullDates_ > 0)
            throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo."));
        if (totReg_ > 0) {
            const QDate de = core::LeData(firstDate_).date();
            const QDate ate = core::LeData(lastDate_).date();
            periodoDe_ = two(de.day()) + two(de.month()) + QString::number(de.year()).rightJustified(4, u'0');
            periodoAte_ = two(ate.day()) + two(ate.month()) + QString::number(ate.year()).rightJustified(4, u'0');
        }
    } catch (const std::exception& e) {
        const Failure f = AsFailure(e);
        ui::MsgBox(QStringLiteral("Ocorreu um erro ao tentar capturar o total de transações.") + kCrLf +
                       FormatFailure(f, FailureLayout::NumberDashText),
                   ui::OKOnly, kExportWizardTitle);
        throw Reported{};
    }
}

void Run::emptyRun()
{
    transactions_.reset();
    progress::ProgressStatus(QStringLiteral("NÃO HÁ TRANSAÇÕES PARA EXPORTAR"));
    progress::ProgressFile(QStringLiteral("Nenhum arquivo gerado! TENTE NOVAMENTE MAIS TARDE."));
    progress::IncrementaProgressBar(4);
    ui::DoEvents();
    ui::Pause(3500);
    commitRun(nullptr);
    result_.status = ExportStatus::Empty;
    closingSteps();
}

void Run::fullRun()
{
    const QString company = companies_.value(0); // the lowest listed
    getTotReg();

    progress::ProgressStatus(QStringLiteral("Gerando Transações ") + position());
    progress::IncrementaProgressBar(1);
    progress::ProgressFile(QStringLiteral("Isso pode levar alguns segundos... AGUARDE..."));
    ui::DoEvents();
    // The header is the file's first line: the transaction query (its failures and its alias
    // numbering) came first, then the header, then the records stream into the file.
    fillRunTimeValues();
    QString headerLine;
    QStringList headerCells;
    makeHeader(company, &headerLine, &headerCells);

    const bool workbook = layout_.fileType != QLatin1String("Texto");
    const QString target = ExportTarget(req_, workbook);
    // An earlier run's file whose marks were committed takes its name before this one is written;
    // what runs cut short before their commit left for this file goes.
    const QStringList failed = core::RecoverInterruptedWork(
        kExportRoutine, {[&target](const QSet<QString>& held) {
            return RemoveExportLeftovers(QFileInfo(target).absolutePath(), held, QFileInfo(target).fileName());
        }});
    if (!failed.isEmpty())
        throw Failure(Failure::kPathFileAccess, failed.join(kCrLf));
    std::unique_ptr<ExportOutput> out = workbook ? OpenWorkbookOutput(target) : OpenTextOutput(target);
    try {
        out->header(headerLine, headerCells);
        // The trailer's row is read before the marks begin (a failure shows where it did).
        std::optional<SectionRow> trailer;
        std::optional<BuilderFailure> trailerFailure;
        try {
            trailer = readSectionRow(Section::Trailer, layout_.trailer, company);
        } catch (const BuilderFailure& b) {
            trailerFailure = b;
        }
        startMarks();
        writeTransactions(*out);

        // Each stage's step is taken when its work is done.
        progress::ProgressStatus(QStringLiteral("Gerando Header ") + position());
        progress::ProgressFile(QString());
        ui::DoEvents();
        ui::Pause(1000);
        progress::IncrementaProgressBar(1);

        progress::ProgressStatus(QStringLiteral("Gerando Trailer ") + position());
        ui::DoEvents();
        ui::Pause(1000);
        QString trailerLine;
        QStringList trailerCells;
        if (trailerFailure)
            throw *trailerFailure;
        formatSectionRow(Section::Trailer, *trailer, &trailerLine, &trailerCells);
        out->trailer(trailerLine, trailerCells);
        progress::IncrementaProgressBar(1);

        if (workbook) {
            progress::ProgressStatus(QStringLiteral("Gravando Arquivo Excel ") + position());
            progress::ProgressFile(target);
            ui::DoEvents();
            ui::Pause(2000);
        }
        out->finish();
        progress::ProgressStatus(
            (workbook ? QStringLiteral("Gravando Arquivo Excel ") : QStringLiteral("Gravando Arquivo Texto ")) +
            position());
        commitRun(out.get());
        progress::IncrementaProgressBar(1);
    } catch (...) {
        dropMarks();
        out->discard();
        throw;
    }
    result_.status = ExportStatus::Completed;
    result_.file = target;
    closingSteps();
}

// The marks and the record of the file's rename in one commit, then the rename. A crash in between,
// or a rename that cannot be done now (a folder at the target's name, the folder away), keeps the
// record: every start tries again and says so until the file has its name.
void Run::commitRun(ExportOutput* out)
{
    if (!statement_.isOpen() && !marks_.valid()) {
        db::Database index = core::openIndex();
        core::EndRun(index, core::Routine::Export, runKey_);
        return;
    }
    core::PendingWork work(kExportRoutine);
    const bool marked = marks_.valid();
    if (marked)
        takeMarks(); // the marks' transaction is open (its failure: dropMarks() by the caller)
    else
        statement_.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        if (out)
            out->checkTarget();
        if (!marked)
            statement_.exec(kMarkExported, {maxId_});
        if (out) {
            work.rename(out->tempPath(), out->target());
            work.record(statement_, kIndexSchema);
        }
        reachStage(ExportStage::Marked);
        statement_.commit();
    } catch (...) {
        statement_.rollback();
        throw;
    }
    db::Database index = core::openIndex();
    if (out) {
        out->hold();
        reachStage(ExportStage::Committed);
        if (const QStringList failed = work.finish(index); !failed.isEmpty())
            throw Failure(Failure::kPathFileAccess, failed.join(kCrLf));
    }
    core::EndRun(index, core::Routine::Export, runKey_);
}

// The marks begin in another thread on the statement's connection, moved into their task: this
// thread cannot touch it until takeMarks() has it back. The file is written meanwhile.
void Run::startMarks()
{
    marks_ = std::async(std::launch::async, [conn = std::move(statement_), maxId = maxId_]() mutable {
        // Deferred: the index database is locked only by the commit's own record.
        conn.exec(QStringLiteral("BEGIN"));
        conn.exec(kMarkExported, {maxId});
        return std::move(conn);
    });
}

// The connection back from the marks' task; the progress window is repainted while they run.
void Run::takeMarks()
{
    while (marks_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        ui::DoEvents();
    statement_ = marks_.get();
}

// After a failure: the marks' task is waited for and their transaction undone.
void Run::dropMarks() noexcept
{
    try {
        if (marks_.valid())
            statement_ = marks_.get();
    } catch (...) {
        // The task's connection went with its failure, its transaction rolled back.
    }
    try {
        if (statement_.isOpen() && statement_.inTransaction())
            statement_.rollback();
    } catch (...) {
    }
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

std::optional<Column> Run::calcRunTime(const QString& name, const QString& fieldType)
{
    const QString n = suffixOn_ ? QString::number(suffix_) : QString();
    const QDateTime t = Clock::now();
    Column c;
    c.kind = Column::Constant;
    c.runTime = name;
    auto constant = [&](const QString& value, const QString& alias, bool numbered) {
        c.name = alias + (numbered ? n : QString());
        c.value = value;
        c.item = u'\'' + value + QStringLiteral("' AS ") + c.name + u',';
    };
    if (name == QLatin1String("Date")) {
        const QDate d = t.date();
        constant(two(d.day()) + two(d.month()) + QString::number(d.year()).rightJustified(4, u'0'), "DataAtual", false);
    } else if (name == QLatin1String("Time")) {
        constant(t.time().toString(QStringLiteral("HHmmss")), "HoraAtual", false);
    } else if (name == QLatin1String("TotReg")) {
        constant(QString::number(totReg_), "TotReg", true);
    } else if (name == QLatin1String("Periodo_DE")) {
        constant(periodoDe_, "Periodo_DE", false);
    } else if (name == QLatin1String("Periodo_ATE")) {
        constant(periodoAte_, "Periodo_ATE", false);
    } else if (name == QLatin1String("TotalTransEXP")) {
        // An amount field reads the total as its cents; any other gets it laid out.
        const QString digits = core::Amount::fromCents(total_).digits();
        const QString value = fieldType == kMoeda ? QString::number(total_)
                              : total_ < 0        ? u'-' + LayOutAmount(digits, req_.currencyFormat, AmountTable::Total)
                                                  : LayOutAmount(digits, req_.currencyFormat, AmountTable::Total);
        constant(value, "TotalTransEXP", true);
    } else if (name == QLatin1String("TotalTransEXPLIQ")) {
        constant(QString::number(total_), "TotalTransEXPLIQ", true);
    } else if (name == QLatin1String("AutoNumber")) {
        constant(name, name, false);
        c.kind = Column::Sequence;
    } else if (name == QLatin1String("ExportedFileNumber")) {
        constant(QString::number(fileNumber_), "ExportedFileNumber", true);
    } else if (name == QLatin1String("SequenciaRegistroH") || name == QLatin1String("SequenciaRegistroT")) {
        constant(name, name, true);
        c.kind = Column::Sequence;
    } else if (name == QLatin1String("PreviousEmissionDate")) {
        const QVariant v = statement_.scalar(QStringLiteral("SELECT PreviousEmissionDate FROM VemlaHeader"));
        constant(QString(), "PreviousEmissionDate", true);
        c.value = valueText(v, fieldType == kData);
        c.item = QStringLiteral("(Select PreviousEmissionDate from VemlaHeader) As ") + c.name + u',';
    } else {
        return std::nullopt;
    }
    return c;
}

// The section's select list is spelled out item by item (run-time items, free texts, table
// columns) only to decide the alias numbering: a run-time field already named in it bumps the
// suffix. The query itself selects only the statement's columns, whose names the database has.
Plan Run::plan(Section s, const QVector<LayoutField>& fields)
{
    Plan p;
    QString select;
    QString tableList;
    static const QStringList trailerTested = {"Sequenciaregistro", "TotReg", "ExportedFileNumber", "TotalTransEXP"};
    for (const LayoutField& f : fields) {
        std::optional<Column> c;
        if (f.isRunTime()) {
            QString name = f.field;
            bool test = true;
            if (s == Section::Header && f.field == QLatin1String("Sequenciaregistro"))
                name = QStringLiteral("SequenciaRegistroH");
            if (s == Section::Trailer) {
                test = trailerTested.contains(f.field);
                if (f.field == QLatin1String("Sequenciaregistro"))
                    name = QStringLiteral("SequenciaRegistroT");
            }
            if (test && select.contains(f.field)) {
                ++suffix_;
                suffixOn_ = true;
            }
            c = calcRunTime(name, f.type);
            if (c)
                select += c->item;
        } else if (f.isFree()) {
            c = Column{};
            c->kind = Column::Constant;
            c->name = QStringLiteral("FX") + QString::number(f.order);
            c->value = f.field;
            select += u'\'' + f.field + QStringLiteral("' AS ") + c->name + u',';
        } else {
            c = Column{};
            c->kind = Column::Table;
            c->name = f.field;
            c->table = f.table;
            c->field = f.field;
            select += f.table + u'.' + f.field + u',';
            if (s != Section::Transaction && !tableList.contains(f.table))
                tableList += f.table + u',';
        }
        const int size = sizeOf(f.size);
        if (!c)
            continue; // a run-time name the export does not know: no column
        c->size = size;
        c->type = f.type;
        c->fieldType = FieldTypeOf(f.type);
        c->key = f.key();
        if (s == Section::Transaction && c->kind == Column::Sequence && c->type == kData)
            c->kind = Column::Constant; // a date-typed counter takes no number
        p.columns.push_back(*c);
    }

    // Two output columns of one name.
    QSet<QString> names;
    for (const Column& c : p.columns) {
        if (c.kind == Column::Table)
            continue;
        if (names.contains(c.name.toLower()))
            throw Failure(Failure::kDuplicateOutputName, QString());
        names.insert(c.name.toLower());
    }

    // Table columns: only names the statement database has enter the query.
    QStringList source;
    if (s == Section::Transaction) {
        source = {"CMR_CardMember", "TRA_Transacao", "EMP_Empresa"};
    } else {
        source = tableList.split(u',', Qt::SkipEmptyParts);
        for (const QString& t : source)
            if (tableName(t).isEmpty())
                throw MissingNameFailure(QStringLiteral("A tabela %1 não existe no banco de dados do extrato.").arg(t));
    }
    for (const QString& t : source)
        p.tables << quoted(tableName(t));
    for (Column& c : p.columns) {
        if (c.kind != Column::Table)
            continue;
        const QString stored = tableName(c.table);
        bool listed = false;
        for (const QString& t : source)
            listed = listed || t.compare(c.table, Qt::CaseInsensitive) == 0;
        const QString column = stored.isEmpty() || !listed ? QString() : columnsOf(stored).value(c.field.toLower());
        if (column.isEmpty())
            throw MissingNameFailure(
                QStringLiteral("O campo %1.%2 não existe no banco de dados do extrato.").arg(c.table, c.field));
        c.sqlIndex = p.sqlColumns.size();
        p.sqlColumns << quoted(stored) + u'.' + quoted(column);
    }
    return p;
}

void Run::makeTransactionQuery()
{
    autoNumero_ = 0;
    suffix_ = 0;
    try {
        transactionPlan_ = plan(Section::Transaction, layout_.transaction);
    } catch (const std::exception& e) {
        throw BuilderFailure{Section::Transaction, AsFailure(e)};
    }
    // The substitutions of the marked fields, read once for the run.
    try {
        std::optional<db::Database> index;
        for (Column& c : transactionPlan_.columns) {
            if (!HasSubstitutions(c.key))
                continue;
            if (!index)
                index.emplace(core::openIndex(db::Mode::ReadOnly));
            c.rules = LoadFieldRules(*index, layout_.name, c.key);
        }
    } catch (const std::exception& e) {
        throw RuleFailure{AsFailure(e)};
    }
    try {
        // The section's order (holder name, transaction number) is given by the last two columns,
        // sorted in memory once the rows are read.
        const QStringList columns =
            transactionPlan_.sqlColumns + QStringList{"CMR_CardMember.CMR_NomePortador", "TRA_Transacao.TRA_Id"};
        transactions_.emplace(
            statement_.prepare(QStringLiteral("SELECT ") + columns.join(", ") + selection(req_.reExport)));
        transactions_->bind(1, maxId_);
    } catch (const std::exception& e) {
        throw BuilderFailure{Section::Transaction, AsFailure(e)};
    }
}

// The run-time columns of the records take the totals, known once the counting pass is done.
void Run::fillRunTimeValues()
{
    for (Column& c : transactionPlan_.columns)
        if (!c.runTime.isEmpty() && c.kind == Column::Constant) {
            const std::optional<Column> fresh = calcRunTime(c.runTime, c.type);
            if (fresh)
                c.value = fresh->value;
        }
}

void Run::writeTransactions(ExportOutput& out)
{
    QElapsedTimer shown;
    shown.start();
    const QVector<Column>& columns = transactionPlan_.columns;
    QVector<SubstitutionStep> steps(columns.size());
    for (int j = 0; j < columns.size(); ++j)
        if (!columns[j].rules.empty()) {
            const FieldRules* rules = &columns[j].rules;
            steps[j] = [rules](QString& value, const QString* beforeFill) { GetIfField(value, *rules, beforeFill); };
        }
    const bool wantCells = out.wantsCells();
    // Text files: the fields without substitutions append their pieces straight to the line.
    QVector<FieldShape> shapes(columns.size());
    QVector<bool> direct(columns.size(), false);
    for (int j = 0; j < columns.size(); ++j) {
        const Column& c = columns[j];
        FieldShape& f = shapes[j];
        f.type = c.fieldType;
        f.size = c.size;
        f.dateFormat = req_.dateFormat;
        f.currencyFormat = req_.currencyFormat;
        f.account = c.name == QLatin1String("ContaContabil");
        direct[j] = !wantCells && !steps[j] && c.kind != Column::Sequence;
    }
    QString value;
    QString scratch;
    const QString total = QString::number(qtdTransacoes_);
    QString line;
    QStringList cells;
    FieldInput in;
    in.dateFormat = req_.dateFormat;
    in.currencyFormat = req_.currencyFormat;
    std::vector<RowValue> row;
    const qint64 records = rows_.size();
    qint64 i = 0;
    int pending = 0;
    while (i < records) {
        try {
            rows_.row(i, row);
            line.truncate(0); // keeps its room from record to record
            cells.clear();
            for (int j = 0; j < columns.size(); ++j) {
                const Column& c = columns[j];
                if (direct[j]) {
                    if (c.kind == Column::Table) {
                        const bool present = readValueText(row[size_t(c.sqlIndex)], c.type == kData, value, scratch);
                        AppendFieldPiece(line, shapes[j], value, !present);
                    } else {
                        AppendFieldPiece(line, shapes[j], c.value ? QStringView(*c.value) : QStringView(), !c.value);
                    }
                    continue;
                }
                in.column = c.name;
                in.type = c.fieldType;
                in.size = c.size;
                in.sequence = false;
                if (c.kind == Column::Table) {
                    in.value = valueText(variantOf(row[size_t(c.sqlIndex)]), c.type == kData);
                } else {
                    in.value = c.value;
                    if (c.kind == Column::Sequence) {
                        in.sequence = true;
                        in.sequenceValue = QString::number(++autoNumero_);
                    }
                }
                const FieldOutput o = FormatFieldValue(in, steps[j]);
                line += o.piece;
                if (wantCells)
                    cells << o.cell;
            }
        } catch (const std::exception& e) {
            throw BuilderFailure{Section::Transaction, AsFailure(e)};
        }
        out.record(line, cells);
        ++i;
        // One step per record, handed over in batches: the window repaints on a new percentage only.
        if (++pending >= 256) {
            progress::IncrementaProgressBar(pending);
            pending = 0;
        }
        if (shown.elapsed() >= 200) {
            progress::ProgressFile(QStringLiteral("Isso pode levar alguns segundos...") + QString::number(i + 1) +
                                   u'/' + total);
            shown.restart();
        }
    }
    if (pending > 0)
        progress::IncrementaProgressBar(pending);
    rows_.clear();
    result_.records = i;
}

void Run::makeHeader(const QString& company, QString* line, QStringList* cells)
{
    singleRow(Section::Header, layout_.header, company, line, cells);
}

void Run::singleRow(Section s, const QVector<LayoutField>& fields, const QString& company, QString* line,
                    QStringList* cells)
{
    formatSectionRow(s, readSectionRow(s, fields, company), line, cells);
}

SectionRow Run::readSectionRow(Section s, const QVector<LayoutField>& fields, const QString& company)
{
    SectionRow r;
    if (fields.isEmpty())
        return r;
    try {
        r.plan = plan(s, fields);
        const Plan& p = r.plan;
        if (p.sqlColumns.isEmpty()) {
            r.row.emplace();
        } else {
            QString sql =
                QStringLiteral("SELECT ") + p.sqlColumns.join(", ") + QStringLiteral(" FROM ") + p.tables.join(", ");
            db::Params params;
            if (!company.isEmpty()) {
                sql += QStringLiteral(" WHERE EMP_NumComp = ?");
                bool numeric = false;
                const qint64 n = company.toLongLong(&numeric);
                params << (numeric ? QVariant(n) : QVariant(company));
            }
            const db::RecordSet rs = statement_.query(sql + QStringLiteral(" LIMIT 1"), params);
            if (rs.count() > 0)
                r.row = rs.row(0);
        }
    } catch (const std::exception& e) {
        throw BuilderFailure{s, AsFailure(e)};
    }
    return r;
}

void Run::formatSectionRow(Section s, const SectionRow& r, QString* line, QStringList* cells)
{
    line->clear();
    cells->clear();
    const Plan& p = r.plan;
    if (s == Section::Trailer)
        for (int k = 0; k < p.columns.size(); ++k)
            *cells << QString(); // the trailer's cells exist even when its row does not
    if (!r.row)
        return;
    try {
        cells->clear();
        for (const Column& c : p.columns) {
            FieldInput in;
            in.column = c.name;
            in.type = c.fieldType;
            in.size = c.size;
            in.dateFormat = req_.dateFormat;
            in.currencyFormat = req_.currencyFormat;
            in.accountRule = false;
            in.amounts = AmountTable::Total;
            if (c.kind == Column::Table) {
                in.value = valueText((*r.row)[c.sqlIndex], c.type == kData);
            } else {
                in.value = c.value;
                if (c.kind == Column::Sequence) {
                    in.sequence = true;
                    if (s == Section::Header)
                        in.sequenceValue = QStringLiteral("000001");
                    else if (c.type != kData)
                        in.sequenceValue = QString::number(++autoNumero_);
                }
            }
            const FieldOutput o = FormatFieldValue(in);
            *line += o.piece;
            *cells << o.cell;
        }
    } catch (const std::exception& e) {
        throw BuilderFailure{s, AsFailure(e)};
    }
}

} // namespace

ExportResult ExportNow(const ExportRequest& request)
{
    Run run(request);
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
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    const db::RecordSet cfg = index.query("SELECT cfg_exp_storage_directory FROM cfg_config"
                                          " WHERE cfg_project_nickname = ? ORDER BY rowid LIMIT 1",
                                          {core::kProjectNickname});
    if (cfg.count() == 0 || cfg.text("cfg_exp_storage_directory").trimmed().isEmpty())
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

namespace testing {
void setStageHook(std::function<void(ExportStage)> hook)
{
    gStageHook.set(std::move(hook));
}
} // namespace testing

} // namespace qor::exporting
