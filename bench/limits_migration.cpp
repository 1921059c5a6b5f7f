// The migration of an older installation and the employee-limit import against the plain work of
// the database engine on the same files.
//
// Migration: an old index database with N rows in Vidariziz and N/10 in TOV_ArquivosImportados,
// plain and keyed, taken over with pauses at 0; against "INSERT INTO T SELECT * FROM old.T" of the
// same tables in one transaction on the same files.
// Import: a workbook of M rows (written here by libxlsxwriter) read by the limit import; against
// reading the same cells through the sheet layer plus one prepared insert per row in one
// transaction.
// Each run is a child process of its own, so each peak memory figure is that run's alone.
//
//   bench_limits_migration [old rows=1000000] [workbook rows=100000]
#include "bench/BenchSupport.h"
#include "core/Databases.h"
#include "masterdata/LimitImport.h"
#include "masterdata/Migration.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/sheet/SheetReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace qor;

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString schema()
{
    QFile f(QStringLiteral(QOR_SOURCE_DIR "/schema/index.sql"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void buildOld(const QString& path, const db::Key& key, int rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    db::Database d = db::Database::open(path, key, db::Mode::Create);
    d.execScript(schema());
    db::Transaction t(d);
    db::Statement cards =
        d.prepare("INSERT INTO Vidariziz (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,"
                  " CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc, CMR_DtRenovacao, CMR_DtCancelamento, CMR_Cancel,"
                  " CMR_DtGeracao, CMR_DataExpurgo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, ?)");
    for (int i = 0; i < rows; ++i)
        cards.run(qint64(i % 50), qint64(376400000000000 + i / 3), QStringLiteral(" CC %1 ").arg(i % 300),
                  qint64(376400000000000 + i), qint64(1000000 + i % 5000), QStringLiteral("PORTADOR D'ÁVILA %1").arg(i),
                  QStringLiteral("R%1").arg(i), QStringLiteral("2027-01-01 00:00:00"),
                  QStringLiteral("2019-01-02 00:00:00"), QStringLiteral("2019-06-30 00:00:00"));
    db::Statement files = d.prepare("INSERT INTO TOV_ArquivosImportados VALUES (?, ?, ?, ?, 'TQ', ?)");
    for (int i = 0; i < rows / 10; ++i)
        files.run(QStringLiteral("%1").arg(i, 6, 10, QChar('0')), QStringLiteral("2019-01-02 10:00:00"),
                  QStringLiteral("arquivo%1.txt").arg(i), QStringLiteral("2019-06-30 00:00:00"),
                  QStringLiteral("Vemla%1.DAT").arg(i % 999, 3, 10, QChar('0')));
    d.exec("INSERT INTO VemlaUser VALUES ('111', 'Administrador', 'x')");
    t.commit();
}

void writeWorkbook(const QString& path, int rows)
{
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(name.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "Cartão", nullptr);
    for (int i = 0; i < rows; ++i) {
        const int r = i + 1;
        worksheet_write_number(sheet, r, 0, double(376400000000000 + i), nullptr);
        worksheet_write_string(sheet, r, 1, QStringLiteral("PORTADOR %1").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 2, "GER", nullptr);
        worksheet_write_string(sheet, r, 3, QStringLiteral("p%1@empresa.com.br").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 4, double(100000 + i), nullptr);
    }
    workbook_close(book);
}

// The engine alone: every table of the run copied by one statement each, in one transaction.
void plainCopy(const QString& oldPath, bool keyed)
{
    db::Database current = core::openIndex();
    current.attach(oldPath, QStringLiteral("old"), keyed ? core::indexKey() : db::Key());
    db::Transaction t(current);
    for (const QString& table : masterdata::MigratedTables(keyed)) {
        current.exec("DELETE FROM " + db::quoteIdentifier(table));
        current.exec("INSERT INTO " + db::quoteIdentifier(table) + " SELECT * FROM old." + db::quoteIdentifier(table));
    }
    t.commit();
}

// The sheet layer and one prepared insert per row.
void plainImport(const QString& path)
{
    sheet::Workbook book;
    sheet::Sheet cells;
    if (!book.open(path).isEmpty() || !book.readSheet(1, &cells).isEmpty())
        std::exit(3);
    db::Database index = core::openIndex();
    db::Transaction t(index);
    db::Statement insert = index.prepare("INSERT INTO Employee VALUES (?, ?, ?, ?, ?)");
    for (int r = 2; r <= cells.rowCount(); ++r)
        insert.run(qint64(cells.cell(r, 1).number), cells.cell(r, 2).text, cells.cell(r, 3).text, cells.cell(r, 4).text,
                   qint64(cells.cell(r, 5).number));
    t.commit();
}

int child(const QStringList& a)
{
    // mode, application folder, file
    platform::setInstallation(a[1]);
    settings::resetInstallationSecrets();
    ui::testing::enable();
    const QString& mode = a[0];
    QElapsedTimer timer;
    timer.start();
    if (mode == "migrate") {
        const QString folder = QFileInfo(a[2]).absolutePath() + "/IMPORTADOS";
        QDir().mkpath(folder);
        const masterdata::MigrationResult r = masterdata::MigrateOldInstallation(
            {settings::installationSecret(settings::kMigrationAccessCode), a[2], folder});
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.text));
            return 2;
        }
    } else if (mode == "copy-plain" || mode == "copy-keyed") {
        plainCopy(a[2], mode == "copy-keyed");
    } else if (mode == "import") {
        const masterdata::LimitImportResult r = masterdata::ImportVemlaIndex(a[2]);
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 2;
        }
    } else if (mode == "read-insert") {
        plainImport(a[2]);
    }
    std::printf("%.3f %.1f\n", timer.elapsed() / 1000.0, peakMegabytes());
    return 0;
}

// Runs one child on a fresh copy of the index database; its seconds and peak megabytes.
std::pair<double, double> run(const QString& app, const QString& pristine, const QString& mode, const QString& file)
{
    QFile::remove(core::indexDbPath());
    QFile::copy(pristine, core::indexDbPath());
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--child", mode, app, file});
    p.waitForFinished(-1);
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
    if (p.exitCode() != 0 || out.size() != 2) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(mode), p.readAllStandardError().constData());
        std::exit(1);
    }
    return {out[0].toDouble(), out[1].toDouble()};
}

void report(const char* what, std::pair<double, double> ours, std::pair<double, double> plain)
{
    std::printf("%-22s %8.2f s %7.1f MB   plain %8.2f s %7.1f MB   ratio %.2f\n", what, ours.first, ours.second,
                plain.first, plain.second, plain.first > 0 ? ours.first / plain.first : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QOR_PAUSE_SCALE", "0");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == "--child")
        return child(args.mid(1));

    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    const int oldRows = args.size() > 0 ? args[0].toInt() : 1000000;
    const int bookRows = args.size() > 1 ? args[1].toInt() : 100000;
    const QString appDir = bench::makeInstallation(tmp);
    if (appDir.isEmpty())
        return 1;
    const QString pristine = tmp.filePath("pristine.DAT");
    QFile::copy(core::indexDbPath(), pristine);

    const QString plainOld = tmp.filePath("plain/BD/VemlaIndex.DAT");
    const QString keyedOld = tmp.filePath("keyed/BD/VemlaIndex.DAT");
    const QString book = tmp.filePath("limites.xlsx");
    QElapsedTimer t;
    t.start();
    buildOld(plainOld, db::Key(), oldRows);
    buildOld(keyedOld, core::indexKey(), oldRows);
    writeWorkbook(book, bookRows);
    std::printf("inputs: %d + %d old rows, %d workbook rows, made in %.1f s\n", oldRows, oldRows / 10, bookRows,
                t.elapsed() / 1000.0);

    report("migration, plain", run(appDir, pristine, "migrate", plainOld),
           run(appDir, pristine, "copy-plain", plainOld));
    report("migration, keyed", run(appDir, pristine, "migrate", keyedOld),
           run(appDir, pristine, "copy-keyed", keyedOld));
    report("limit import", run(appDir, pristine, "import", book), run(appDir, pristine, "read-insert", book));
    return 0;
}
