#pragma once
// One installation per test suite: building one costs far more than the tests that use it. Each
// test starts with it as the current installation and the rows its suite names removed from the
// index database.
#include "core/Databases.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace qor::test {

class SharedInstall : public UiTest {
protected:
    // `freshRows`: the script that removes what a test must not find (run before each test).
    explicit SharedInstall(QString freshRows) : freshRows_(std::move(freshRows)) {}

    static void SetUpTestSuite() { install() = std::make_unique<TempInstall>(); }
    static void TearDownTestSuite() { install().reset(); }
    void SetUp() override
    {
        UiTest::SetUp();
        platform::setInstallation(install()->app());
        core::openIndex().execScript(freshRows_);
    }
    static TempInstall& inst() { return *install(); }

private:
    static std::unique_ptr<TempInstall>& install()
    {
        static std::unique_ptr<TempInstall> p;
        return p;
    }
    QString freshRows_;
};

} // namespace qor::test
