#pragma once
// The import step of both import wizards as a run drives it: the file, the summary, the bar, the
// animation and the run state. `View` is the run's view interface, `Wizard` the window.
#include "core/Session.h"

#include <QLabel>
#include <QProgressBar>

namespace qor::import {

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
