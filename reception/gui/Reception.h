#pragma once
// What the program opens of the reception. The menus "&Receber" (Ctrl+R) and "&Receber LW"
// (Ctrl+J) call the two openers; the command-line word STU calls the GUI-free
// RunUnattendedReception() of reception/ReceptionRun.h, which opens no window.
#include "core/Router.h"

class QWidget;

namespace qor::reception {

// Shows the reception window "Transmissôes" (TQ and TF files) without waiting; an open one is
// brought to the front.
void OpenReception(QWidget* parent);
// The same for the LW reception window "Transmissões".
void OpenReceptionLW(QWidget* parent);

// Reception, ReceptionLW, Backup and CycleImport through the router; the reception's automatic
// import and its settings window open through it too.
void RegisterReceptionWindows(core::Router& router);

} // namespace qor::reception
