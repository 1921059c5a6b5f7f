// The libFuzzer program: QOR_FUZZ_TARGET in the environment names the reader it feeds.
#include "tests/fuzz/FuzzTargets.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
const qor::fuzz::Target* gTarget = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // QOR_FUZZ_LIST: one line per target, its name and seed folders, for scripts/test --fuzz.
    if (qEnvironmentVariableIsSet("QOR_FUZZ_LIST")) {
        for (const qor::fuzz::Target& t : qor::fuzz::targets())
            std::printf("%s %s\n", t.name, qPrintable(t.seeds.join(' ')));
        std::exit(0);
    }
    static QCoreApplication app(*argc, *argv);
    gTarget = qor::fuzz::find(qEnvironmentVariable("QOR_FUZZ_TARGET"));
    if (!gTarget) {
        std::fprintf(stderr, "QOR_FUZZ_TARGET names no target; one of:");
        for (const qor::fuzz::Target& t : qor::fuzz::targets())
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    qor::fuzz::setUp();
    // An empty input first, outside the fuzzer's clock: a reader that needs an installation makes
    // it now, so no input times out for it.
    qor::fuzz::runOne(*gTarget, nullptr, 0);
    // libFuzzer ends with exit(): the folders go without the objects' destructors, whose statics
    // may be gone by then.
    static std::vector<std::string> folders;
    for (const QString& f : qor::fuzz::scratchFolders())
        folders.push_back(f.toStdString());
    std::atexit([] {
        for (const std::string& f : folders) {
            std::error_code ignored;
            std::filesystem::remove_all(f, ignored);
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qor::fuzz::runOne(*gTarget, data, size);
    return 0;
}
