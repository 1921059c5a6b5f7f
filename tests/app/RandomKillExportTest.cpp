// The layout export killed at random moments: its file is there exactly when its transactions
// are marked. The per-card statements killed likewise: after the next start either every file of
// the run stands complete under its name or none does, and no temporary file stays.
#include "tests/app/RandomKill.h"
#include "tests/export/ExportFixtures.h"

using namespace qor;
using namespace qor::test::kill;

namespace {

class ExportKill : public test::ExportInstall {};

TEST_F(ExportKill, LayoutExport)
{
    constexpr int kCount = 20000;
    const QString st = statement();
    {
        db::Database d = core::openStatement(path(st));
        d.begin();
        d.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp)"
               " VALUES (77, 376600000000000, 'EMPRESA')");
        d.exec("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador)"
               " VALUES (77, 376600000000000, 'PORTADOR')");
        db::Statement spend = d.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                        " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_Export)"
                                        " VALUES (376600000000000, 0, '2024-03-01 00:00:00', '+', ?, 5, 0)");
        for (int i = 0; i < kCount; ++i)
            spend.execute({100 + i});
        d.commit();
    }
    test::StoredLayout l;
    l.header = {test::freeField("CABECALHO", 10)};
    l.transaction = {test::column("TRA_Transacao", "TRA_ValTransa", 12, "moeda"), test::freeField("F", 60)};
    l.trailer = {test::freeField("FIM", 3)};
    store(l);
    const auto marked = [&] {
        db::Database d = core::openStatement(path(st), db::Mode::ReadOnly);
        return d.scalar("SELECT sum(TRA_Export) FROM TRA_Transacao").toInt();
    };
    // Each run starts with no file and no marks.
    const auto prepare = [&] {
        QFile::remove(output());
        db::Database d = core::openStatement(path(st));
        d.exec("UPDATE TRA_Transacao SET TRA_Export = 0");
    };
    const auto check = [&] {
        EXPECT_EQ(leftovers(destination), QStringList());
        const int marks = marked();
        if (QFileInfo::exists(output())) {
            EXPECT_EQ(marks, kCount);
            EXPECT_EQ(test::readFile(output()).count('\n'), kCount + 2);
        } else {
            EXPECT_EQ(marks, 0);
        }
    };
    const QMap<QString, QString> values{{"QOR_KILL_FOLDER", destination}, {"QOR_KILL_STATEMENT", st}};
    killRepeatedly(install.app(), "export", values, prepare, check);

    // Killed between the marks' commit and the file's rename: the next start names the file.
    prepare();
    QMap<QString, QString> atCommit = values;
    atCommit.insert("QOR_KILL_STAGE", "committed");
    ASSERT_TRUE(runRoutine(install.app(), "export", atCommit, -1));
    EXPECT_FALSE(QFileInfo::exists(output()));
    EXPECT_EQ(marked(), kCount);
    recoverAsAtStart();
    check();
    EXPECT_TRUE(QFileInfo::exists(output()));

    renameWaitsForItsTarget(
        destination, output(),
        [&] {
            prepare();
            ASSERT_TRUE(runRoutine(install.app(), "export", atCommit, -1));
            EXPECT_EQ(marked(), kCount);
        },
        [&] {
            check();
            EXPECT_TRUE(QFileInfo(output()).isFile());
        });
}

TEST_F(ExportKill, PerCardStatements)
{
    constexpr int kCards = 1500;
    const QString st = statement();
    {
        db::Database d = core::openStatement(path(st));
        d.begin();
        db::Statement company = d.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp,"
                                          " EMP_TxConvUSDpR, EMP_SaldoPagarR) VALUES (77, ?, 'EMPRESA', 2845, ?)");
        db::Statement holder = d.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto,"
                                         " CMR_NomePortador, CMR_CentroDeCusto) VALUES (77, ?, ?, 'CC01')");
        db::Statement spend = d.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                        " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_DescTransa)"
                                        " VALUES (?, ?, '2024-03-01 00:00:00', '+', ?, 5, 'COMPRA')");
        for (int i = 0; i < kCards; ++i) {
            const qint64 card = 376600000000000 + i;
            company.execute({card, 100 * i});
            holder.execute({card, QString("PORTADOR %1").arg(i, 5, 10, QChar('0'))});
            for (int t = 0; t < 3; ++t)
                spend.execute({card, t % 2, 100 + t});
        }
        d.commit();
    }
    const auto files = [&] {
        QMap<QString, QByteArray> out;
        for (const QString& f : QDir(destination).entryList(QDir::Files))
            out.insert(f, test::readFile(QDir(destination).filePath(f)));
        return out;
    };
    // Each run starts in an empty folder, so it writes the same names.
    const auto prepare = [&] {
        for (const QString& f : QDir(destination).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(destination).filePath(f));
    };
    QMap<QString, QByteArray> whole; // the files of a run that ended well
    const auto check = [&] {
        EXPECT_EQ(leftovers(destination), QStringList());
        const QMap<QString, QByteArray> now = files();
        if (whole.isEmpty())
            whole = now;
        ASSERT_EQ(whole.size(), kCards);
        if (!now.isEmpty()) {
            EXPECT_TRUE(now == whole) << now.size() << " of " << kCards << " files, or some not whole";
        }
    };
    const QMap<QString, QString> values{{"QOR_KILL_FOLDER", destination}, {"QOR_KILL_STATEMENT", st}};
    killRepeatedly(install.app(), "cards", values, prepare, check);

    // Killed between the commit of the renames and the renames: no file has its name yet, and the
    // next start gives every one its name.
    prepare();
    QMap<QString, QString> atCommit = values;
    atCommit.insert("QOR_KILL_STAGE", "committed");
    ASSERT_TRUE(runRoutine(install.app(), "cards", atCommit, -1));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(leftovers(destination).size(), kCards);
    recoverAsAtStart();
    check();
    EXPECT_EQ(files().size(), kCards);
}

} // namespace
