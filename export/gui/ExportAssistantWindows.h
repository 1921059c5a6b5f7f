#pragma once
// The export assistant in the router (WindowId::ExportAssistant): the report window's export
// buttons open it with their selection.
#include "core/Router.h"
#include "export/AssistantRequest.h"

namespace qor::exporting {

// Opens the assistant for the report window's selection; an open assistant comes to the front.
void OpenExportAssistant(const ReportSelection& selection);

// WindowId::ExportAssistant, with the ReportSelection as the argument.
void RegisterExportAssistant(core::Router& router);

} // namespace qor::exporting
