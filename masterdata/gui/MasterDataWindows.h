#pragma once
// Opening the master-data windows. Each exists once: opening it again shows the open window.
// They are child windows of the main window; the caller puts a new one into its window area
// through `addChild` (without one it opens as a window of its own).
#include "core/Router.h"
#include <functional>

class QWidget;

namespace qor::masterdata {

using AddChild = std::function<void(QWidget*)>;

// What the renaming windows change in the main window, which they do not reach themselves.
struct RenamingHooks {
    // A statement of the list was clicked: "&Abrir..." (mnuOpen) becomes usable.
    std::function<void()> statementClicked;
    // The window closed: "&Abrir..." and the tool-bar button "open" usable, "&Imprimir...",
    // "&Exportar..." and the buttons "print" and "export" unusable.
    std::function<void()> windowClosed;
};

QWidget* OpenIndustries(const AddChild& addChild = {});                                   // "Cadastro de Indústrias"
QWidget* OpenEmployees(const AddChild& addChild = {});                                    // "Cadastro de Limites"
QWidget* OpenCardMembers(const AddChild& addChild = {}, const RenamingHooks& hooks = {}); // "Card Members"
QWidget* OpenCompanies(const AddChild& addChild = {}, const RenamingHooks& hooks = {});   // "  Companhias"
// The migration of an older installation: a window of its own, not a child of the main window.
QWidget* OpenOldImport(); // "Importação dos dados antigos"

// Industries, Employees, CardMembers and Companies as children of the current host; the renaming
// windows tell the session what they change. OldImport on its own.
void RegisterMasterdataWindows(core::Router& router);

} // namespace qor::masterdata
