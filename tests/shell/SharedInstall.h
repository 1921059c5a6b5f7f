#pragma once
// One installation per test suite: building one costs far more than the tests that use it.
// Each test starts with the administrator alone and no configuration row.
#include "core/Databases.h"
#include "core/Globals.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace qor::test {

class SharedInstallTest : public UiTest {
protected:
    static void SetUpTestSuite() { install() = std::make_unique<TempInstall>(); }
    static void TearDownTestSuite() { install().reset(); }
    void SetUp() override
    {
        UiTest::SetUp();
        platform::setInstallation(install()->app());
        db::Database d = core::openIndex();
        d.exec("DELETE FROM VemlaUser WHERE UserID <> '111'");
        d.exec("DELETE FROM cfg_config");
    }
    static TempInstall& inst() { return *install(); }

private:
    static std::unique_ptr<TempInstall>& install()
    {
        static std::unique_ptr<TempInstall> p;
        return p;
    }
};

} // namespace qor::test
