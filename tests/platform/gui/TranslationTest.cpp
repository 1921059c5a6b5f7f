/*
 * Checks that ui::InstallPortuguese puts Qt's own dialogs, menus and calendars into Brazilian
 * Portuguese, and that numbers written to a workbook keep their decimal point under a Brazilian C
 * locale. The dialog tests build real widgets and read their texts back, counting on the
 * Portuguese locale being in force when they start. The folder test waits for the file system
 * model and reads it through the dialog's proxy. The workbook test changes LOCPATH and the C
 * locale of the whole process, so it puts them back before reading the file.
 */
#include "platform/ui/gui/Translation.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/gui/FolderDialog.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XlsxReadBack.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <clocale>
#include <cstdio>
#include <memory>

using namespace qor;

namespace {

// Texts come back as they were set, with the ampersand of the shortcut key, so the file dialog's
// button is looked for as &Abrir.
QStringList buttonTexts(QWidget* w)
{
    QStringList out;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        out << b->text();
    return out;
}

class Translation : public test::UiTest {};

} // namespace

TEST_F(Translation, QtDialogsSpeakPortuguese)
{
    // The test programs start as the programs do; a second call changes nothing.
    EXPECT_EQ(QLocale().name(), "pt_BR");
    EXPECT_TRUE(ui::InstallPortuguese());
    EXPECT_EQ(QLocale().name(), "pt_BR");

    // The input box of the test e-mail: its buttons are made when it is shown.
    QInputDialog input;
    input.setLabelText(QStringLiteral("Infome a linha de comando:"));
    input.show();
    QApplication::processEvents();
    EXPECT_TRUE(buttonTexts(&input).contains("Cancelar")) << buttonTexts(&input).join('|').toStdString();
    EXPECT_FALSE(buttonTexts(&input).contains("Cancel"));
    input.close();

    // The wizard's file picker.
    QFileDialog files(nullptr, QStringLiteral("Arquivo de Empresas (EM___TQ.TXT)"));
    // A native dialog is drawn by the platform and has no QPushButton children for buttonTexts to
    // find.
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(&files).contains("&Abrir")) << buttonTexts(&files).join('|').toStdString();
    EXPECT_TRUE(buttonTexts(&files).contains("Cancelar"));

    // The context menu of a text box.
    QLineEdit box;
    // The caller owns the menu that createStandardContextMenu returns.
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList items;
    // An action's text may carry its shortcut after a tab; the part before the first tab is the
    // label alone.
    for (QAction* a : menu->actions())
        items << a->text().section('\t', 0, 0);
    EXPECT_TRUE(items.contains("&Copiar")) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("C&olar"));

    // The purge window's calendars.
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().monthName(1), "janeiro");
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), "Cancelar");
}

// The folder picker: its buttons, headings and the kind and date of each folder in the program's
// language, whatever the machine speaks.
TEST_F(Translation, TheFolderDialogSpeaksPortugueseThroughout)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("EXPORTADOS"));
    const QDateTime modified = QFileInfo(root.filePath("EXPORTADOS")).lastModified();
    ui::FolderDialog d(nullptr, QStringLiteral("Select the folder for download:"), root.path());
    auto* files = d.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    // The model loads in the background, so the spy has to listen before the dialog is shown or
    // the signal could be missed.
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    d.show();
    // If the folder has already loaded, wait would look for a further signal and could run into
    // its ten seconds.
    if (loaded.isEmpty()) {
        ASSERT_TRUE(loaded.wait(10000));
    }
    QAbstractProxyModel* shown = d.proxyModel();
    ASSERT_NE(shown, nullptr);
    // The dialog shows the proxy's rows, so the source model's index has to be mapped before its
    // columns are read.
    const QModelIndex folder = shown->mapFromSource(files->index(root.filePath("EXPORTADOS")));
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(folder.data().toString(), "EXPORTADOS");
    EXPECT_EQ(folder.siblingAtColumn(2).data().toString(), "Pasta");
    EXPECT_EQ(folder.siblingAtColumn(3).data().toString(),
              QLocale(QLocale::Portuguese, QLocale::Brazil).toString(modified, QLocale::ShortFormat));
    // The check above only compares with what Qt's locale gives; this one pins the form itself,
    // with day first and a four-digit year.
    EXPECT_TRUE(folder.siblingAtColumn(3).data().toString().contains(modified.toString("dd/MM/yyyy")));
    QStringList headings;
    for (int c = 0; c < 4; ++c)
        headings << shown->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings, QStringList({"Nome", "Tamanho", "Tipo", "Data de modificação"}))
        << headings.join('|').toStdString();
    EXPECT_TRUE(buttonTexts(&d).contains("Cancelar")) << buttonTexts(&d).join('|').toStdString();
    EXPECT_FALSE(buttonTexts(&d).contains("Cancel"));
    EXPECT_FALSE(buttonTexts(&d).contains("&Choose"));
    // Neither the date nor its heading is cut.
    auto* list = d.findChild<QTreeView*>("treeView");
    ASSERT_NE(list, nullptr);
    // Lets pending layout work finish before the column widths are measured.
    QCoreApplication::processEvents();
    const QFontMetrics fm(list->font());
    EXPECT_GE(list->columnWidth(3), fm.horizontalAdvance(folder.siblingAtColumn(3).data().toString()));
    EXPECT_GE(list->columnWidth(3), fm.horizontalAdvance(headings[3]));
    // A picture is saved only when the variable names a folder. The checks are over by then, so
    // the new size cannot affect them.
    if (const QString shots = qEnvironmentVariable("QOR_WINDOW_SHOTS"); !shots.isEmpty()) {
        d.resize(760, 460);
        QTest::qWait(500);
        d.grab().save(shots + "/folder-dialog-portuguese.png");
    }
    d.reject();
}

TEST_F(Translation, WorkbookNumbersIgnoreTheMachinesLocale)
{
    // A machine whose C library writes a decimal comma: a Brazilian locale built for the test.
    QTemporaryDir locales;
    // The C library looks under LOCPATH for a folder named after the locale, so this name has to
    // equal the one given to setlocale below.
    const QString made = locales.filePath("pt_BR.UTF-8");
    // execute returns a negative code when the program cannot be started, so a missing localedef
    // is skipped just like a failing one. Nothing in the environment has been changed yet at this
    // point.
    if (QProcess::execute("localedef", {"-i", "pt_BR", "-f", "UTF-8", made}) != 0 || !QFileInfo(made).isDir())
        GTEST_SKIP() << "localedef or its pt_BR source is missing";
    // A null result means the variable was not set, which the restoring code tells apart from one
    // set to an empty text.
    const QByteArray oldLocpath = qgetenv("LOCPATH");
    qputenv("LOCPATH", locales.path().toUtf8());
    ASSERT_NE(std::setlocale(LC_ALL, "pt_BR.UTF-8"), nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    // Without the comma here the checks that follow would pass without proving anything.
    EXPECT_STREQ(text, "1,5"); // the machine as the application object leaves it

    EXPECT_TRUE(ui::InstallPortuguese());
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    const QString file = locales.filePath("valores.xlsx");
    {
        // The writer is opened, filled and closed while LC_ALL still names the Brazilian locale,
        // apart from what InstallPortuguese changed.
        sheet::Writer w;
        ASSERT_EQ(w.open(file), "");
        w.number(1, 1, 1234.56);
        // A width with a fraction, so that the decimal separator matters for column widths as well
        // as for cell values.
        w.columnWidth(1, 1, 12.5);
        ASSERT_EQ(w.close(), "");
    }
    std::setlocale(LC_ALL, "C");
    if (oldLocpath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldLocpath);

    test::XlsxReadBack book(file);
    ASSERT_TRUE(book.ok()) << book.error().toStdString();
    ASSERT_NE(book.cell("A1"), nullptr);
    EXPECT_EQ(book.cell("A1")->value, "1234.56");
    // Stored with the writer's padding; a decimal comma would not read back at all.
    EXPECT_GT(book.sheet().widths.value(1), 12.5);
    EXPECT_LT(book.sheet().widths.value(1), 14);
}
