// The export window's sections: catalogue fields and free texts placed into the header, the
// transactions and the trailer; their selection, order, removal and size edit.
#include "export/ExportRun.h"
#include "export/gui/EditorParts.h"
#include "export/gui/ExportFreeFieldEditor.h"
#include "export/gui/ExportSectionList.h"
#include "export/gui/ExportWizard.h"
#include "platform/ui/Ui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace qor::exporting {

namespace {

// Indexed by section number. cmdRefresh_Click compares secaoAtual with these same words to get the
// number back, so both places must change together.
const char* const kSectionTexts[] = {"Header", "Transaction", "Trailer"};

} // namespace

// Serves the three insert buttons in one of three ways. With an empty free-field content it places
// the checked catalogue fields; with content it adds a new free field, or, while editandoCampo is
// set, writes the boxes back into the edited row. Refusals by key are thrown and end in the one
// handler below.
void ExportWizard::InsertInto(int section)
{
    EditorState& st = editorState();
    QStringList& texts = st.arrays[section];
    // Outside an edit all three flags are set; lblEditField_Click leaves only the edited section's
    // flag on, which keeps the boxes from landing in another section.
    const bool allowed = section == 0 ? st.insereHeader : section == 1 ? st.insereTransaction : st.insereTrailer;
    if (!allowed)
        return;
    ExportSectionList* list = sections_[section];
    // The list refuses a key that another of its items holds.
    auto refuseDuplicate = [&](const QString& key, const QTreeWidgetItem* except) {
        for (int i = 0; i < list->count(); ++i) {
            const QTreeWidgetItem* other = list->row(i);
            if (other != except && other->data(0, Qt::UserRole).toString() == key)
                throw Failure(kKeyNotUnique, QStringLiteral("A chave não é exclusiva na coleção."));
        }
    };
    // The sections' texts grow with their lists.
    auto record = [&](const QString& text) {
        // Must run after addItem, because the new row's position is taken from the count. With 3
        // rows and only 1 text, the texts are padded to 3 and texts[2] receives the new one. On an
        // empty list the index would be -1.
        const int at = list->count();
        while (texts.size() < at)
            texts << QString();
        texts[at - 1] = text;
    };
    auto emptyFreeField = [&] {
        freeField_->clear();
        lblClearFields_Click(); // emptying the content and the note unchecks the catalog
    };
    try {
        if (freeField_->content().isEmpty()) {
            const auto& catalog = FieldCatalog();
            // The rows are matched to the catalogue by position alone, so lstFields has to keep
            // the catalogue's order; the double bound guards against differing lengths.
            for (int i = 0; i < lstFields->topLevelItemCount() && i < catalog.size(); ++i) {
                if (lstFields->topLevelItem(i)->checkState(0) != Qt::Checked)
                    continue;
                const auto item = PlaceCatalogField(static_cast<Section>(section), catalog[i], texts);
                if (!item) {
                    // "AutoNumber" already in the transactions ends the click; a field of another
                    // section is passed over.
                    if (section == 1 && !catalog[i].key.contains(QLatin1String("HT")))
                        return;
                    continue;
                }
                // Checked before the row is added, so a refused field changes neither the list nor
                // the texts. Fields placed earlier in the same click stay.
                refuseDuplicate(item->key, nullptr);
                list->addItem(*item);
                record(item->text);
            }
            return;
        }
        // Size, type and note are asked for one at a time in this order, each time with the focus
        // put on the box that is missing, and nothing is placed until all three are filled.
        if (freeField_->size().trimmed().isEmpty()) {
            ui::MsgBox(QStringLiteral("Por favor informe o [Tamanho]!"), ui::Exclamation, kExportWizardTitle);
            freeField_->focusBox(ExportFreeFieldEditor::Box::Size);
            return;
        }
        // The empty first entry is no type.
        if (freeField_->type() <= 0) {
            ui::MsgBox(QStringLiteral("Por favor informe o [Tipo]!"), ui::Exclamation, kExportWizardTitle);
            freeField_->focusBox(ExportFreeFieldEditor::Box::Type);
            return;
        }
        if (freeField_->note().trimmed().isEmpty()) {
            ui::MsgBox(QStringLiteral("Por favor informe a [OBS]!"), ui::Exclamation, kExportWizardTitle);
            freeField_->focusBox(ExportFreeFieldEditor::Box::Note);
            return;
        }
        if (!st.editandoCampo) {
            const SectionItem item = PlaceFreeField(freeField_->content(), freeField_->size(), freeField_->type(),
                                                    freeField_->note(), texts, list->count());
            refuseDuplicate(item.key, nullptr);
            list->addItem(item);
            record(item.text);
            emptyFreeField();
            return;
        }
        // Written back only into a free field: a catalog field never becomes a constant.
        QTreeWidgetItem* row =
            st.indiceCampo >= 1 && st.indiceCampo <= list->count() ? list->row(st.indiceCampo - 1) : nullptr;
        // A row that is gone or whose key is not green ends the click silently, with the edit
        // still open.
        if (!row || ColourOfKey(row->data(0, Qt::UserRole).toString()) != ItemColour::Green)
            return;
        // A size comes back only when the present one is too small for the formatted value. The
        // box is corrected and the write-back goes on with the new size, so this must stay ahead
        // of the reading of the boxes below.
        if (const auto needed = FormattedFreeFieldSize(freeField_->type(), freeField_->size(), freeField_->content())) {
            ui::MsgBox(QStringLiteral(" O Tamanho dos campos dos tipos moeda e data devem ser duas unidades maiores "
                                      "que\r\n o número de dígitos para permitir a formatação "),
                       ui::Information, ui::kAppTitle);
            freeField_->setSize(QString::number(*needed));
        }
        const SectionItem item = WriteBackFreeField(freeField_->content(), freeField_->size(), freeField_->type(),
                                                    freeField_->note(), st.indiceCampo);
        // The edited row is left out of the comparison; otherwise saving it with an unchanged key
        // would be refused as a duplicate of itself.
        refuseDuplicate(item.key, row);
        ShowFieldItem(row, item);
        emptyFreeField();
        st.editandoCampo = false;
    } catch (const std::exception& e) {
        // Indexed by section, like the other text tables here. A repeated key in the transactions
        // gets its own message instead of the general one.
        static const char* const general[] = {
            "Ocorreu um problema ao tentar selecionar algum item da lista. Tente novamente.[cmdHeader]",
            "Ocorreu um problema ao tentar selecionar algum iten da lista. Tente novamente.[cmdTransactions]",
            "Ocorreu um problema ao tentar selecionar algum iten da lista. Tente novamente.[cmdTrailer]"};
        if (section == 1 && FailureNumber(e) == kKeyNotUnique)
            ui::MsgBox(QStringLiteral("Campo em branco não foi inserido. Tente novamente."), ui::Critical,
                       kExportWizardTitle);
        else
            ui::MsgBox(QString::fromUtf8(general[section]) + QStringLiteral("\r\n") + EditorFailureText(e),
                       ui::Critical, kExportWizardTitle);
    }
}

// Makes the catalogue's check boxes act as a single choice: entries with another key are
// unchecked, while those sharing the clicked key are left as they are. Emptying the free field
// also matters, because InsertInto goes to the catalogue only when its content is empty.
void ExportWizard::lstFields_ItemCheck(QTreeWidgetItem* item)
{
    // The program's own unchecking is no click of the user's.
    checking_ = true;
    freeField_->clear();
    const QString key = item->data(0, Qt::UserRole).toString();
    for (int i = 0; i < lstFields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = lstFields->topLevelItem(i);
        if (other->data(0, Qt::UserRole).toString() != key && other->checkState(0) == Qt::Checked)
            other->setCheckState(0, Qt::Unchecked);
    }
    checking_ = false;
}

// Unchecks the whole catalogue under the same guard flag, since setCheckState emits its signal at
// once and each change would otherwise look like a click. InsertInto also calls it after placing a
// free field.
void ExportWizard::lblClearFields_Click()
{
    checking_ = true;
    for (int i = 0; i < lstFields->topLevelItemCount(); ++i)
        if (lstFields->topLevelItem(i)->checkState(0) == Qt::Checked)
            lstFields->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    checking_ = false;
}

// Makes the clicked section the current one and lets only its action links work, provided it has
// rows. The name kept in secaoAtual is what cmdRefresh_Click later uses to find the section.
void ExportWizard::lstSection_Click(int section)
{
    editorState().secaoAtual = QString::fromLatin1(kSectionTexts[section]);
    const bool empty = sections_[section]->count() == 0;
    for (int s = 0; s < kSectionCount; ++s)
        sections_[s]->setLinksEnabled(ExportSectionList::kActionLinks, !empty && s == section);
    // Only the transactions have this link set here, because the conditions panel opens on the
    // selected transaction row.
    if (section == 1)
        sections_[1]->setLinksEnabled(ExportSectionList::ConditionalLink, !empty);
}

// Hands the move arrows to the double-clicked section and takes them from the others. Without a
// selected row only this section's arrows go off, and for the header the row's key is shown as
// well.
void ExportWizard::lstSection_DblClick(int section)
{
    const QTreeWidgetItem* row = sections_[section]->selectedRow();
    if (row) {
        for (int s = 0; s < kSectionCount; ++s)
            sections_[s]->setArrowsEnabled(s == section);
    } else {
        sections_[section]->setArrowsEnabled(false);
    }
    if (section == 0 && row)
        ui::MsgBox(row->data(0, Qt::UserRole).toString(), ui::OKOnly, ui::kAppTitle);
}

// Focus alone does not mean that a row is chosen, so the two links that work on the selected row
// go off; the link that removes all rows is not touched.
void ExportWizard::lstSection_GotFocus(int section)
{
    sections_[section]->setLinksEnabled(ExportSectionList::EditLink | ExportSectionList::RemoveSelectedLink, false);
}

void ExportWizard::cmdUp_Click(int section)
{
    moveItem(section, true);
}

void ExportWizard::cmdDown_Click(int section)
{
    moveItem(section, false);
}

// The focus returns to the list only after a real move, so the row can be moved again at once;
// when nothing moved the focus stays where it is.
void ExportWizard::moveItem(int section, bool up)
{
    try {
        if (sections_[section]->moveSelected(up))
            sections_[section]->focusList();
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao Mover Itens da Lista\r\n") + FormatFailure(e, FailureLayout::NumberText),
                   ui::Critical, ui::kAppTitle);
    }
}

void ExportWizard::lblExcluirSel_Click(int section)
{
    if (!sections_[section]->removeSelected())
        return;
    // indiceCampo is a position, so once a row is gone it may point at a different one. Ending the
    // edit keeps a later write-back from hitting that row.
    editorState().editandoCampo = false;
    sections_[section]->focusList();
}

void ExportWizard::lblExcluirTodos_Click(int section)
{
    ExportSectionList* list = sections_[section];
    if (list->count() == 0)
        return;
    static const char* const questions[] = {"Confirma Excluir todos os Registros do Header?",
                                            "Confirma Excluir todos os Registros das Transactions?",
                                            "Confirma Excluir todos os Registros do Trailer?"};
    if (ui::MsgBox(QString::fromUtf8(questions[section]), ui::YesNo | ui::Question, QStringLiteral("Atenção !")) !=
        ui::Yes)
        return;
    list->clear();
    GetMyArrays();
    editorState().editandoCampo = false;
}

// Switching off always works and only switching on can be refused. A caller that ends an edit must
// therefore clear editandoCampo before calling this with true.
void ExportWizard::EnableInsertButtons(bool on)
{
    // A field under edit keeps them off: pressed then, they would write into the edited item.
    if (on && editorState().editandoCampo)
        return;
    for (QPushButton* b : {cmdHeader, cmdTransactions, cmdTrailer})
        b->setEnabled(on);
}

// Starts the edit of the selected row and locks what could disturb it: the lists, the catalogue,
// the removal links and the insert buttons. The edit remembers its row by position, so the lists
// have to stay still until cmdRefresh_Click undoes the lock.
void ExportWizard::lblEditField_Click(int section)
{
    EditorState& st = editorState();
    freeField_->setRefreshEnabled(true);
    if (sections_[section]->count() == 0)
        return;
    st.editandoCampo = true;
    st.insereHeader = section == 0;
    st.insereTransaction = section == 1;
    st.insereTrailer = section == 2;
    st.secaoAtual = QString::fromLatin1(kSectionTexts[section]);
    freeField_->setSizeEnabled(true);
    for (ExportSectionList* s : sections_) {
        s->setLinksEnabled(ExportSectionList::RemoveSelectedLink | ExportSectionList::RemoveAllLink, false);
        s->setListEnabled(false);
    }
    lstFields->setEnabled(false);
    freeField_->setEditing(true);
    if (section == 0)
        EditHeader();
    else if (section == 1)
        EditTransaction();
    else
        EditTrailer();
    EnableInsertButtons(false);
}

void ExportWizard::EditHeader()
{
    editSection(0);
}

void ExportWizard::EditTransaction()
{
    editSection(1);
}

void ExportWizard::EditTrailer()
{
    editSection(2);
}

// Loads the selected row into the free-field boxes and records where it came from.
void ExportWizard::editSection(int section)
{
    EditorState& st = editorState();
    const ExportSectionList* list = sections_[section];
    const QTreeWidgetItem* row = list->selectedRow();
    if (row)
        freeField_->showField(itemOf(row));
    // Positions are kept from 1 so that 0 can mean no row: the first row, at place 0, is stored as
    // 1. InsertInto and cmdRefresh_Click test the range and subtract 1 again.
    st.indiceCampo = row ? list->place(row) + 1 : 0;
    st.editandoCampo = true;
    (section == 0 ? st.insereHeader : section == 1 ? st.insereTransaction : st.insereTrailer) = true;
}

// Ends an edit by writing the new size into the row and lifting the locks set by
// lblEditField_Click. Only the size is taken over on this path; content, type and note are not.
// When no edited row can be found nothing is written, but the locks are still lifted.
void ExportWizard::cmdRefresh_Click()
{
    EditorState& st = editorState();
    const int section = st.secaoAtual == QLatin1String("Header")        ? 0
                        : st.secaoAtual == QLatin1String("Transaction") ? 1
                        : st.secaoAtual == QLatin1String("Trailer")     ? 2
                                                                        : -1;
    ExportSectionList* list = section >= 0 ? sections_[section] : nullptr;
    QTreeWidgetItem* row = nullptr;
    // An unknown section, an index of 0 or one past the end leaves row null, and every step that
    // writes to the row depends on it.
    if (st.editandoCampo && list && st.indiceCampo >= 1 && st.indiceCampo <= list->count())
        row = list->row(st.indiceCampo - 1);
    // An empty size part would fail every later export of the layout.
    if (row && freeField_->size().trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("Por favor informe o [Tamanho]!"), ui::Exclamation, kExportWizardTitle);
        freeField_->focusBox(ExportFreeFieldEditor::Box::Size);
        return;
    }
    if (row) {
        list->setLinksEnabled(ExportSectionList::EditLink, false);
        list->setLinksEnabled(ExportSectionList::RemoveSelectedLink | ExportSectionList::RemoveAllLink, true);
    }
    for (ExportSectionList* s : sections_)
        s->setListEnabled(true);
    freeField_->setEditing(false);
    if (row) {
        // The size is kept twice, inside the key and in column 2. Both are written together, since
        // saving reads the key while the user sees the column.
        row->setData(0, Qt::UserRole, KeyWithSize(row->data(0, Qt::UserRole).toString(), freeField_->size()));
        row->setText(2, freeField_->size());
    }
    // Comes after the size has been read for the row, because clearing empties that box.
    freeField_->clear();
    // Has to precede EnableInsertButtons(true), which refuses to switch the buttons on while an
    // edit is open.
    st.editandoCampo = false;
    st.insereHeader = st.insereTransaction = st.insereTrailer = true;
    freeField_->setRefreshEnabled(false);
    EnableInsertButtons(true);
    lstFields->setEnabled(true);
    // The links come back for empty sections too; removing then simply returns without doing
    // anything.
    for (ExportSectionList* s : sections_)
        s->setLinksEnabled(ExportSectionList::RemoveSelectedLink | ExportSectionList::RemoveAllLink, true);
    freeField_->setBoxesEnabled(true);
}

} // namespace qor::exporting
