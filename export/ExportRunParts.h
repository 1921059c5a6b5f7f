#pragma once
// What the export run's three steps share: a section's planned columns, its single row, and the
// failures that travel from a step to the run's messages. The steps: the planning and queries
// (ExportPlan.h), the writer of the lines and cells (ExportWriter.h), the marks' commit
// (ExportCommit.h); the run's flow and messages tie them together (ExportRun.cpp).
#include "export/ExportFailure.h"
#include "export/ExportRun.h"
#include "export/FieldFormat.h"
#include "export/Layout.h"
#include "export/Substitution.h"

#include <QVariant>
#include <QVector>
#include <optional>

namespace qor::exporting::detail {

inline const QString kData = QStringLiteral("data");

inline QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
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

// A section's columns and the statement's columns its query selects.
struct SectionPlan {
    QVector<Column> columns;
    QStringList sqlColumns;
    QStringList tables; // header and trailer: the query's source
};

// A header or trailer's columns and the row of the statement they read (none: no row).
struct SectionRow {
    SectionPlan plan;
    std::optional<QVector<QVariant>> row;
};

// A stored value as a field's text, dates day first; nothing for Null (the writer's rule, which
// the plan's run-time values follow too).
std::optional<QString> valueText(const QVariant& v, bool dateType);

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

} // namespace qor::exporting::detail
