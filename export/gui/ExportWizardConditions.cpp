// The export window's conditions panel: the substitution rules of one transaction field, added,
// cleared and stored with "OK", which marks the field "(CFG) " with its raised size.
#include "export/ConditionRules.h"
#include "export/ExportRun.h"
#include "export/gui/ExportWizard.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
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

const QString kCfg = QStringLiteral("(CFG)");

// Runs the panel's reaction after every key release in its two boxes.
class KeyUpFilter : public QObject {
public:
    KeyUpFilter(ExportWizard* wizard) : QObject(wizard), wizard_(wizard) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            wizard_->txtIFField_KeyUp();
        return false;
    }

private:
    ExportWizard* wizard_;
};

QLabel* hiddenLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setVisible(false);
    return l;
}

// Clears both options of an exclusive pair.
void clearOptions(std::initializer_list<QRadioButton*> options)
{
    for (QRadioButton* o : options) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

} // namespace

void ExportWizard::buildConditionsPanel()
{
    picIFFields = new QFrame(this);
    picIFFields->setObjectName(QStringLiteral("picIFFields"));
    picIFFields->setFrameShape(QFrame::Box);
    picIFFields->setAutoFillBackground(true);
    QPalette yellow = picIFFields->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 225));
    yellow.setColor(QPalette::WindowText, Qt::black);
    picIFFields->setPalette(yellow);
    auto* box = new QVBoxLayout(picIFFields);
    box->setContentsMargins(1, 1, 1, 8);

    auto* titleBar = new QFrame(picIFFields);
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
    Label12->setFocusPolicy(Qt::NoFocus);
    Label12->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    Label12->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(Label14, 1);
    titleRow->addWidget(Label12);
    box->addWidget(titleBar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    box->addLayout(body);
    lblTitleIfField = new QLabel(picIFFields);
    lblTitleIfField->setTextFormat(Qt::PlainText);
    lblTitleIfField->setObjectName(QStringLiteral("lblTitleIfField"));
    lblTitleIfField->setFont(bold);
    body->addWidget(lblTitleIfField);

    auto* form = new QGridLayout;
    body->addLayout(form);
    txtIFField = new QLineEdit(picIFFields);
    txtIFField->setObjectName(QStringLiteral("txtIFField"));
    txtIFFieldValue = new QLineEdit(picIFFields);
    txtIFFieldValue->setObjectName(QStringLiteral("txtIFFieldValue"));
    txt_fill = new QLineEdit(picIFFields);
    txt_fill->setObjectName(QStringLiteral("txt_fill"));
    txt_fill->setMaxLength(1);
    txt_fill->setFixedWidth(txt_fill->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    const auto labelFor = [this](const QString& text, QWidget* box) {
        auto* label = new QLabel(text, picIFFields);
        label->setBuddy(box);
        return label;
    };
    form->addWidget(labelFor(QStringLiteral("Se o campo tiver esse valor:"), txtIFField), 0, 0);
    form->addWidget(txtIFField, 0, 1);
    form->addWidget(labelFor(QStringLiteral("Substitua por:"), txtIFFieldValue), 1, 0);
    form->addWidget(txtIFFieldValue, 1, 1);
    form->addWidget(labelFor(QStringLiteral("Preencher com:"), txt_fill), 2, 0);
    auto* fillRow = new QHBoxLayout;
    fillRow->addWidget(txt_fill);
    opt_left = new QRadioButton(QStringLiteral("Esq"), picIFFields);
    opt_left->setObjectName(QStringLiteral("opt_left"));
    opt_left->setToolTip(QStringLiteral("Esquerda..."));
    opt_right = new QRadioButton(QStringLiteral("Dir"), picIFFields);
    opt_right->setObjectName(QStringLiteral("opt_right"));
    opt_right->setToolTip(QStringLiteral("Direita"));
    opt_right->setChecked(true);
    chk_zeros = new QCheckBox(QStringLiteral("Zeros (Esq)"), picIFFields);
    chk_zeros->setObjectName(QStringLiteral("chk_zeros"));
    cmdIFFieldADD = new QPushButton(QStringLiteral("Adicionar"), picIFFields);
    cmdIFFieldADD->setObjectName(QStringLiteral("cmdIFFieldADD"));
    cmdIFFieldADD->setEnabled(false);
    fillRow->addWidget(opt_left);
    fillRow->addWidget(opt_right);
    fillRow->addWidget(chk_zeros);
    fillRow->addStretch();
    fillRow->addWidget(cmdIFFieldADD);
    form->addLayout(fillRow, 2, 1);

    lstIFFieldsADD = new QTreeWidget(picIFFields);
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
    cmdIFFieldsOk = new QPushButton(QStringLiteral("OK"), picIFFields);
    cmdIFFieldsOk->setObjectName(QStringLiteral("cmdIFFieldsOk"));
    cmdIFFieldsOk->setEnabled(false);
    cmdIFFieldsClear = new QPushButton(QStringLiteral("Limpar"), picIFFields);
    cmdIFFieldsClear->setObjectName(QStringLiteral("cmdIFFieldsClear"));
    cmdIFFieldsCancel = new QPushButton(QStringLiteral("Cancelar"), picIFFields);
    cmdIFFieldsCancel->setObjectName(QStringLiteral("cmdIFFieldsCancel"));
    // Apart from the window's own "Cancelar".
    cmdIFFieldsCancel->setAccessibleName(QStringLiteral("Cancelar campo condicional"));
    buttons->addStretch();
    buttons->addWidget(cmdIFFieldsOk);
    buttons->addWidget(cmdIFFieldsClear);
    buttons->addWidget(cmdIFFieldsCancel);
    body->addLayout(buttons);

    lblKey = hiddenLabel("lblKey", picIFFields);
    lblSize = hiddenLabel("lblSize", picIFFields);
    lblNewKey = hiddenLabel("lblNewKey", picIFFields);
    lblIndex = hiddenLabel("lblIndex", picIFFields);
    lblListView = hiddenLabel("lblListView", picIFFields);
    lblOriginalKey = hiddenLabel("lblOriginalKey", picIFFields);
    lblOriginalSize = hiddenLabel("lblOriginalSize", picIFFields);
    lblOriginalType = hiddenLabel("lblOriginalType", picIFFields);

    picIFFields->setMinimumWidth(560);
    picIFFields->adjustSize();
    picIFFields->hide();

    auto* keyUp = new KeyUpFilter(this);
    txtIFField->installEventFilter(keyUp);
    txtIFFieldValue->installEventFilter(keyUp);
    for (int s = 0; s < 3; ++s)
        connect(lblConditional[s], &QLabel::linkActivated, this, [this, s] { lblConditional_Click(s); });
    connect(Label12, &QLabel::linkActivated, this, &ExportWizard::Label12_Click);
    connect(opt_left, &QRadioButton::clicked, this, &ExportWizard::opt_left_Click);
    connect(opt_right, &QRadioButton::clicked, this, &ExportWizard::opt_right_Click);
    connect(chk_zeros, &QCheckBox::clicked, this, &ExportWizard::chk_zeros_Click);
    connect(cmdIFFieldADD, &QPushButton::clicked, this, &ExportWizard::cmdIFFieldADD_Click);
    connect(cmdIFFieldsOk, &QPushButton::clicked, this, &ExportWizard::cmdIFFieldsOk_Click);
    connect(cmdIFFieldsClear, &QPushButton::clicked, this, &ExportWizard::cmdIFFieldsClear_Click);
    connect(cmdIFFieldsCancel, &QPushButton::clicked, this, &ExportWizard::cmdIFFieldsCancel_Click);
    // Another layout in the window (a new one, another chosen, the name retyped): the panel's
    // field and rules belong to the one it was opened on, so it closes as with "Cancelar".
    connect(txtTemplate, &QLineEdit::textChanged, this, [this] {
        if (!picIFFields->isHidden())
            cmdIFFieldsCancel_Click();
    });
}

void ExportWizard::lblConditional_Click(int)
{
    bool stored = false;
    try {
        stored = CheckLayOutSave(txtTemplate->text());
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Ocorreu um erro na função CheckLayOutSave\r\n") +
                       FormatFailure(e, FailureLayout::NumberDashText),
                   ui::Information, ui::kAppTitle);
    }
    if (!stored) {
        ui::MsgBox(QStringLiteral("Antes de configurar um (campo condicional) você deve salvar o layout. Termine de "
                                  "configurar o layout, salve e depois clique no botão editar para configurar o "
                                  "(campo condicional)."),
                   ui::Information, QStringLiteral("Campo Condicional"));
        return;
    }
    picIFFields->adjustSize();
    picIFFields->move(qMax(0, (width() - picIFFields->width()) / 2), qMax(0, (height() - picIFFields->height()) / 2));
    if (lstTransaction->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = lstTransaction->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    const QString key = item->data(0, Qt::UserRole).toString();
    const QStringList parts = key.split(u'|');
    try {
        IFfields(key);
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Ocorreu um erro na função CheckLayOutSave\r\n") +
                       FormatFailure(e, FailureLayout::NumberDashText),
                   ui::Information, ui::kAppTitle);
        return;
    }
    lblTitleIfField->setText(parts.value(5) + QStringLiteral("    ") + parts.value(3) + u'(' + parts.value(2) + u')');
    lblKey->setText(key);
    lblSize->setText(parts.value(2));
    lblNewKey->setText(key);
    lblIndex->setText(QString::number(lstTransaction->indexOfTopLevelItem(item) + 1));
    lblListView->setText(QStringLiteral("TRANSACTION"));
    if (!key.contains(kCfg) || lstIFFieldsADD->topLevelItemCount() == 0) {
        // Unconfigured, or marked with no rules under this layout name (saved under another
        // name): the field's own key without the mark, never another field's.
        lblOriginalKey->setText(UnmarkedKey(key));
        lblOriginalSize->setText(parts.value(2));
        lblOriginalType->setText(parts.value(3));
    }

    // While the panel is shown the sections stay as they are, so "OK" finds its field.
    if (blockedByPanel_.isEmpty()) {
        QList<QWidget*> section = {lstHeader, lstTransaction, lstTrailer};
        for (int s = 0; s < 3; ++s)
            section << cmdUp[s] << cmdDown[s] << Label2[s] << lblConditional[s] << lblEditField[s] << lblExcluirSel[s]
                    << lblExcluirTodos[s];
        for (QWidget* w : section) {
            blockedByPanel_.push_back({w, w->isEnabled()});
            w->setEnabled(false);
        }
    }
    picIFFields->show();
    picIFFields->raise();
    txtIFField->setFocus();
}

void ExportWizard::IFfields(const QString& key)
{
    lstIFFieldsADD->clear();
    const FieldConditions stored = ReadConditions(txtTemplate->text(), key);
    for (const ConditionRule& r : stored.rules) {
        auto* row = new QTreeWidgetItem(lstIFFieldsADD, {r.valueIf, r.valueThen, r.fill, r.side});
        row->setData(0, Qt::UserRole, r.fieldId);
    }
    if (!stored.rules.isEmpty()) {
        lblOriginalKey->setText(stored.originalKey);
        lblOriginalSize->setText(stored.originalSize);
        lblOriginalType->setText(stored.originalType);
    }
}

void ExportWizard::txtIFField_KeyUp()
{
    const bool both = !txtIFField->text().isEmpty() && !txtIFFieldValue->text().isEmpty();
    cmdIFFieldADD->setEnabled(both);
    EnableInsertButtons(!both);
}

void ExportWizard::opt_left_Click()
{
    chk_zeros->setChecked(false);
}

void ExportWizard::opt_right_Click()
{
    chk_zeros->setChecked(false);
}

void ExportWizard::chk_zeros_Click()
{
    clearOptions({opt_left, opt_right});
}

void ExportWizard::cmdIFFieldADD_Click()
{
    const int length = int(txtIFFieldValue->text().trimmed().size());
    if (length > LeadingNumber(lblSize->text()))
        lblSize->setText(QString::number(length));
    const std::optional<QString> newKey = MarkedKey(lblKey->text(), lblSize->text());
    if (!newKey)
        return;
    lblNewKey->setText(*newKey);
    const QString value = txtIFField->text();
    const QString id = QStringLiteral("%key%") + value;
    for (int i = 0; i < lstIFFieldsADD->topLevelItemCount(); ++i)
        if (lstIFFieldsADD->topLevelItem(i)->data(0, Qt::UserRole).toString() == id) {
            ui::MsgBox(QStringLiteral("A condição \"%1\" já existe.").arg(value), ui::Exclamation, ui::kAppTitle);
            return;
        }
    QString side;
    if (opt_left->isChecked())
        side += QStringLiteral("Esq");
    if (opt_right->isChecked())
        side += QStringLiteral("Dir");
    if (chk_zeros->isChecked())
        side += QStringLiteral("zeros");
    auto* row = new QTreeWidgetItem(lstIFFieldsADD, {value, txtIFFieldValue->text(), txt_fill->text(), side});
    row->setData(0, Qt::UserRole, id);
    cmdIFFieldADD->setEnabled(false);
    txtIFFieldValue->clear();
    txtIFField->clear();
    cmdIFFieldsOk->setEnabled(true);
}

void ExportWizard::cmdIFFieldsOk_Click()
{
    ConditionsToStore c;
    c.layout = txtTemplate->text();
    c.openedKey = lblKey->text();
    c.newKey = lblNewKey->text();
    c.originalKey = lblOriginalKey->text();
    c.originalSize = lblOriginalSize->text();
    c.originalType = lblOriginalType->text();
    for (int i = 0; i < lstIFFieldsADD->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = lstIFFieldsADD->topLevelItem(i);
        c.rules.push_back({r->data(0, Qt::UserRole).toString(), r->text(0), r->text(1), r->text(2), r->text(3)});
    }
    QTreeWidgetItem* item = nullptr;
    try {
        for (int i = 0; i < lstTransaction->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lstTransaction->topLevelItem(i);
            const QString key = row->data(0, Qt::UserRole).toString();
            if (key == c.openedKey && !item)
                item = row;
            else if (key == c.newKey)
                throw Failure(kKeyNotUnique, QStringLiteral("A chave não é exclusiva na coleção."));
        }
        if (!item)
            throw Failure(kElementNotFound, QStringLiteral("Elemento não encontrado."));
        StoreConditions(c);
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao salvar configurações de um campo condicional!\r\n") +
                       FormatFailure(e, FailureLayout::NumberDashText),
                   ui::Critical);
        return;
    }
    const QStringList parts = c.newKey.split(u'|');
    item->setData(0, Qt::UserRole, c.newKey);
    if (!item->text(0).contains(kCfg) || !parts.value(5).contains(kCfg))
        item->setText(0, parts.value(5));
    item->setText(1, parts.value(3));
    item->setText(2, parts.value(2));
    item->setText(3, parts.value(4));
    cmdIFFieldsClear_Click();
    closeConditionsPanel();
    cmdIFFieldsOk->setEnabled(false);
}

void ExportWizard::cmdIFFieldsClear_Click()
{
    lstIFFieldsADD->clear();
    lblNewKey->setText(lblOriginalKey->text());
    cmdIFFieldsOk->setEnabled(true);
}

void ExportWizard::cmdIFFieldsCancel_Click()
{
    cmdIFFieldsClear_Click();
    closeConditionsPanel();
    cmdIFFieldsOk->setEnabled(false);
}

void ExportWizard::Label12_Click()
{
    cmdIFFieldsCancel_Click();
}

void ExportWizard::closeConditionsPanel()
{
    picIFFields->hide();
    // What the window itself switched on meanwhile stays on.
    for (const auto& [w, was] : blockedByPanel_)
        if (!w->isEnabled())
            w->setEnabled(was);
    blockedByPanel_.clear();
}

} // namespace qor::exporting
