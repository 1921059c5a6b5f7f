/*
 * Gives each window test a new router with the history windows registered, and deletes the one
 * frmHistory instance at the end so that it does not reach the next test. The readers find rows by
 * the file column and go through that instance, so a test must open the window before it calls
 * them.
 */
#pragma once
// The history window opened through the router, with readers of its list.
#include "core/Router.h"
#include "core/gui/HistoryRows.h"
#include "history/gui/HistoryWindows.h"
#include "history/gui/frmHistory.h"
#include "tests/support/TestSupport.h"

#include <QTreeWidget>

namespace qor::test {

class HistoryWindow : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        core::router() = core::Router();
        history::RegisterHistoryWindows(core::router());
    }
    void TearDown() override
    {
        // Null when the test has already closed the window, since closing deletes it.
        if (history::frmHistory* w = history::frmHistory::instance())
            delete w;
        UiTest::TearDown();
    }
    QTreeWidgetItem* item(const QString& file)
    {
        QTreeWidget* list = history::frmHistory::instance()->lsvHistory;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(history::ColFile) == file)
                return list->topLevelItem(i);
        return nullptr;
    }
    void select(const QString& file)
    {
        QTreeWidgetItem* it = item(file);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(it) << file.toStdString();
        history::frmHistory::instance()->lsvHistory->setCurrentItem(it);
    }
    QStringList files()
    {
        QStringList out;
        QTreeWidget* list = history::frmHistory::instance()->lsvHistory;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(history::ColFile);
        return out;
    }
    const QString selectRow = "Selecione uma linha na tela de Histórico dos Arquivos Importados";
};

} // namespace qor::test
