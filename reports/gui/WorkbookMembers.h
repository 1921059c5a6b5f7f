#pragma once
// The report window's workbook members: they gather the window's ticked values, run the
// workbook and hand it to the user, or show what stopped it.
#include "core/ReportQueries.h"
#include "reports/WorkbookFrame.h"

namespace qor::reports {

class frmParametroTOV;

void MontaListaContaControle(frmParametroTOV& w);
void RelatorioCentroCusto(frmParametroTOV& w);
void RelatorioCentroCustoGeral(frmParametroTOV& w);
void ValoresEmAtrasoLW(frmParametroTOV& w);
void SumarioGastosLW(frmParametroTOV& w);
void DespesasDetalhadasLW(frmParametroTOV& w, const core::ReportQuery& query);

// A finished workbook opened in the desktop's spreadsheet program, or the outcome's message.
void ShowWorkbook(const WorkbookOutcome& outcome);

} // namespace qor::reports
