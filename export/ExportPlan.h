#pragma once
// The run's plan: what it writes, read from the statement database before a line is written. The
// layout's sections planned against the statement's tables, the counting pass (companies, count,
// totals, dates), the transaction records read and put in order, the run-time values and the
// header's and trailer's rows.
#include "core/Amount.h"
#include "export/ExportRunParts.h"
#include "export/SortedRows.h"

#include <QHash>
#include <future>

namespace qor::exporting::detail {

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

// The counting pass over the statement.
Totals readTotals(const db::Database& statement, bool reExport, qint64 maxId);

class RunPlanner {
public:
    // The three live as long as the planner; `statement` is open when there is a statement.
    RunPlanner(const ExportRequest& request, const Layout& layout, db::Database& statement)
        : req_(request), layout_(layout), statement_(statement)
    {
    }
    RunPlanner(const RunPlanner&) = delete;
    RunPlanner& operator=(const RunPlanner&) = delete;

    // The transaction query's records read and put in order while a second connection counts
    // them: the header, which comes first in the file, needs the count and the totals. Throws the
    // section's failures only when there is something to export. `fileNumber`: the run's number.
    void read(qint64 fileNumber);
    // The record count and the period of the file, from the totals (throws Reported).
    void getTotReg();
    // The run-time columns of the records take the totals.
    void fillRunTimeValues();
    // A header's or trailer's columns and row, for `company` (throws BuilderFailure).
    SectionRow readSectionRow(Section s, const QVector<LayoutField>& fields, const QString& company);

    qint64 count() const { return totals_.count; }
    qint64 maxId() const { return maxId_; }
    QString company() const { return totals_.companies.value(0); } // the lowest listed
    QString position() const { return QStringLiteral("1/") + QString::number(totals_.companies.size()); }
    const SectionPlan& transactionPlan() const { return transactionPlan_; }
    SortedRows& rows() { return rows_; }

private:
    void getCompanys(std::future<Totals>& pass);
    std::optional<Column> calcRunTime(const QString& name, const QString& fieldType);
    SectionPlan plan(Section s, const QVector<LayoutField>& fields);
    void makeTransactionQuery();
    const QHash<QString, QString>& columnsOf(const QString& table);
    QString tableName(const QString& table);

    const ExportRequest& req_;
    const Layout& layout_;
    db::Database& statement_;
    qint64 maxId_ = 0;
    qint64 fileNumber_ = 0;
    Totals totals_;
    qint64 totReg_ = 0;
    QString periodoDe_, periodoAte_;
    int suffix_ = 0;
    bool suffixOn_ = false;
    std::optional<db::Statement> transactions_;
    SortedRows rows_; // the transaction section's records, read before the file is written
    SectionPlan transactionPlan_;
    QHash<QString, QString> tables_;                  // lower-case name -> stored name
    QHash<QString, QHash<QString, QString>> columns_; // stored table -> lower-case column -> stored
};

} // namespace qor::exporting::detail
