/*
 * Exercises report::Preview both ways it can run: intercepted, where the title, page count and a
 * PDF are recorded instead of a window, and live, where a real QPrintPreviewDialog opens and is
 * inspected. The tests share one template and a small report database made anew for each of them,
 * with one row for each of two companies. Preview returns an empty string on success and an error
 * text otherwise. The preview hook and the list of recorded previews outlive a test, so the
 * fixture resets both when it ends.
 */
#include "platform/report/gui/Preview.h"
#include "tests/platform/ReportSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>

using namespace qor;

namespace {

// The group on Empresa breaks the page, so the rows ACME and BETA make two pages; the page counts
// expected below rest on this. Portador is used by the detail band, so a query without that column
// does not fit the template.
const QByteArray kTemplate = R"({
  "format": "qor-report", "version": 1, "title": "Sumário de gastos",
  "query": "SELECT Empresa, Portador FROM Gastos ORDER BY Empresa, Seq",
  "parameters": [{"name": "Titulo"}],
  "groups": [{"field": "Empresa", "pageBreak": true,
              "header": {"height": 6, "items": [{"type": "text", "text": "Companhia: {field:Empresa}", "x": 0, "y": 0, "w": 100, "h": 6}]}}],
  "bands": {
    "reportHeader": {"height": 8, "items": [{"type": "parameter", "name": "Titulo", "x": 0, "y": 0, "w": 100, "h": 8}]},
    "detail": {"height": 5, "items": [{"type": "field", "field": "Portador", "x": 0, "y": 0, "w": 60, "h": 5}]},
    "pageFooter": {"height": 6, "items": [{"type": "pageNumber", "x": 0, "y": 0, "w": 60, "h": 6}]}}
})";

const QString kTitle = QStringLiteral("Relatório Sumário de Gastos - Vidariziz");

class ReportPreview : public test::UiTest {
protected:
    // Must stay ahead of dbPath: members are initialised in declaration order, and the database is
    // created inside this folder.
    QTemporaryDir dir;
    QString dbPath = test::makeReportDb(dir.filePath("RelatoriosVemla_Corporate.mdb"),
                                        {{"ACME", "CC1", "Ana", "1,00", ""}, {"BETA", "CC1", "Eva", "2,00", ""}});

    void TearDown() override
    {
        report::testing::setPreviewHook({});
        report::testing::previews().clear();
        // A test stopped by a failed ASSERT can leave its preview open, and shownPreview would
        // then find it in the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QPrintPreviewDialog*>(w) || qobject_cast<QDialog*>(w))
                delete w;
        test::UiTest::TearDown();
    }

    // Returns null when no preview is visible; a closed one that still waits for its deletion does
    // not count.
    static QPrintPreviewDialog* shownPreview()
    {
        QPrintPreviewDialog* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible())
                found = d;
        return found;
    }
};

} // namespace

TEST_F(ReportPreview, InterceptedPreviewRecordsTheTitleAndRendersAPdf)
{
    report::testing::interceptPreviews(dir.filePath("previews"));
    const report::Template t = test::parseTemplate(kTemplate);
    EXPECT_EQ(report::Preview(t, dbPath, {{"Titulo", "Cartões Ativos"}}, kTitle), "");
    ASSERT_EQ(report::testing::previews().size(), 1);
    // This reference points into the recorded list, which the refused call below makes longer, so
    // it must not be read after that call.
    const report::testing::ShownPreview& shown = report::testing::previews()[0];
    EXPECT_EQ(shown.title, kTitle);
    EXPECT_EQ(shown.templateTitle, "Sumário de gastos");
    EXPECT_EQ(shown.pages, 2);
    const QStringList pages = test::pdfPages(shown.pdfPath);
    ASSERT_EQ(pages.size(), 2);
    // The report header prints the Titulo parameter on the first page, and BETA's row comes after
    // the page break, on the second.
    EXPECT_TRUE(pages[0].contains("Cartões Ativos"));
    EXPECT_TRUE(pages[1].contains("Eva"));
    EXPECT_EQ(shownPreview(), nullptr); // no window

    // A refused template: its error comes back and is recorded.
    report::Template bad = t;
    bad.query = "DELETE FROM Gastos";
    EXPECT_NE(report::Preview(bad, dbPath, {}, kTitle), "");
    ASSERT_EQ(report::testing::previews().size(), 2);
    EXPECT_NE(report::testing::previews()[1].error, "");
}

TEST_F(ReportPreview, WindowIsMaximisedTitledOverTheModalWindowAndKeepsItsRows)
{
    QDialog reportWindow;
    reportWindow.setModal(true);
    reportWindow.show();
    // Preview is expected to take the active modal widget as the parent of its window, so the
    // dialog must really be active before the call.
    ASSERT_EQ(QApplication::activeModalWidget(), &reportWindow);

    const report::Template t = test::parseTemplate(kTemplate);
    ASSERT_EQ(report::Preview(t, dbPath, {}, kTitle), "");
    // QPointer turns null by itself when the dialog is destroyed, which the last check of this
    // test relies on.
    QPointer<QPrintPreviewDialog> preview = shownPreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowTitle(), kTitle);
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(preview->isModal()); // the report window stays usable for the next build
    EXPECT_EQ(preview->parentWidget(), &reportWindow);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_TRUE(pages);
    QCoreApplication::processEvents();
    EXPECT_EQ(pages->pageCount(), 2);

    // Restored from its maximised state it is a usable window centred on the screen.
    preview->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    const QRect screen = preview->screen()->availableGeometry();
    EXPECT_GE(preview->width(), screen.width() / 2);
    EXPECT_GE(preview->height(), screen.height() / 2);
    // manhattanLength adds the horizontal and vertical offsets, so being 2 pixels off on both axes
    // still passes.
    EXPECT_LE((preview->geometry().center() - screen.center()).manhattanLength(), 4);

    // A later build empties the table: the open preview and its printout keep their rows.
    db::Database::open(dbPath, db::Key()).exec("DELETE FROM Gastos");
    // updatePreview has the report painted again, so two pages here mean the rows did not come
    // from the emptied table.
    pages->updatePreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(pages->pageCount(), 2);

    preview->close();
    QCoreApplication::processEvents();
    // processEvents alone does not carry out a deleteLater posted at this level, so the deferred
    // deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(preview); // closing frees the window and its copy of the rows
}

TEST_F(ReportPreview, ErrorsComeBackBeforeAnyWindow)
{
    const report::Template t = test::parseTemplate(kTemplate);
    // No file of this name is ever made, so opening the database has to fail.
    EXPECT_NE(report::Preview(t, dir.filePath("nada.mdb"), {}, kTitle), "");
    report::Template bad = t;
    bad.query = "SELECT Empresa FROM Gastos"; // the template's Portador is missing
    EXPECT_TRUE(report::Preview(bad, dbPath, {}, kTitle).contains("Portador"));
    EXPECT_EQ(shownPreview(), nullptr);
}
