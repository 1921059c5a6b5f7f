// Every seed and every kept crasher of each fuzz target through the target's entry point, so that a
// crash once found stays fixed. Built with the usual compiler; under the sanitizer build it checks
// for the same faults the fuzzer does.
#include "tests/fuzz/FuzzTargets.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qor;

namespace {

class FuzzReplay : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { fuzz::setUp(); }
    static void TearDownTestSuite() { fuzz::tearDown(); }
};

TEST_P(FuzzReplay, EveryCorpusFileRunsThrough)
{
    const fuzz::Target* target = fuzz::find(QLatin1String(GetParam()));
    ASSERT_NE(target, nullptr);
    const QStringList files = fuzz::corpusFiles(*target, QStringLiteral(QOR_SOURCE_DIR));
    ASSERT_FALSE(files.isEmpty()) << "no seed for " << GetParam();
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        fuzz::runOne(*target, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        // A cut copy too: readers meet files that end early.
        fuzz::runOne(*target, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size() / 2));
    }
}

std::vector<const char*> names()
{
    std::vector<const char*> out;
    for (const fuzz::Target& t : fuzz::targets())
        out.push_back(t.name);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(names()),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

} // namespace
