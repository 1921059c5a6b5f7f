/*
 * Keeps a table of named functions and restarts the test program with an option that selects one.
 * The new process looks the name up in runChildFromArguments(), which has to run before the tests
 * do.
 */
#include "tests/support/Child.h"

#include <QCoreApplication>
#include <QString>
#include <cstring>
#include <map>
#include <string>

namespace qor::test {

namespace {
const char kOption[] = "--qor-test-child=";

// The map is built on first use, so static initialisers can register in whatever order they run.
std::map<std::string, int (*)()>& children()
{
    static std::map<std::string, int (*)()> registry;
    return registry;
}
} // namespace

bool registerChild(const char* name, int (*run)())
{
    children()[name] = run;
    return true;
}

void startChild(QProcess& process, const char* name)
{
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOption) + QString::fromLatin1(name)});
}

bool runChildFromArguments(int argc, char** argv, int* exitCode)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) != 0)
            continue;
        // An unknown name still returns true, with exit code 127, so a mistyped child never goes
        // on to run the tests.
        const auto it = children().find(argv[i] + sizeof kOption - 1);
        *exitCode = it == children().end() ? 127 : it->second();
        return true;
    }
    return false;
}

} // namespace qor::test
