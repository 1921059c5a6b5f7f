/*
 * Fills the form's check lists from the statement file of the current selection and keeps them in
 * step as the user ticks. A tick runs the list's ItemCheck handler, which rewrites that list's
 * selected count, refills the lists that depend on it and refreshes their counts. Company ticks
 * narrow the cost centres and the three card-member lists, cost centre ticks narrow the
 * card-member lists, and the industry list affects no other. Mass ticking raises a list's guard
 * flag, where one is given, so that the handler does its work once at the end.
 */
#include "reports/gui/frmParametroTOV.h"

#include "core/TextHelpers.h"
#include "reports/Mode.h"

#include <QLabel>

namespace qor::reports {

// ---- Selection texts ----

void frmParametroTOV::SelectAll(CheckList* list, int flag)
{
    // Only 1 ticks; every other value, 2 included, unticks the whole list.
    list->setAllChecked(flag == 1);
}
int frmParametroTOV::Selected(CheckList* list) const
{
    // The qualifier is needed here and in the wrappers below: inside the class the bare name finds
    // the member and hides the namespace function of the same name.
    return reports::Selected(list->items());
}
QString frmParametroTOV::StrSelected(CheckList* list) const
{
    return reports::StrSelected(list->items());
}
QString frmParametroTOV::StrSelected2(CheckList* list) const
{
    return reports::StrSelected2(list->items());
}
QString frmParametroTOV::SelectedTextObject(CheckList* list) const
{
    return reports::SelectedTextObject(list->items());
}
QString frmParametroTOV::SelectedTextObject2(CheckList* list) const
{
    return reports::SelectedTextObject2(list->items());
}
QString frmParametroTOV::SelectedTextObject3(CheckList* list) const
{
    return reports::SelectedTextObject3(list->items());
}
QVariantList frmParametroTOV::SelectedData(CheckList* list) const
{
    return reports::SelectedData(list->items());
}
QStringList frmParametroTOV::SelectedTexts(CheckList* list) const
{
    return reports::SelectedTexts(list->items());
}
QStringList frmParametroTOV::SelectedCodes(CheckList* list) const
{
    return reports::SelectedCodes(list->items());
}

// ---- Filter lists ----

QLabel* frmParametroTOV::totalLabel(CheckList* list) const
{
    // Dropping the first three letters leaves the suffix shared with the label: lstNome gives
    // lblTotalNome. A list used with these helpers needs both labels named this way, because
    // findChild returns null for an unknown name and the callers use the pointer at once.
    return findChild<QLabel*>(QStringLiteral("lblTotal") + list->objectName().mid(3));
}

QLabel* frmParametroTOV::selectedLabel(CheckList* list) const
{
    return findChild<QLabel*>(QStringLiteral("lblSelecionados") + list->objectName().mid(3));
}

void frmParametroTOV::counts(CheckList* list)
{
    totalLabel(list)->setText(QStringLiteral("Total ") + QString::number(list->count()));
    selectedLabel(list)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(list)));
}

void frmParametroTOV::fill(CheckList* list, FilterList which, const Narrowing& narrowing)
{
    const FilterFill f = ReadFilterList(which, StatementPath(CurrentSelection().file), narrowing,
                                        IsLwQueryFile(CurrentSelection().file));
    // The items go in whether or not the read reported an error, so the list is already updated
    // when the message opens.
    list->setItems(f.items);
    if (f.error)
        core::MostraErro(*f.error);
}

void frmParametroTOV::MontaListas()
{
    const std::pair<CheckList*, FilterList> order[] = {{lstNome, FilterList::Nome},
                                                       {lstNumCartao, FilterList::NumCartao},
                                                       {lstCc, FilterList::Cc},
                                                       {lstMatricula, FilterList::Matricula},
                                                       {lstIndustria, FilterList::Industria},
                                                       {lstCompanhia, FilterList::Companhia}};
    for (const auto& [list, which] : order) {
        fill(list, which, {});
        counts(list);
    }
}

void frmParametroTOV::lstCompanhia_ItemCheck(int)
{
    // Set during a mass tick; without this return every single item could set off four refills.
    if (mblnSelecionandoCompanhia)
        return;
    selectedLabel(lstCompanhia)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(lstCompanhia)));
    // The cost centre part stays empty because lstCc is itself refilled below, so its earlier
    // ticks take no part in narrowing the card lists.
    const Narrowing n{SelectedData(lstCompanhia), {}};
    fill(lstCc, FilterList::Cc, n);
    fill(lstNome, FilterList::Nome, n);
    fill(lstNumCartao, FilterList::NumCartao, n);
    fill(lstMatricula, FilterList::Matricula, n);
    for (CheckList* l : {lstCc, lstNome, lstNumCartao, lstMatricula})
        counts(l);
}

void frmParametroTOV::lstCc_ItemCheck(int)
{
    if (mblnSelecionandoCc)
        return;
    selectedLabel(lstCc)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(lstCc)));
    // The company ticks are passed again beside the cost centre codes, since this refill takes the
    // place of the one made by the company handler.
    const Narrowing n{SelectedData(lstCompanhia), SelectedCodes(lstCc)};
    fill(lstNome, FilterList::Nome, n);
    fill(lstNumCartao, FilterList::NumCartao, n);
    fill(lstMatricula, FilterList::Matricula, n);
    for (CheckList* l : {lstNome, lstNumCartao, lstMatricula})
        counts(l);
}

// A card-member list ticked: while any of its items is ticked the two others are empty; with
// none ticked they list the ticked cost centres' card members again.
void frmParametroTOV::cardListTicked(CheckList* list, bool guard, CheckList* first, CheckList* second)
{
    if (guard)
        return;
    selectedLabel(list)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(list)));
    auto kind = [this](CheckList* l) {
        // Whatever is neither lstNome nor lstNumCartao counts as Matricula, so pass card-member
        // lists only.
        return l == lstNome ? FilterList::Nome : l == lstNumCartao ? FilterList::NumCartao : FilterList::Matricula;
    };
    for (CheckList* l : {first, second}) {
        if (Selected(list) > 0)
            l->clear();
        else
            fill(l, kind(l), Narrowing{{}, SelectedCodes(lstCc)});
    }
    // Runs after both outcomes: a list cleared above must drop to "Total 0" and "Selecionados 0"
    // as well.
    counts(first);
    counts(second);
}

void frmParametroTOV::lstNome_ItemCheck(int)
{
    cardListTicked(lstNome, mblnSelecionandoNome, lstNumCartao, lstMatricula);
}

void frmParametroTOV::lstNumCartao_ItemCheck(int)
{
    cardListTicked(lstNumCartao, mblnSelecionandoNumCartao, lstNome, lstMatricula);
}

void frmParametroTOV::lstMatricula_ItemCheck(int)
{
    cardListTicked(lstMatricula, mblnSelecionandoMatricula, lstNumCartao, lstNome);
}

void frmParametroTOV::lstIndustria_ItemCheck(int)
{
    selectedLabel(lstIndustria)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(lstIndustria)));
}

// Ticks or unticks a whole list. The guard must be the flag that the given handler tests, and a
// guard requires a handler, since the member pointer is then called. With skipEmpty an empty list
// returns before anything happens, so the lists depending on it are not refilled either.
void frmParametroTOV::tickAll(CheckList* list, bool* guard, bool tick, void (frmParametroTOV::*handler)(int),
                              bool skipEmpty)
{
    if (skipEmpty && list->count() == 0)
        return;
    if (guard)
        *guard = true;
    SelectAll(list, tick ? 1 : 0);
    selectedLabel(list)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(list)));
    // The flag has to be lowered before the call, or the handler would return at its first test
    // and the dependent lists would keep their old content. The argument 0 is arbitrary, as the
    // handlers ignore it.
    if (guard) {
        *guard = false;
        (this->*handler)(0);
    }
}

void frmParametroTOV::Command7_Click()
{
    tickAll(lstIndustria, nullptr, false, nullptr, false);
}

} // namespace qor::reports
