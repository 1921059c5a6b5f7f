#include "platform/ui/gui/Translation.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>

using namespace qor;

namespace {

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
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(buttonTexts(&files).contains("&Abrir")) << buttonTexts(&files).join('|').toStdString();
    EXPECT_TRUE(buttonTexts(&files).contains("Cancelar"));

    // The context menu of a text box.
    QLineEdit box;
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text().section('\t', 0, 0);
    EXPECT_TRUE(items.contains("&Copiar")) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("C&olar"));

    // The purge window's calendars.
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().monthName(1), "janeiro");
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), "Cancelar");
}
