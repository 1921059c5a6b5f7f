/*
 * Reads one filter list of the window by naming its table and columns to core's list reader, then
 * turns the result into unticked filter items. The narrowing is first made into column conditions,
 * which only the card-member lists and the cost centres receive.
 */
#include "reports/FilterLists.h"

#include "core/ListQueries.h"

namespace qor::reports {

FilterFill ReadFilterList(FilterList list, const QString& statementPath, const Narrowing& narrowing, bool lwStatement)
{
    // Built ahead of the switch because three cases share it. An empty company or centre list adds
    // no condition, so a filter without ticks narrows nothing.
    core::ListConditions cardMember;
    if (!narrowing.companies.isEmpty())
        cardMember.push_back({QStringLiteral("CMR_NumComp"), narrowing.companies});
    if (!narrowing.centres.isEmpty())
        cardMember.push_back(
            {QStringLiteral("CMR_CentroDeCusto"), QVariantList(narrowing.centres.begin(), narrowing.centres.end())});
    core::ListResult r;
    switch (list) {
    case FilterList::Nome:
        r = core::ReadListItems(core::ListKind::Lista, "CMR_NumCartaoGasto", "CMR_NomePortador", {}, "CMR_CardMember",
                                statementPath, cardMember, lwStatement);
        break;
    case FilterList::NumCartao:
        // Here and in the cases below, the unqualified name is found in core through the
        // core-typed arguments.
        r = ReadListItems(core::ListKind::Lista, "CMR_NumCartaoGasto", "CMR_NumCartaoGasto", {}, "CMR_CardMember",
                          statementPath, cardMember, lwStatement);
        break;
    case FilterList::Matricula:
        r = ReadListItems(core::ListKind::Lista, "CMR_NumCartaoGasto", "CMR_RegFunc", {}, "CMR_CardMember",
                          statementPath, cardMember, lwStatement);
        break;
    case FilterList::Cc: {
        // The cost-centre table has its own company column, so cardMember cannot be reused here.
        core::ListConditions byCompany;
        if (!narrowing.companies.isEmpty())
            byCompany.push_back({QStringLiteral("CCO_NumComp"), narrowing.companies});
        r = ReadListItems(core::ListKind::Campos, "CCO_CentroDeCusto", "CCO_CentroDeCusto", "CCO_DescricaoCCO",
                          "CCO_CentroCusto", statementPath, byCompany, lwStatement);
        break;
    }
    case FilterList::Companhia:
        r = ReadListItems(core::ListKind::Campos, "EMP_NumComp", "EMP_NumComp", "EMP_NomeComp", "EMP_Empresa",
                          statementPath, {}, lwStatement);
        break;
    case FilterList::Industria:
        r = ReadListItems(core::ListKind::Tabela, "IGA_Codigo", "IGA_Codigo", "IGA_Nome", "IGA_IndGasto", statementPath,
                          {}, lwStatement);
        break;
    }
    FilterFill fill;
    fill.error = r.error;
    fill.items.reserve(r.items.size());
    // Only the cost centres carry their code along; items of the other lists get an empty one.
    for (const core::ListItem& i : r.items)
        fill.items.push_back({i.text, i.datum, list == FilterList::Cc ? i.code : QString(), false});
    return fill;
}

} // namespace qor::reports
