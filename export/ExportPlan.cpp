/*
 * Gathers what an export writes: the transaction columns with their ordered rows, the run's
 * totals, and a row each for the header and the trailer. read() comes first: it loads the rows on
 * the planner's connection while readTotals counts on another, then joins the two. getTotReg next
 * checks the dates and sets the count and period, and fillRunTimeValues puts them into transaction
 * columns that were planned without them. readSectionRow comes after these, because its run-time
 * columns use the same totals and its aliases continue the numbering the transaction section left.
 */
#include "export/ExportPlan.h"

#include "core/Databases.h"
#include "core/TextHelpers.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Ui.h"

#include <QSet>
#include <algorithm>

namespace qor::exporting::detail {

namespace {

const QString kMoeda = QStringLiteral("moeda");
const QString kCrLf = QStringLiteral("\r\n");

// The selection every part of the run shares: the statement's unexported transactions with a
// non-zero amount in reais or dollars, of the spending types the export takes, that existed
// when the run started (TRA_Id up to the bound parameter).
QString selection(bool reExport)
{
    // readTotals repeats this join and filter but moves the amount and currency test into its
    // sums. A change here has to be made there too, or the count would no longer match the rows
    // loaded. The id limit is the only placeholder, so it is bound as parameter 1.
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
    // SQL doubles a quote inside a quoted name: a"b becomes "a""b".
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

int sizeOf(const QVariant& stored)
{
    // A stored text " 12 " gives 12. An invalid value, an empty text or "1,5" leaves ok false and
    // ends in the type mismatch that Run::builderFailed reports as a fault of the layout.
    bool ok = false;
    const int n = stored.isValid() ? stored.toString().trimmed().toInt(&ok) : 0;
    if (!ok)
        throw Failure(Failure::kTypeMismatch, Failure::numberDescription(Failure::kTypeMismatch));
    return n;
}

} // namespace

// An aggregate without GROUP BY returns one row even when no transaction matches, so row 0 is
// there to read, and its NULL sums become 0. The WHERE keeps zero amounts and other currencies,
// because their companies are listed too; the condition in %1 narrows the remaining columns.
Totals readTotals(const db::Database& statement, bool reExport, qint64 maxId)
{
    // SQLite gives a comparison the value 0 or 1, so summing this condition counts the rows that
    // meet it. Where it fails, the CASE without ELSE gives NULL, which MIN and MAX skip.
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
    // The sum is signed and in cents: 1500 with sign '-' and 2000 with another sign give -1500 +
    // 2000 = 500, an amount of 5.00.
    t.total = core::Amount::fromCents(row[1].toLongLong());
    t.firstDate = row[2];
    t.lastDate = row[3];
    t.nullDates = row[4].toLongLong();
    // group_concat over no rows is NULL. Splitting an empty text would give a list with one empty
    // company, so the missing value becomes an empty list instead.
    t.companies = row[5].isValid() ? row[5].toString().split(u',') : QStringList();
    // Two numeric companies compare by value, which puts 9 before 10 where text order would
    // reverse them. The order matters because company() takes the first entry for the header and
    // trailer.
    std::sort(t.companies.begin(), t.companies.end(), [](const QString& a, const QString& b) {
        bool okA = false, okB = false;
        const qint64 x = a.toLongLong(&okA), y = b.toLongLong(&okB);
        return okA && okB ? x < y : a < b;
    });
    return t;
}

void RunPlanner::read(qint64 fileNumber)
{
    // Without an open statement the totals keep their zeros, and the caller goes on to an empty
    // run.
    fileNumber_ = fileNumber;
    std::optional<BuilderFailure> sectionFailure;
    std::optional<RuleFailure> ruleFailure;
    if (statement_.isOpen()) {
        // Fixed before either pass starts, so transactions added meanwhile get past neither filter
        // and both passes see the same range. The run's commit takes the same limit through
        // maxId(). An empty table gives NULL, read as 0.
        maxId_ = statement_.scalar(QStringLiteral("SELECT max(TRA_Id) FROM TRA_Transacao")).toLongLong();
        // The thread gets copies of these values, so it touches neither the planner's members nor
        // its connection.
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
            // The query returns two columns beyond the n planned ones. With n = 3, indexes 0 to 2
            // are output, 3 is the holder name and 4 the transaction id, the positions passed for
            // the ordering.
            const int n = int(transactionPlan_.sqlColumns.size());
            rows_.load(*transactions_, n, n, n + 1);
        } catch (const BuilderFailure& b) {
            // Failures are kept, not thrown, until the other pass has told whether there is
            // anything to export.
            sectionFailure = b;
        } catch (const RuleFailure& r) {
            ruleFailure = r;
        } catch (const db::Error& e) {
            sectionFailure = BuilderFailure{Section::Transaction, AsFailure(e)};
        }
        // The rows are in memory by now, or the load has failed; either way the statement must not
        // stay active on the connection the run goes on using.
        transactions_.reset();
        // This joins the counting thread. If the count itself failed, that exception leaves from
        // here and a failure kept above is not raised.
        getCompanys(pass);
    }
    // With nothing to export no section is built, so neither can fail.
    if (totals_.count > 0 && ruleFailure)
        throw *ruleFailure;
    if (totals_.count > 0 && sectionFailure)
        throw *sectionFailure;
}

// The companies and the count, from the pass that ran beside the transaction query.
void RunPlanner::getCompanys(std::future<Totals>& pass)
{
    try {
        // get() waits for the thread and rethrows here whatever readTotals threw there.
        totals_ = pass.get();
    } catch (const std::exception& e) {
        const Failure f = AsFailure(e);
        if (f.number() == Failure::kTypeMismatch) {
            ui::MsgBox(QStringLiteral("Ocorreu um erro ao tentar capturar os company´s. (GetCompanys)") + kCrLf +
                           FormatFailure(f, FailureLayout::NumberDashText),
                       ui::OKOnly, kExportWizardTitle);
            // The message has been shown, and Run::saveFile catches Reported without showing
            // another. Other failures pass on unchanged to get the run's own message.
            throw Reported{};
        }
        throw;
    }
}

// The run totals (all companies: the records of the file).
void RunPlanner::getTotReg()
{
    try {
        totReg_ = totals_.count;
        // MIN and MAX skip NULL dates, so a period could be worked out without them. One selected
        // transaction lacking a date therefore stops the run explicitly.
        if (totals_.nullDates > 0)
            throw Failure(Failure::kInvalidNull, QStringLiteral("Uso inválido de Nulo."));
        if (totReg_ > 0) {
            const QDate de = core::LeData(totals_.firstDate).date();
            const QDate ate = core::LeData(totals_.lastDate).date();
            // Day, month and year run together without separators; the year is filled to four
            // digits, so 987 gives 0987.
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

const QHash<QString, QString>& RunPlanner::columnsOf(const QString& table)
{
    // Each table's fields are read once and kept under its stored name. The reference returned
    // points into that cache, so use it before the next call, which may insert and move entries.
    auto it = columns_.find(table);
    if (it == columns_.end()) {
        QHash<QString, QString> cols;
        for (const db::FieldInfo& f : statement_.fields(table))
            cols.insert(f.name.toLower(), f.name);
        it = columns_.insert(table, cols);
    }
    return *it;
}

QString RunPlanner::tableName(const QString& table)
{
    // The map is filled on first use. A name the database lacks gives an empty string, which
    // plan() takes as "no such table".
    if (tables_.isEmpty())
        for (const QString& t : statement_.tables())
            tables_.insert(t.toLower(), t);
    return tables_.value(table.toLower());
}

std::optional<Column> RunPlanner::calcRunTime(const QString& name, const QString& fieldType)
{
    // Empty until plan() meets a first repetition; from then on the numbered aliases carry the
    // current suffix, so with suffix_ at 1 TotReg becomes TotReg1.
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
        constant(fieldType == kMoeda ? QString::number(totals_.total.cents())
                                     : LayOutAmount(totals_.total, req_.currencyFormat, AmountTable::Total),
                 "TotalTransEXP", true);
    } else if (name == QLatin1String("TotalTransEXPLIQ")) {
        constant(QString::number(totals_.total.cents()), "TotalTransEXPLIQ", true);
    } else if (name == QLatin1String("AutoNumber")) {
        constant(name, name, false);
        // Sequence columns hold their own name as value. fillRunTimeValues renews Constant columns
        // only and passes them by.
        c.kind = Column::Sequence;
    } else if (name == QLatin1String("ExportedFileNumber")) {
        constant(QString::number(fileNumber_), "ExportedFileNumber", true);
    } else if (name == QLatin1String("SequenciaRegistroH") || name == QLatin1String("SequenciaRegistroT")) {
        constant(name, name, true);
        c.kind = Column::Sequence;
    } else if (name == QLatin1String("PreviousEmissionDate")) {
        const QVariant v = statement_.scalar(QStringLiteral("SELECT PreviousEmissionDate FROM VemlaHeader"));
        // Called for the alias alone; the value and the item are replaced just below.
        constant(QString(), "PreviousEmissionDate", true);
        c.value = valueText(v, fieldType == kData);
        c.item = QStringLiteral("(Select PreviousEmissionDate from VemlaHeader) As ") + c.name + u',';
    } else {
        // plan() makes no column for an unknown name.
        return std::nullopt;
    }
    return c;
}

// The section's select list is spelled out item by item (run-time items, free texts, table
// columns) only to decide the alias numbering: a run-time field already named in it bumps the
// suffix. The query itself selects only the statement's columns, whose names the database has.
SectionPlan RunPlanner::plan(Section s, const QVector<LayoutField>& fields)
{
    SectionPlan p;
    QString select;
    QString tableList;
    static const QStringList trailerTested = {"Sequenciaregistro", "TotReg", "ExportedFileNumber", "TotalTransEXP"};
    for (const LayoutField& f : fields) {
        std::optional<Column> c;
        if (f.isRunTime()) {
            // The layout's one name Sequenciaregistro is split into a header and a trailer
            // counter. In the transaction section it stays as it is, calcRunTime does not know it,
            // and it gives no column.
            QString name = f.field;
            bool test = true;
            if (s == Section::Header && f.field == QLatin1String("Sequenciaregistro"))
                name = QStringLiteral("SequenciaRegistroH");
            if (s == Section::Trailer) {
                test = trailerTested.contains(f.field);
                if (f.field == QLatin1String("Sequenciaregistro"))
                    name = QStringLiteral("SequenciaRegistroT");
            }
            // The search is for a piece of text, by the layout's name. A second TotReg finds the
            // first and becomes TotReg1; TotalTransEXP placed after TotalTransEXPLIQ also finds
            // itself there and becomes TotalTransEXP1.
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
        // Read before unknown names are skipped, so a bad size fails the section even for a field
        // that would give no column.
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
    // Table columns may repeat, as they are fetched by position. Run-time and free columns may
    // not: two Date fields both get the unnumbered alias DataAtual and fail here, ignoring case.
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
        // These are the tables joined in selection(); a layout field from any other table is
        // refused below.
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
        // Layout names match in any letter case, but the query gets the stored spelling. A table
        // outside the source list counts as missing even if the database has it.
        const QString stored = tableName(c.table);
        bool listed = false;
        for (const QString& t : source)
            listed = listed || t.compare(c.table, Qt::CaseInsensitive) == 0;
        const QString column = stored.isEmpty() || !listed ? QString() : columnsOf(stored).value(c.field.toLower());
        if (column.isEmpty())
            throw MissingNameFailure(
                QStringLiteral("O campo %1.%2 não existe no banco de dados do extrato.").arg(c.table, c.field));
        // Taken before the append, so it is the column's position in the SELECT and its index in
        // the row read.
        c.sqlIndex = p.sqlColumns.size();
        p.sqlColumns << quoted(stored) + u'.' + quoted(column);
    }
    return p;
}

void RunPlanner::makeTransactionQuery()
{
    // Numbering starts with the transactions; the header and trailer continue it without a reset.
    suffix_ = 0;
    try {
        transactionPlan_ = plan(Section::Transaction, layout_.transaction);
    } catch (const std::exception& e) {
        throw BuilderFailure{Section::Transaction, AsFailure(e)};
    }
    // The substitutions of the marked fields, read once for the run.
    try {
        // Opened at the first field that has substitutions, so a layout without them never opens
        // the index here.
        std::optional<db::Database> index;
        for (Column& c : transactionPlan_.columns) {
            if (!HasSubstitutions(c.key))
                continue;
            if (!index)
                index.emplace(core::openIndex(db::Mode::ReadOnly));
            c.rules = LoadFieldRules(*index, layout_.name, c.key);
        }
    } catch (const std::exception& e) {
        // Kept apart from BuilderFailure because the run answers it with a different message.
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
void RunPlanner::fillRunTimeValues()
{
    // These columns were planned inside read(), when the count, total and period were still zero
    // or empty, so getTotReg has to run before this.
    for (Column& c : transactionPlan_.columns)
        if (!c.runTime.isEmpty() && c.kind == Column::Constant) {
            const std::optional<Column> fresh = calcRunTime(c.runTime, c.type);
            // Only the value is taken over: the suffix may have moved on since, and the column
            // keeps the alias plan() gave it.
            if (fresh)
                c.value = fresh->value;
        }
}

SectionRow RunPlanner::readSectionRow(Section s, const QVector<LayoutField>& fields, const QString& company)
{
    SectionRow r;
    if (fields.isEmpty())
        return r;
    try {
        r.plan = plan(s, fields);
        const SectionPlan& p = r.plan;
        if (p.sqlColumns.isEmpty()) {
            // A section of constants alone gets an empty row, which sets it apart from a query
            // that found nothing and leaves the row unset.
            r.row.emplace();
        } else {
            QString sql =
                QStringLiteral("SELECT ") + p.sqlColumns.join(", ") + QStringLiteral(" FROM ") + p.tables.join(", ");
            db::Params params;
            if (!company.isEmpty()) {
                sql += QStringLiteral(" WHERE EMP_NumComp = ?");
                bool numeric = false;
                // SQLite treats an integer and a text as different unless column affinity converts
                // one, so a company that parses as a number is bound as a number.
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

} // namespace qor::exporting::detail
