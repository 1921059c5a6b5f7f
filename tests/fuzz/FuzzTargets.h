#pragma once
// One entry point per reader of outside data, shared by the libFuzzer programs (built with clang by
// `scripts/test --fuzz`) and by the replay test, which runs every seed and kept crasher through the
// same entry points in the normal test run.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::fuzz {

struct Target {
    const char* name;
    void (*run)(const uint8_t* data, size_t size);
    // Seed folders, relative to the source tree (the statement fixtures seed each statement reader).
    QStringList seeds;
};

const std::vector<Target>& targets();
const Target* find(const QString& name);
// One input through a target, the messages it showed forgotten.
void runOne(const Target& target, const uint8_t* data, size_t size);

// Once per process before the first input: a scratch folder; message boxes answered without a
// user. A reader that needs an installation makes one at its first input.
void setUp();

// Ends what setUp() and the targets made (the replay test, while the program still runs).
void tearDown();
// The folders they made, for a program that ends without tearDown().
QStringList scratchFolders();

// The files of a target's seeds and of its kept crashers (tests/fuzz/corpus/<name>), in name order.
QStringList corpusFiles(const Target& target, const QString& sourceDir);

} // namespace qor::fuzz
