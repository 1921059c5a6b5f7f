#pragma once
// The export assistant in the router (WindowId::ExportAssistant) and the opener the report
// window's export buttons call.
#include "core/Router.h"
#include "export/AssistantRequest.h"

namespace qor::exporting {

// Opens the assistant for the report types ticked in the report window (its hidden window keeps
// the query values); an open assistant comes to the front.
void OpenExportAssistant(const ReportTypes& ticked);

// WindowId::ExportAssistant, with ReportTypesToVariant() of the ticked types as the argument.
void RegisterExportAssistant(core::Router& router);

} // namespace qor::exporting
