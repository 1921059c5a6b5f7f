#pragma once
// Shared test helpers: a throw-away installation and the headless UI test mode.
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qor::test {

inline const QString kAdminPassword = QStringLiteral("admin-test-1");

// A fresh installation in a temporary folder; gstrAppPath() points at it while it lives.
// With `prepared`, the working folders and databases are in place (as after a first start).
class TempInstall {
public:
    explicit TempInstall(bool prepared = true);
    ~TempInstall();
    QString app() const { return dir_->path() + "/Qor_Corp"; }
    QString path(const QString& tail) const; // case-blind tail under the application folder

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Base fixture: clears queued UI answers and program-end marks before each test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Writes bytes to a file (creating folders); returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
QString fixture(const QString& name);

// The desktop's launcher (xdg-open) of the test's own, alone on the PATH while it lives: it notes
// its arguments, one a line, in given() and exits with `exitCode`; -1 leaves no launcher at all.
class StubOpener {
public:
    explicit StubOpener(int exitCode);
    ~StubOpener();
    QString given() const { return dir_.filePath("given"); }
    StubOpener(const StubOpener&) = delete;
    StubOpener& operator=(const StubOpener&) = delete;

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// Every row of a query as one line: its cells joined by `separator`, a Null read as `null`.
QStringList queryLines(const db::Database& d, const QString& sql, QChar separator = '/',
                       const QString& null = QStringLiteral("<null>"), const db::Params& params = {});

// One folder of the configuration as if the row held it; the other values stay.
void setImportDirectory(const QString& dir);
void setReceivedDirectory(const QString& dir);

} // namespace qor::test
