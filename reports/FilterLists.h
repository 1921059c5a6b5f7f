#pragma once
// The six filter lists of the report window, read from the current statement database and
// narrowed by the ticked companies and cost centres.
#include "platform/failure/Failure.h"
#include "reports/SelectionTexts.h"

#include <optional>

namespace qor::reports {

enum class FilterList { Companhia, Cc, Nome, NumCartao, Matricula, Industria };

// What narrows a refill: ticked company numbers and cost-centre codes (empty: no condition).
struct Narrowing {
    QVariantList companies;
    QStringList centres;
};

struct FilterFill {
    std::optional<Failure> error; // the database or the statement failed: no items
    FilterItems items;            // none ticked
};

// Items of one list. Companies narrow the cost centres and the three card-member lists; cost
// centres narrow the card-member lists; the company and industry lists are never narrowed. In an
// LW statement the employee-number list leaves out card members without one.
FilterFill ReadFilterList(FilterList list, const QString& statementPath, const Narrowing& narrowing, bool lwStatement);

} // namespace qor::reports
