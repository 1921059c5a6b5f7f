// The export window's side of the conditions panel: opened on the selected transaction field of
// a saved layout, with the sections held as they are while it is shown; "OK" stores the rules and
// marks the field "(CFG) " with its raised size.
#include "export/ConditionRules.h"
#include "export/ExportRun.h"
#include "export/gui/EditorParts.h"
#include "export/gui/ExportConditionsPanel.h"
#include "export/gui/ExportSectionList.h"
#include "export/gui/ExportWizard.h"
#include "platform/ui/Ui.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace qor::exporting {

namespace {

const QString kCfg = QStringLiteral("(CFG)");

} // namespace

void ExportWizard::buildConditionsPanel()
{
    conditions_ = new ExportConditionsPanel(this);

    for (int s = 0; s < kSectionCount; ++s)
        connect(sections_[s], &ExportSectionList::conditionalClicked, this, [this, s] { lblConditional_Click(s); });
    // A rule being typed keeps the insert buttons off.
    connect(conditions_, &ExportConditionsPanel::ruleTyped, this,
            [this](bool complete) { EnableInsertButtons(!complete); });
    connect(conditions_, &ExportConditionsPanel::okClicked, this, &ExportWizard::cmdIFFieldsOk_Click);
    connect(conditions_, &ExportConditionsPanel::closed, this, &ExportWizard::conditionsPanelClosed);
    // Another layout in the window (a new one, another chosen, the name retyped): the panel's
    // field and rules belong to the one it was opened on, so it closes as with "Cancelar".
    connect(txtTemplate, &QLineEdit::textChanged, this, [this] {
        if (conditions_->shown())
            conditions_->cmdIFFieldsCancel_Click();
    });
}

void ExportWizard::lblConditional_Click(int)
{
    bool stored = false;
    try {
        stored = CheckLayOutSave(txtTemplate->text());
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Ocorreu um erro na função CheckLayOutSave\r\n") + EditorFailureText(e),
                   ui::Information, ui::kAppTitle);
    }
    if (!stored) {
        ui::MsgBox(QStringLiteral("Antes de configurar um (campo condicional) você deve salvar o layout. Termine de "
                                  "configurar o layout, salve e depois clique no botão editar para configurar o "
                                  "(campo condicional)."),
                   ui::Information, QStringLiteral("Campo Condicional"));
        return;
    }
    conditions_->adjustSize();
    conditions_->move(qMax(0, (width() - conditions_->width()) / 2), qMax(0, (height() - conditions_->height()) / 2));
    ExportSectionList* transactions = sections_[1];
    if (transactions->count() == 0)
        return;
    const QTreeWidgetItem* item = transactions->selectedRow();
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    try {
        IFfields(key);
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Ocorreu um erro na função CheckLayOutSave\r\n") + EditorFailureText(e),
                   ui::Information, ui::kAppTitle);
        return;
    }
    conditions_->openOn(key, transactions->place(item) + 1);

    // While the panel is shown the sections stay as they are, so "OK" finds its field.
    if (blockedByPanel_.isEmpty()) {
        QList<QWidget*> section;
        for (ExportSectionList* s : sections_)
            section << s->controls();
        for (QWidget* w : section) {
            blockedByPanel_.push_back({w, w->isEnabled()});
            w->setEnabled(false);
        }
    }
    conditions_->present();
}

void ExportWizard::IFfields(const QString& key)
{
    conditions_->showRules(ReadConditions(txtTemplate->text(), key));
}

void ExportWizard::cmdIFFieldsOk_Click()
{
    ConditionsToStore c = conditions_->pending();
    c.layout = txtTemplate->text();
    ExportSectionList* transactions = sections_[1];
    QTreeWidgetItem* item = nullptr;
    try {
        for (int i = 0; i < transactions->count(); ++i) {
            QTreeWidgetItem* row = transactions->row(i);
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
        ui::MsgBox(QStringLiteral("Erro ao salvar configurações de um campo condicional!\r\n") + EditorFailureText(e),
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
    conditions_->closeEmptied();
}

void ExportWizard::cmdIFFieldsClear_Click()
{
    conditions_->cmdIFFieldsClear_Click();
}

void ExportWizard::cmdIFFieldsCancel_Click()
{
    conditions_->cmdIFFieldsCancel_Click();
}

void ExportWizard::Label12_Click()
{
    conditions_->Label12_Click();
}

void ExportWizard::conditionsPanelClosed()
{
    // What the window itself switched on meanwhile stays on.
    for (const auto& [w, was] : blockedByPanel_)
        if (!w->isEnabled())
            w->setEnabled(was);
    blockedByPanel_.clear();
}

} // namespace qor::exporting
