// The layout export killed at random moments: its file is there exactly when its transactions
// are marked. The per-card statements killed likewise: after the next start either every file of
// the run stands complete under its name or none does, and no temporary file stays.
#include "tests/app/RandomKill.h"
#include "tests/export/ExportFixtures.h"

#include "platform/paths/TempFile.h"

using namespace qor;
using namespace qor::test::kill;

namespace {

class ExportKill : public test::ExportInstall {
protected:
    // A statement of `count` transactions of one card, none exported, and the default layout of
    // one line per transaction into "saida.txt".
    QString exportable(int count)
    {
        const QString st = statement();
        db::Database d = core::openStatement(path(st));
        d.begin();
        d.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp)"
               " VALUES (77, 376600000000000, 'EMPRESA')");
        d.exec("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador)"
               " VALUES (77, 376600000000000, 'PORTADOR')");
        db::Statement spend = d.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                        " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_Export)"
                                        " VALUES (376600000000000, 0, '2024-03-01 00:00:00', '+', ?, 5, 0)");
        for (int i = 0; i < count; ++i)
            spend.execute({100 + i});
        d.commit();
        test::StoredLayout l;
        l.isDefault = true;
        l.fileName = QStringLiteral("saida.txt");
        l.header = {test::freeField("CABECALHO", 10)};
        l.transaction = {test::column("TRA_Transacao", "TRA_ValTransa", 12, "moeda"), test::freeField("F", 60)};
        l.trailer = {test::freeField("FIM", 3)};
        store(l);
        return st;
    }
    // A statement of `cards` cards of three transactions each, for the per-card statements.
    QString cardStatements(int cards)
    {
        const QString st = statement();
        db::Database d = core::openStatement(path(st));
        d.begin();
        db::Statement company = d.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp,"
                                          " EMP_TxConvUSDpR, EMP_SaldoPagarR) VALUES (77, ?, 'EMPRESA', 2845, ?)");
        db::Statement holder = d.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto,"
                                         " CMR_NomePortador, CMR_CentroDeCusto) VALUES (77, ?, ?, 'CC01')");
        db::Statement spend = d.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                        " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_DescTransa)"
                                        " VALUES (?, ?, '2024-03-01 00:00:00', '+', ?, 5, 'COMPRA')");
        for (int i = 0; i < cards; ++i) {
            const qint64 card = 376600000000000 + i;
            company.execute({card, 100 * i});
            holder.execute({card, QString("PORTADOR %1").arg(i, 5, 10, QChar('0'))});
            for (int t = 0; t < 3; ++t)
                spend.execute({card, t % 2, 100 + t});
        }
        d.commit();
        return st;
    }
    static QMap<QString, QByteArray> filesIn(const QString& folder)
    {
        QMap<QString, QByteArray> out;
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            out.insert(f, test::readFile(QDir(folder).filePath(f)));
        return out;
    }
    int marked(const QString& st) const
    {
        db::Database d = core::openStatement(path(st), db::Mode::ReadOnly);
        return d.scalar("SELECT sum(TRA_Export) FROM TRA_Transacao").toInt();
    }
    // Each run starts with no file and no marks.
    void unexported(const QString& st) const
    {
        QFile::remove(output());
        db::Database d = core::openStatement(path(st));
        d.exec("UPDATE TRA_Transacao SET TRA_Export = 0");
    }
};

// What a user's machine may do to a hidden file between a kill and the next start: delete it (a
// clean-up tool), replace it by a copy of itself (another inode), or bring its whole folder back
// as new files (a share or a disk mounted again: other inode and device numbers, the same bytes).
struct Fate {
    const char* name;
    bool lost;
    std::function<void(const QString& folder, const QString& temp)> meanwhile;
};

void copyBack(const QString& path)
{
    ASSERT_TRUE(QFile::copy(path, path + ".copia"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".copia", path));
}

const Fate kFates[] = {
    {"the temporary file deleted", true, [](const QString&, const QString& temp) { QFile::remove(temp); }},
    {"the temporary file replaced by a copy of itself", false,
     [](const QString&, const QString& temp) { copyBack(temp); }},
    {"the folder back as new files", false,
     [](const QString& folder, const QString&) {
         for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
             copyBack(QDir(folder).filePath(f));
     }},
};

TEST_F(ExportKill, LayoutExport)
{
    constexpr int kCount = 20000;
    const QString st = exportable(kCount);
    const auto marked = [&] { return this->marked(st); };
    const auto prepare = [&] { unexported(st); };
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

// Killed between the marks' commit and the file's rename, then the file's fate: the next start
// names the file whose bytes are the recorded ones, or says once that it was lost and takes the
// run's marks back; a second start says nothing, and the scheduler's export ends well with every
// transaction in its file.
TEST_F(ExportKill, AFileLostOrMovedAfterTheCommit)
{
    constexpr int kCount = 45;
    const QString st = exportable(kCount);
    const QMap<QString, QString> atCommit{
        {"QOR_KILL_FOLDER", destination}, {"QOR_KILL_STATEMENT", st}, {"QOR_KILL_STAGE", "committed"}};
    for (const Fate& fate : kFates) {
        SCOPED_TRACE(fate.name);
        unexported(st);
        ASSERT_TRUE(runRoutine(install.app(), "export", atCommit, -1));
        const QStringList temps = leftovers(destination);
        ASSERT_EQ(temps.size(), 1);
        fate.meanwhile(destination, QDir(destination).filePath(temps[0]));

        const core::RecoveryReport start = nextStart();
        EXPECT_EQ(start.notDone, QStringList());
        EXPECT_EQ(start.lost.join('\n').contains(output()), fate.lost) << start.lost.join('\n').toStdString();
        EXPECT_EQ(marked(st), fate.lost ? 0 : kCount);
        EXPECT_EQ(QFileInfo::exists(output()), !fate.lost);
        recoverAsAtStart(); // no box at the second start

        int code = -1;
        ASSERT_FALSE(runRoutine(install.app(), "exp", {}, -1, nullptr, &code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(marked(st), kCount);
        EXPECT_EQ(test::readFile(output()).count('\n'), kCount + 2);
        EXPECT_EQ(leftovers(destination), QStringList());
    }
}

TEST_F(ExportKill, PerCardStatements)
{
    constexpr int kCards = 1500;
    const QString st = cardStatements(kCards);
    const auto files = [&] { return filesIn(destination); };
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

// The same for the per-card statements, killed between the commit of their renames and the
// renames: a lost file is named once and the others take their names; a second start says
// nothing; the next run writes to any folder, a new one or the same one emptied.
TEST_F(ExportKill, PerCardFilesLostOrMovedAfterTheCommit)
{
    constexpr int kCards = 3;
    const QString st = cardStatements(kCards);
    const QMap<QString, QString> values{{"QOR_KILL_FOLDER", destination}, {"QOR_KILL_STATEMENT", st}};
    ASSERT_FALSE(runRoutine(install.app(), "cards", values, -1));
    const QMap<QString, QByteArray> whole = filesIn(destination);
    ASSERT_EQ(whole.size(), kCards);
    QMap<QString, QString> atCommit = values;
    atCommit.insert("QOR_KILL_STAGE", "committed");
    for (const Fate& fate : kFates) {
        SCOPED_TRACE(fate.name);
        for (const QString& f : QDir(destination).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(destination).filePath(f));
        ASSERT_TRUE(runRoutine(install.app(), "cards", atCommit, -1));
        const QStringList temps = leftovers(destination);
        ASSERT_EQ(temps.size(), kCards);
        const QString lostName = paths::TempFile::targetName(temps[0], "gravando");
        fate.meanwhile(destination, QDir(destination).filePath(temps[0]));

        const core::RecoveryReport start = nextStart();
        EXPECT_EQ(start.notDone, QStringList());
        EXPECT_EQ(start.lost.size(), fate.lost ? 1 : 0) << start.lost.join('\n').toStdString();
        if (fate.lost) {
            EXPECT_TRUE(start.lost.join('\n').contains(QDir(destination).filePath(lostName)));
        }
        QMap<QString, QByteArray> expected = whole;
        if (fate.lost)
            expected.remove(lostName);
        EXPECT_TRUE(filesIn(destination) == expected);
        EXPECT_EQ(leftovers(destination), QStringList());
        recoverAsAtStart(); // no box at the second start

        for (const QString& folder : {destinationRoot.filePath(QStringLiteral("nova")), destination}) {
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            int code = -1;
            ASSERT_FALSE(runRoutine(install.app(), "cards", {{"QOR_KILL_FOLDER", folder}, {"QOR_KILL_STATEMENT", st}},
                                    -1, nullptr, &code));
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(filesIn(folder) == whole) << folder.toStdString();
        }
    }
}

} // namespace
