/*
 * Builds the overlay in which the substitution rules of one transaction field are edited, and
 * keeps the field's changing key and size in field_ while the rules themselves live in the tree's
 * rows. showRules has to run before openOn, which looks at the filled list to decide whether the
 * original key is already known; present then shows the panel. Adding a rule raises the size and
 * derives a new marked key. On okClicked the panel stores nothing itself: pending hands out the
 * collected state, and closeEmptied resets the panel afterwards.
 */
#include "export/gui/ExportConditionsPanel.h"

#include "export/gui/EditorParts.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::exporting {

namespace {

// The mark openOn looks for in a key to tell a configured field from an unconfigured one.
const QString kCfg = QStringLiteral("(CFG)");

// Runs the panel's reaction after every key release in its two boxes.
class KeyUpFilter : public QObject {
public:
    // The panel is also the parent, so the filter is deleted with it.
    explicit KeyUpFilter(ExportConditionsPanel* panel) : QObject(panel), panel_(panel) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            panel_->txtIFField_KeyUp();
        // False lets the event go on to the box, which still handles the key itself.
        return false;
    }

private:
    ExportConditionsPanel* panel_;
};

} // namespace

ExportConditionsPanel::ExportConditionsPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("picIFFields"));
    setFrameShape(QFrame::Box);
    // A child widget lets its parent show through unless it fills its own background; without this
    // the window's controls would be visible behind the panel.
    setAutoFillBackground(true);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 225));
    yellow.setColor(QPalette::WindowText, Qt::black);
    setPalette(yellow);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 8);

    auto* titleBar = new QFrame(this);
    titleBar->setAutoFillBackground(true);
    QPalette navy = titleBar->palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    navy.setColor(QPalette::WindowText, Qt::white);
    titleBar->setPalette(navy);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(4, 2, 4, 2);
    Label14 = new QLabel(QStringLiteral(" Configurações para Campo"), titleBar);
    Label14->setObjectName(QStringLiteral("Label14"));
    QFont bold = Label14->font();
    bold.setBold(true);
    Label14->setFont(bold);
    Label12 = new QLabel(QStringLiteral("<a href=\"#\" style=\"color: white; text-decoration: none\"><b>X </b></a>"),
                         titleBar);
    Label12->setObjectName(QStringLiteral("Label12"));
    // The closing X stays out of the Tab order and leaves the focus where it is when pressed.
    Label12->setFocusPolicy(Qt::NoFocus);
    Label12->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    Label12->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(Label14, 1);
    titleRow->addWidget(Label12);
    box->addWidget(titleBar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    box->addLayout(body);
    lblTitleIfField = new QLabel(this);
    // The title is put together from parts of the field key; plain text keeps a "<" in them from
    // being read as markup.
    lblTitleIfField->setTextFormat(Qt::PlainText);
    lblTitleIfField->setObjectName(QStringLiteral("lblTitleIfField"));
    lblTitleIfField->setFont(bold);
    body->addWidget(lblTitleIfField);

    auto* form = new QGridLayout;
    body->addLayout(form);
    txtIFField = new QLineEdit(this);
    txtIFField->setObjectName(QStringLiteral("txtIFField"));
    txtIFFieldValue = new QLineEdit(this);
    txtIFFieldValue->setObjectName(QStringLiteral("txtIFFieldValue"));
    txt_fill = new QLineEdit(this);
    txt_fill->setObjectName(QStringLiteral("txt_fill"));
    // One fill character at most; the width below leaves room for it.
    txt_fill->setMaxLength(1);
    txt_fill->setFixedWidth(txt_fill->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    form->addWidget(BuddyLabel(QStringLiteral("Se o campo tiver esse valor:"), txtIFField, this), 0, 0);
    form->addWidget(txtIFField, 0, 1);
    form->addWidget(BuddyLabel(QStringLiteral("Substitua por:"), txtIFFieldValue, this), 1, 0);
    form->addWidget(txtIFFieldValue, 1, 1);
    form->addWidget(BuddyLabel(QStringLiteral("Preencher com:"), txt_fill, this), 2, 0);
    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(txt_fill);
    // The two radio buttons exclude each other because they share this parent. The check box is
    // outside that group, so the click handlers keep it apart from them.
    opt_left = new QRadioButton(QStringLiteral("Esq"), this);
    opt_left->setObjectName(QStringLiteral("opt_left"));
    opt_left->setToolTip(QStringLiteral("Esquerda..."));
    opt_right = new QRadioButton(QStringLiteral("Dir"), this);
    opt_right->setObjectName(QStringLiteral("opt_right"));
    opt_right->setToolTip(QStringLiteral("Direita"));
    opt_right->setChecked(true);
    chk_zeros = new QCheckBox(QStringLiteral("Zeros (Esq)"), this);
    chk_zeros->setObjectName(QStringLiteral("chk_zeros"));
    cmdIFFieldADD = new QPushButton(QStringLiteral("Adicionar"), this);
    cmdIFFieldADD->setObjectName(QStringLiteral("cmdIFFieldADD"));
    // Off until txtIFField_KeyUp finds text in both boxes.
    cmdIFFieldADD->setEnabled(false);
    fillRow->addWidget(opt_left);
    fillRow->addWidget(opt_right);
    fillRow->addWidget(chk_zeros);
    fillRow->addStretch();
    fillRow->addWidget(cmdIFFieldADD);
    form->addLayout(fillRow, 2, 1);

    lstIFFieldsADD = new QTreeWidget(this);
    lstIFFieldsADD->setObjectName(QStringLiteral("lstIFFieldsADD"));
    lstIFFieldsADD->setAccessibleName(QStringLiteral("Condições do campo"));
    lstIFFieldsADD->setHeaderLabels({QStringLiteral("Se o campo tiver esse valor"), QStringLiteral("Substitua por"),
                                     QStringLiteral("Preencher com"), QStringLiteral("Dir/Esq")});
    lstIFFieldsADD->setRootIsDecorated(false);
    lstIFFieldsADD->setUniformRowHeights(true);
    lstIFFieldsADD->header()->setStretchLastSection(true);
    lstIFFieldsADD->setColumnWidth(0, 190);
    lstIFFieldsADD->setColumnWidth(1, 140);
    lstIFFieldsADD->setColumnWidth(2, 100);
    lstIFFieldsADD->setMinimumHeight(130);
    body->addWidget(lstIFFieldsADD);

    auto* buttons = new QHBoxLayout;
    cmdIFFieldsOk = new QPushButton(QStringLiteral("OK"), this);
    cmdIFFieldsOk->setObjectName(QStringLiteral("cmdIFFieldsOk"));
    // Off until there is something to store: a rule added, or the list cleared.
    cmdIFFieldsOk->setEnabled(false);
    cmdIFFieldsClear = new QPushButton(QStringLiteral("Limpar"), this);
    cmdIFFieldsClear->setObjectName(QStringLiteral("cmdIFFieldsClear"));
    cmdIFFieldsCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdIFFieldsCancel->setObjectName(QStringLiteral("cmdIFFieldsCancel"));
    // Apart from the window's own "Cancelar".
    cmdIFFieldsCancel->setAccessibleName(QStringLiteral("Cancelar campo condicional"));
    buttons->addStretch();
    buttons->addWidget(cmdIFFieldsOk);
    buttons->addWidget(cmdIFFieldsClear);
    buttons->addWidget(cmdIFFieldsCancel);
    body->addLayout(buttons);

    setMinimumWidth(560);
    adjustSize();
    // Starts hidden; present brings it up over the window.
    hide();

    // One filter serves both boxes, since its reaction looks at the two texts together.
    auto* keyUp = new KeyUpFilter(this);
    txtIFField->installEventFilter(keyUp);
    txtIFFieldValue->installEventFilter(keyUp);
    connect(Label12, &QLabel::linkActivated, this, &ExportConditionsPanel::Label12_Click);
    connect(opt_left, &QRadioButton::clicked, this, &ExportConditionsPanel::opt_left_Click);
    connect(opt_right, &QRadioButton::clicked, this, &ExportConditionsPanel::opt_right_Click);
    connect(chk_zeros, &QCheckBox::clicked, this, &ExportConditionsPanel::chk_zeros_Click);
    connect(cmdIFFieldADD, &QPushButton::clicked, this, &ExportConditionsPanel::cmdIFFieldADD_Click);
    connect(cmdIFFieldsOk, &QPushButton::clicked, this, &ExportConditionsPanel::okClicked);
    connect(cmdIFFieldsClear, &QPushButton::clicked, this, &ExportConditionsPanel::cmdIFFieldsClear_Click);
    connect(cmdIFFieldsCancel, &QPushButton::clicked, this, &ExportConditionsPanel::cmdIFFieldsCancel_Click);
}

// Rebuilds the list from the stored rules. Each row keeps its rule's id under Qt::UserRole, where
// the duplicate check and pending find it again.
void ExportConditionsPanel::showRules(const FieldConditions& stored)
{
    lstIFFieldsADD->clear();
    for (const ConditionRule& r : stored.rules) {
        auto* row = new QTreeWidgetItem(lstIFFieldsADD, {r.valueIf, r.valueThen, r.fill, r.side});
        row->setData(0, Qt::UserRole, r.fieldId);
    }
    // The opened key may already carry a raised size, so the original values come from the stored
    // rules. Without rules nothing is taken over here and openOn fills them in.
    if (!stored.rules.isEmpty()) {
        field_.originalKey = stored.originalKey;
        field_.originalSize = stored.originalSize;
        field_.originalType = stored.originalType;
    }
}

// Splits the key at "|" and uses part 2 as the size, part 3 as the type and part 5 as the caption:
// with 10, C and Name there, the title reads "Name    C(10)". A missing part counts as empty text.
void ExportConditionsPanel::openOn(const QString& key, int place)
{
    const QStringList parts = key.split(u'|');
    lblTitleIfField->setText(parts.value(5) + QStringLiteral("    ") + parts.value(3) + u'(' + parts.value(2) + u')');
    field_.key = key;
    field_.size = parts.value(2);
    // Until a rule is added or the list is cleared, the field keeps the key it was opened with.
    field_.newKey = key;
    field_.place = place;
    field_.section = QStringLiteral("TRANSACTION");
    // Only a marked key with rules in the list keeps the original values that showRules has set.
    if (!key.contains(kCfg) || lstIFFieldsADD->topLevelItemCount() == 0) {
        // Unconfigured, or marked with no rules under this layout name (saved under another
        // name): the field's own key without the mark, never another field's.
        field_.originalKey = UnmarkedKey(key);
        field_.originalSize = parts.value(2);
        field_.originalType = parts.value(3);
    }
}

void ExportConditionsPanel::present()
{
    show();
    // The panel shares its parent with the window's other controls and has to be lifted above
    // them.
    raise();
    txtIFField->setFocus();
}

// Serves both boxes. A blank counts as text here, because the contents are not trimmed.
void ExportConditionsPanel::txtIFField_KeyUp()
{
    const bool both = !txtIFField->text().isEmpty() && !txtIFFieldValue->text().isEmpty();
    cmdIFFieldADD->setEnabled(both);
    emit ruleTyped(both);
}

void ExportConditionsPanel::opt_left_Click()
{
    // setChecked does not emit clicked, so these handlers never set each other off.
    chk_zeros->setChecked(false);
}

void ExportConditionsPanel::opt_right_Click()
{
    chk_zeros->setChecked(false);
}

void ExportConditionsPanel::chk_zeros_Click()
{
    // Runs on checking and unchecking alike, so unchecking the zeros leaves no side chosen. A
    // checked button of an exclusive group does not give way to a plain setChecked(false), hence
    // the helper.
    ClearOptions({opt_left, opt_right});
}

// Adds the typed rule as a row, after raising the field's size if needed and working out its new
// key. A missing key or a value that is already listed ends the method before a row is made, and
// the boxes keep their text.
void ExportConditionsPanel::cmdIFFieldADD_Click()
{
    // The size only grows: at size 5, a substitute of 7 characters raises it to 7, while one of 3
    // leaves it at 5. Blanks at either end do not count.
    const int length = int(txtIFFieldValue->text().trimmed().size());
    if (length > LeadingNumber(field_.size))
        field_.size = QString::number(length);
    const std::optional<QString> newKey = MarkedKey(field_.key, field_.size);
    if (!newKey)
        return;
    field_.newKey = *newKey;
    const QString value = txtIFField->text();
    // The id is the prefix plus the compared value, so 10 becomes "%key%10". Two rules for one
    // value would share an id, which is why the loop refuses the second. The comparison is exact,
    // including case and blanks.
    const QString id = QStringLiteral("%key%") + value;
    for (int i = 0; i < lstIFFieldsADD->topLevelItemCount(); ++i)
        if (lstIFFieldsADD->topLevelItem(i)->data(0, Qt::UserRole).toString() == id) {
            ui::MsgBox(QStringLiteral("A condição \"%1\" já existe.").arg(value), ui::Exclamation, ui::kAppTitle);
            return;
        }
    // The click handlers keep the three choices apart, so this holds one word, or stays empty when
    // nothing is checked.
    QString side;
    if (opt_left->isChecked())
        side += QStringLiteral("Esq");
    if (opt_right->isChecked())
        side += QStringLiteral("Dir");
    if (chk_zeros->isChecked())
        side += QStringLiteral("zeros");
    auto* row = new QTreeWidgetItem(lstIFFieldsADD, {value, txtIFFieldValue->text(), txt_fill->text(), side});
    row->setData(0, Qt::UserRole, id);
    // Clearing the boxes from code releases no key, so txtIFField_KeyUp does not run and the
    // button has to be switched off here. The fill character and the side stay for the next rule.
    cmdIFFieldADD->setEnabled(false);
    txtIFFieldValue->clear();
    txtIFField->clear();
    cmdIFFieldsOk->setEnabled(true);
}

// Copies the panel's state without changing it. The window has to read it before closeEmptied,
// which drops the rules and resets the new key.
ConditionsToStore ExportConditionsPanel::pending() const
{
    ConditionsToStore c;
    c.openedKey = field_.key;
    c.newKey = field_.newKey;
    c.originalKey = field_.originalKey;
    c.originalSize = field_.originalSize;
    c.originalType = field_.originalType;
    for (int i = 0; i < lstIFFieldsADD->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = lstIFFieldsADD->topLevelItem(i);
        // The same order as the columns showRules fills: id, compared value, substitute, fill,
        // side.
        c.rules.push_back({r->data(0, Qt::UserRole).toString(), r->text(0), r->text(1), r->text(2), r->text(3)});
    }
    return c;
}

void ExportConditionsPanel::closeEmptied()
{
    cmdIFFieldsClear_Click();
    hidePanel();
    // Has to come after the clearing, which switches "OK" on.
    cmdIFFieldsOk->setEnabled(false);
}

void ExportConditionsPanel::cmdIFFieldsClear_Click()
{
    lstIFFieldsADD->clear();
    // With no rules left the field goes back to its original key. An emptied list is itself a
    // change to store, so "OK" comes on.
    field_.newKey = field_.originalKey;
    cmdIFFieldsOk->setEnabled(true);
}

void ExportConditionsPanel::cmdIFFieldsCancel_Click()
{
    // The rules leave the list without okClicked being emitted, so the window is not asked to
    // store anything.
    closeEmptied();
}

void ExportConditionsPanel::Label12_Click()
{
    cmdIFFieldsCancel_Click();
}

void ExportConditionsPanel::hidePanel()
{
    hide();
    // Sent on every call, even if the panel was already hidden.
    emit closed();
}

} // namespace qor::exporting
