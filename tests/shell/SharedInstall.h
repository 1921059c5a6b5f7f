#pragma once
// The shell's tests share one installation per suite; each test starts with the administrator
// alone and no configuration row.
#include "core/Globals.h"
#include "tests/support/SharedInstall.h"

namespace qor::test {

class SharedInstallTest : public SharedInstall {
protected:
    SharedInstallTest() : SharedInstall("DELETE FROM VemlaUser WHERE UserID <> '111'; DELETE FROM cfg_config;") {}
};

} // namespace qor::test
