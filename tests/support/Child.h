#pragma once
// Work a test hands to a child process of its own program (killed at a named point, or run under
// a file-size limit). A child is no test of its own: the test run never lists it.
#include <QProcess>

namespace qor::test {

// Registers `run` as the child `name`; QOR_TEST_CHILD does it at start-up.
bool registerChild(const char* name, int (*run)());

// Registers `function` (int(), returning the child's exit code) as the child `name`; a statement
// of its own after the function, so the function stays an ordinary one.
#define QOR_TEST_CHILD(name, function)                                                                                 \
    [[maybe_unused]] static const bool qorTestChildRegistered_##name = ::qor::test::registerChild(#name, &function)

// Starts this test program as the child `name` (environment and modifier set on `process` first).
void startChild(QProcess& process, const char* name);

// For the test mains: runs the child named on the command line. False when there is none.
bool runChildFromArguments(int argc, char** argv, int* exitCode);

} // namespace qor::test
