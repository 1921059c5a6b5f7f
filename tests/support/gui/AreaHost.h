#pragma once
// A main window reduced to what windows may ask of it: an MDI area that is the current host
// while the object lives.
#include "core/gui/Host.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace qor::test {

class AreaHost : public core::Host {
public:
    AreaHost() { core::SetHost(this); }
    ~AreaHost() override
    {
        if (core::CurrentHost() == this)
            core::SetHost(nullptr);
    }
    void addChild(QWidget* window, Qt::WindowFlags flags) override { core::AddChildWindow(&area, window, flags); }
    QWidget* dialogParent() override { return &area; }
    QMdiArea area;
};

} // namespace qor::test
