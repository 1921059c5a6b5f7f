#pragma once
// The import step of both import wizards as a run drives it: the file, the summary, the bar, the
// animation and the run state. `View` is the run's view interface, `Wizard` the window.
#include "core/Config.h"
#include "core/Session.h"
#include "platform/failure/Failure.h"
#include "platform/ui/Ui.h"

#include <QLabel>
#include <QProgressBar>

namespace qor::import {

// The configuration row again before a step of either wizard: a failure is shown and the folders
// read before serve.
inline core::ConfigRead ReadConfigShown()
{
    core::ConfigRead config = core::config().reload();
    if (config.failure)
        ui::MsgBox(FormatFailure(*config.failure, FailureLayout::TextNumber));
    return config;
}

template <class View, class Wizard> class ImportStepView : public View {
public:
    explicit ImportStepView(Wizard& w) : w_(w) {}
    void setArquivo(const QString& text) override { w_.lblArquivo->setText(text); }
    void setDescricao(const QString& text) override
    {
        w_.lblDescrImport->setText(text);
        w_.lblDescrImport->repaint();
    }
    void setValue(int value, int maximum) override
    {
        if (w_.prgImport->maximum() != maximum)
            w_.prgImport->setRange(0, maximum);
        w_.prgImport->setValue(value);
    }
    void setAnimation(bool playing) override
    {
        if (playing)
            w_.anmImport->start();
        else
            w_.anmImport->stop();
    }
    void setRunning(bool running) override
    {
        w_.setRunning(running);
        core::session().setImporting(running);
    }

protected:
    Wizard& w_;
};

} // namespace qor::import
