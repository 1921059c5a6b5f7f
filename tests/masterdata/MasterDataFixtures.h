/*
 * Drives master-data code against a real index database and against statement databases in a
 * folder that SetUp empties and makes anew. A test places statements there with statement(), which
 * hands back the name to work with, and queues a driver with queue() before it calls the code that
 * opens the dialog. Message boxes are read afterwards from the list that ui::testing keeps. The
 * index query helpers open a read-only connection for each call, so they report what is committed
 * at that moment.
 */
#pragma once
// One installation per test suite with an import folder, builders of statement databases, and
// helpers that drive the master-data dialogs headless.
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementNames.h"
#include "platform/ui/Ui.h"
#include "tests/support/SharedInstall.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <ostream>

// GoogleTest finds PrintTo through argument-dependent lookup, so it has to stand in the namespace
// of QString itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qor::test {

inline QDateTime at(int y, int m, int d, int hh = 10, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}
inline QString tq(int seq, const QDate& due = QDate(2026, 1, 15), const QDateTime& imported = at(2026, 1, 2))
{
    // The name comes from the program's own builder, so the tests follow its format instead of
    // repeating it.
    return import::buildStatementName({import::StatementKind::TQ, seq, imported, due, QChar()});
}
inline QString tf(int seq, const QDate& due = QDate(2026, 2, 10), const QDateTime& imported = at(2026, 2, 3))
{
    return import::buildStatementName({import::StatementKind::TF, seq, imported, due, QChar()});
}
inline QString lw(int seq, const QDate& due = QDate(2026, 3, 20), const QDateTime& imported = at(2026, 3, 4))
{
    return import::buildStatementName({import::StatementKind::LW, seq, imported, due, QChar('R')});
}

// The number is a QVariant so that a row can also carry a text or a null where a number is
// expected.
struct Row {
    Row(qint64 n, const QString& s) : number(n), name(s) {}
    Row(const QVariant& n, const QString& s) : number(n), name(s) {}
    QVariant number;
    QString name;
};

class MasterDataTest : public SharedInstall {
protected:
    MasterDataTest()
        : SharedInstall("DELETE FROM TOV_Industria; DELETE FROM Employee; DELETE FROM CDM_CardMember;"
                        " DELETE FROM CMP_Company; DELETE FROM cfg_config;")
    {
    }

    void SetUp() override
    {
        SharedInstall::SetUp();
        importDir = inst().app() + "/Importados";
        // Statements left by the previous test would otherwise still lie in the shared folder.
        QDir(importDir).removeRecursively();
        QDir().mkpath(importDir);
        test::setImportDirectory(importDir);
        core::session().setStatementFile({});
    }
    void TearDown() override
    {
        test::setImportDirectory({});
        core::session().setStatementFile({});
        UiTest::TearDown();
    }

    QString file(const QString& name) const { return QDir(importDir).filePath(name); }

    // A statement database copied from the model, with card members and companies.
    QString statement(const QString& name, const QVector<Row>& cards, const QVector<Row>& companies = {}) const
    {
        const QString path = file(name);
        // QFile::copy does not overwrite, so an earlier file of the same name has to go first.
        QFile::remove(path);
        if (!QFile::copy(core::modelDbPath(), path))
            ADD_FAILURE() << "cannot copy the model to " << path.toStdString();
        // The copy takes over the permissions of the model; with a read-only model the inserts
        // below would fail.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db::Database st = core::openStatement(path);
        for (const Row& c : cards)
            st.exec("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador,"
                    " CMR_Indicador_F_E) VALUES (1, ?, ?, 'F')",
                    {c.number, c.name});
        for (const Row& c : companies)
            st.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NomeComp) VALUES (?, ?)", {c.number, c.name});
        return name;
    }

    static qint64 count(const QString& sql, const db::Params& params = {})
    {
        return core::openIndex(db::Mode::ReadOnly).scalar(sql, params).toLongLong();
    }
    static QString rows(db::Database& d, const QString& sql, const db::Params& params = {})
    {
        // Two rows (1, A) and (2, Null) come out as "1,A|2,NULL".
        return queryLines(d, sql, ',', QStringLiteral("NULL"), params).join('|');
    }
    static QString indexRows(const QString& sql, const db::Params& params = {})
    {
        db::Database d = core::openIndex(db::Mode::ReadOnly);
        return rows(d, sql, params);
    }

    // The index database out of reach for the duration of `work`.
    static void withoutIndex(const std::function<void()>& work)
    {
        const QString path = core::indexDbPath();
        // If this rename fails, `work` does not run. `work` must not create a new file at the old
        // path either, because QFile::rename does not replace an existing file and the index could
        // not be moved back.
        ASSERT_TRUE(QFile::rename(path, path + ".away"));
        work();
        ASSERT_TRUE(QFile::rename(path + ".away", path));
    }

    // The text shown in the last message box, or "".
    static QString lastMessage()
    {
        const auto& shown = ui::testing::shown();
        // The search runs from the newest entry back and skips entries of other kinds, so a dialog
        // shown after the message does not hide it.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->kind == "msgbox")
                return it->text;
        return {};
    }
    static int lastMessageStyle()
    {
        const auto& shown = ui::testing::shown();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->kind == "msgbox")
                return it->style;
        // No message box was shown at all.
        return -1;
    }
    static QStringList messages()
    {
        QStringList out;
        for (const auto& s : ui::testing::shown())
            if (s.kind == "msgbox")
                out << s.text;
        return out;
    }

    // Queues the next dialog of type D: `drive` works it; the result says whether it was accepted.
    template <class D> static void queue(std::function<void(D*)> drive, bool* accepted = nullptr)
    {
        // `accepted` is written when the dialog runs, not here, so the variable must outlive that
        // moment. `drive` has to accept or reject the dialog itself: the result is read right
        // after it, and an untouched QDialog counts as rejected.
        ui::testing::queueDialog([drive, accepted](QDialog* d) {
            auto* dialog = qobject_cast<D*>(d);
            EXPECT_TRUE(dialog) << "another dialog was opened";
            if (dialog)
                drive(dialog);
            if (accepted)
                *accepted = d->result() == QDialog::Accepted;
            return d->result();
        });
    }

    static QStringList column(const QTreeWidget* list, int c)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    static QTreeWidgetItem* select(QTreeWidget* list, const QString& text, int c = 0)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(c) == text) {
                // Making the item current sends the list's signals, so a dialog connected to them
                // reacts as to a user's choice. The first exact match wins; without one the test
                // fails and the caller gets a null pointer.
                list->setCurrentItem(list->topLevelItem(i));
                return list->topLevelItem(i);
            }
        ADD_FAILURE() << "no row " << text.toStdString();
        return nullptr;
    }

    QString importDir;
};

} // namespace qor::test
