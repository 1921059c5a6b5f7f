/*
 * Connects the report window to the workbook builders. Each report takes the current selection at
 * the moment of the call, adds the ticked list values or a ready query, and passes the builder's
 * outcome to ShowWorkbook, which hands over the written file or shows the message.
 */
#include "reports/gui/WorkbookMembers.h"

#include "platform/sheet/HandOver.h"
#include "platform/ui/Ui.h"
#include "reports/Workbooks.h"
#include "reports/gui/frmParametroTOV.h"

namespace qor::reports {

namespace {

// Centres are taken by item code and companies by item number; the other lists filter by their
// displayed text.
LwChoices lwChoices(frmParametroTOV& w)
{
    LwChoices c;
    c.names = w.SelectedTexts(w.lstNome);
    c.cards = w.SelectedTexts(w.lstNumCartao);
    c.centres = w.SelectedCodes(w.lstCc);
    c.registrations = w.SelectedTexts(w.lstMatricula);
    c.companies = w.SelectedData(w.lstCompanhia);
    return c;
}

} // namespace

void ShowWorkbook(const WorkbookOutcome& outcome)
{
    if (outcome.kind == WorkbookOutcome::Written)
        sheet::HandOver(outcome.path);
    else
        ui::MsgBox(outcome.message, outcome.style, outcome.title);
}

void MontaListaContaControle(frmParametroTOV& w)
{
    FilterItems items;
    // A returned outcome is a message to show, and the list then stays as it was.
    if (const auto message = ControlAccountItems(CurrentSelection(), &items)) {
        ShowWorkbook(*message);
        return;
    }
    // Added to what the list holds; nothing ticked, the counts left as they are.
    FilterItems all = w.lstCc->items();
    all += items;
    // The model can only replace its whole list. Earlier ticks survive because they travel inside
    // the copied items.
    w.lstCc->setItems(std::move(all));
}

void RelatorioCentroCusto(frmParametroTOV& w)
{
    ShowWorkbook(CentroCustoWorkbook(CurrentSelection().file, w.SelectedCodes(w.lstCc)));
}

void RelatorioCentroCustoGeral(frmParametroTOV& w)
{
    ShowWorkbook(CentroCustoGeralWorkbook(CurrentSelection(), w.SelectedCodes(w.lstCc)));
}

void ValoresEmAtrasoLW(frmParametroTOV& w)
{
    ShowWorkbook(ValoresEmAtrasoWorkbook(CurrentSelection().file, lwChoices(w)));
}

void SumarioGastosLW(frmParametroTOV& w)
{
    ShowWorkbook(SumarioGastosWorkbook(CurrentSelection().file, lwChoices(w)));
}

// The query already carries its filters, so the window's ticks are not read here.
void DespesasDetalhadasLW(frmParametroTOV&, const core::ReportQuery& query)
{
    ShowWorkbook(DespesasDetalhadasWorkbook(CurrentSelection().file, query));
}

} // namespace qor::reports
