/*
 * Builds the editor's small widgets and carries section items to and from list rows. ShowFieldItem
 * puts the four texts in the columns and the key in the first column's user data; FieldItemOf
 * reads them back from the same places, so the two must change together. Widgets made here belong
 * to the parent they are given.
 */
#include "export/gui/EditorParts.h"

#include "core/gui/ListViews.h"
#include "platform/failure/Failure.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QValidator>

namespace qor::exporting {

namespace {

// A validator rather than a maximum length, as QLineEdit cuts text set by code to its maximum
// length but does not hold it back for a validator. With a limit of 3, typing a fourth character
// is refused.
class LengthLimit : public QValidator {
public:
    LengthLimit(int max, QObject* parent) : QValidator(parent), max_(max) {}
    State validate(QString& input, int&) const override { return input.size() > max_ ? Invalid : Acceptable; }

private:
    int max_;
};

class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent) : QLabel(parent), caption_(text)
    {
        setFocusPolicy(Qt::NoFocus);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        present();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The tag is part of the text, so a change of state has to rebuild it; the plain caption
        // is kept for that.
        if (event->type() == QEvent::EnabledChange)
            present();
        QLabel::changeEvent(event);
    }

private:
    void present()
    {
        // The span makes Qt read the switched-off caption as rich text too; without it, the
        // escaped "A & B" would show as "A &amp; B".
        setText(isEnabled() ? QStringLiteral("<a href=\"#\">%1</a>").arg(caption_.toHtmlEscaped())
                            : QStringLiteral("<span>%1</span>").arg(caption_.toHtmlEscaped()));
    }
    QString caption_;
};

QColor colourOf(ItemColour c)
{
    // Whatever is not Green comes out orange, so callers must sort out Default first, as
    // ShowFieldItem does.
    return c == ItemColour::Green ? QColor(0, 192, 0) : QColor(255, 128, 0);
}

} // namespace

QLabel* EditorLink(const QString& text, QWidget* parent)
{
    return new LinkLabel(text, parent);
}

QLabel* BuddyLabel(const QString& text, QWidget* box, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(box);
    return label;
}

void LimitTyping(QLineEdit* box, int max)
{
    box->setValidator(new LengthLimit(max, box));
}

void ClearOptions(std::initializer_list<QRadioButton*> options)
{
    for (QRadioButton* o : options) {
        // Qt ignores unchecking the checked button of an auto-exclusive group, so the exclusion is
        // lifted for the moment and then restored.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

QString EditorFailureText(const std::exception& e)
{
    return FormatFailure(e, FailureLayout::NumberDashText);
}

QTreeWidget* FieldListView(QWidget* parent, bool catalog)
{
    auto* l = new QTreeWidget(parent);
    l->setHeaderLabels(
        {QStringLiteral("Nome Campo"), QStringLiteral("Tipo"), QStringLiteral("Tamanho"), QStringLiteral("OBS")});
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    // Names wide enough for the catalog's longest; type and size narrow; "OBS" takes the rest.
    const QFontMetrics fm(l->font());
    const QString widest =
        catalog ? QStringLiteral("Somatória das Transações do arquivo") : QStringLiteral("Número da Companhia");
    // Measured in the list's own font, so the column follows its size: a name 200 pixels wide
    // gives 240 in the catalog, 216 in a section.
    l->setColumnWidth(0, fm.horizontalAdvance(widest) + (catalog ? 40 : 16));
    l->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("número")) + 16);
    l->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("Tamanho")) + 16);
    core::KeepRowsWhole(l);
    return l;
}

void ShowFieldItem(QTreeWidgetItem* row, const SectionItem& item)
{
    const QString texts[] = {item.text, item.type, item.size, item.obs};
    for (int c = 0; c < 4; ++c) {
        row->setText(c, texts[c]);
        // The empty brush matters when a row is shown again with another item: it takes away the
        // colour set before.
        row->setForeground(c, item.colour == ItemColour::Default ? QBrush() : QBrush(colourOf(item.colour)));
    }
    row->setData(0, Qt::UserRole, item.key);
}

QTreeWidgetItem* AddFieldItem(QTreeWidget* list, const SectionItem& item)
{
    // Constructing the row with the list appends it at the end and makes the list its owner.
    auto* row = new QTreeWidgetItem(list);
    ShowFieldItem(row, item);
    return row;
}

// Needs a real row: SelectedRow gives nullptr when nothing is selected, so check its result before
// passing it here.
SectionItem FieldItemOf(const QTreeWidgetItem* row)
{
    SectionItem item;
    item.key = row->data(0, Qt::UserRole).toString();
    item.text = row->text(0);
    item.type = row->text(1);
    item.size = row->text(2);
    item.obs = row->text(3);
    // The colour is worked out from the key, not read from the row's brush.
    item.colour = ColourOfKey(item.key);
    return item;
}

QTreeWidgetItem* SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

} // namespace qor::exporting
