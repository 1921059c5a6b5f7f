#pragma once
// The export run's state and steps, shared by its three files: the run's flow with its commit and
// recovery (ExportRun.cpp), the planning and queries of the sections (ExportPlan.cpp) and the
// writer of their lines and cells (ExportWriter.cpp).
#include "core/Databases.h"
#include "export/ExportFailure.h"
#include "export/ExportRun.h"
#include "export/FieldFormat.h"
#include "export/Layout.h"
#include "export/SortedRows.h"
#include "export/Substitution.h"

#include <QHash>
#include <QVariant>
#include <QVector>
#include <future>
#include <optional>

namespace qor::exporting {

class ExportOutput;

namespace detail {

inline const QString kData = QStringLiteral("data");

inline QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// What one pass over the statement gives: the companies with transactions to export (whatever
// their amount or currency) and, over the section's own rows, the count, the signed sum and the
// first and last dates.
struct Totals {
    qint64 count = 0;
    core::Amount total;
    QVariant firstDate, lastDate;
    qint64 nullDates = 0;
    QStringList companies; // lowest first
};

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
    core::Amount total_;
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

// The counting pass over the statement (planning and queries).
Totals readTotals(const db::Database& statement, bool reExport, qint64 maxId);
// A stored value as a field's text, dates day first; nothing for Null (the writer).
std::optional<QString> valueText(const QVariant& v, bool dateType);

} // namespace detail
} // namespace qor::exporting
