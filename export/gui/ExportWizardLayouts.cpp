// The export window's stored layouts: new, edited, picked and deleted; saved with their formats,
// folder and schedule; and the export started from the window.
#include "core/Globals.h"
#include "core/Session.h"
#include "export/ExportRun.h"
#include "export/gui/EditorParts.h"
#include "export/gui/ExportFreeFieldEditor.h"
#include "export/gui/ExportSectionList.h"
#include "export/gui/ExportWizard.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace qor::exporting {

// Puts the editor into its state for a blank layout: every way to another layout or to an export
// is switched off and only saving is left. novoLayout is what gather() later hands to the save as
// newLayout, and the section texts are emptied so that nothing of the previous layout reaches the
// first insert.
void ExportWizard::cmdNovoTemplate_Click()
{
    EditorState& st = editorState();
    st.novoLayout = true;
    cmdEditarTemplate->setEnabled(false);
    cmdApagarTemplate->setEnabled(false);
    cmdNovoTemplate->setEnabled(false);
    cmdExport->setEnabled(false);
    cmdSave->setEnabled(true);
    st.insereHeader = st.insereTransaction = st.insereTrailer = true;
    st.editandoCampo = false;
    for (QStringList& a : st.arrays)
        a.clear();
    EnableFields(QStringLiteral("NewLayOut"));
    ClearFields();
}

// Reopens the layout named in txtTemplate for editing. The lookup comes before any change of mode:
// if it fails, novoLayout and editaLayout keep their old values and the fields are not opened. Its
// result stays in layoutCadastrado until gather() passes it on as storedLayout.
void ExportWizard::cmdEditarTemplate_Click()
{
    EditorState& st = editorState();
    st.layoutCadastrado = false;
    st.insereHeader = st.insereTransaction = st.insereTrailer = true;
    cmdEditarTemplate->setEnabled(false);
    try {
        if (txtTemplate->text().isEmpty()) {
            CheckLayOutSave(QString()); // the database is opened before the name is looked at
            return;
        }
        st.layoutCadastrado = LayoutStoredExactly(txtTemplate->text());
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao salvar dados do EXPORT WIZARD [cmdEditarTemplate]!\r\n") +
                       EditorFailureText(e),
                   ui::Critical, kExportWizardTitle);
        return;
    }
    EnableFields(QStringLiteral("EditLayout"));
    // The two mode flags are set as a pair here, since gather() sends both to the save check and
    // to the save itself.
    st.editaLayout = true;
    st.novoLayout = false;
    cmdSave->setEnabled(true);
    cmdExport->setEnabled(false);
    for (ExportSectionList* section : sections_)
        section->setLinksEnabled(ExportSectionList::kActionLinks, false);
}

// Shows the chosen layout locked against changes; cmdEditarTemplate_Click opens it for editing.
// The buttons are switched on before the layout is read, so the failure branch has to switch off
// again those that need a readable layout.
void ExportWizard::CboTemplates_Click(int index)
{
    // A combo box reports -1 when it loses its selection, for instance on being emptied, and there
    // is no name to open then.
    if (index < 0)
        return;
    ClearFields();
    cmdEditarTemplate->setEnabled(true);
    cmdNovoTemplate->setEnabled(true);
    cmdApagarTemplate->setEnabled(true);
    cmdExport->setEnabled(true);
    const QString name = CboTemplates->itemText(index);
    try {
        const LoadedLayout l = OpenLayout(name);
        showLayout(l, true);
        // A stored format that is not among the entries gives index -1, which leaves the box with
        // nothing selected instead of with a wrong format.
        CboDate->setCurrentIndex(DateFormatEntries().indexOf(l.dateFormat));
        CboNumber->setCurrentIndex(CurrencyFormatEntries().indexOf(l.currencyFormat));
        cmdSave->setEnabled(txtTemplate->text().isEmpty());
    } catch (const Failure& e) {
        // Reading can fail with some rows already placed, so the lists are emptied and no half of
        // a layout stays on view.
        for (ExportSectionList* section : sections_)
            section->clear();
        // The name is filled in even for an unreadable layout, because cmdApagarTemplate_Click
        // takes the layout to delete from this box and not from the combo.
        if (txtTemplate->text().isEmpty())
            txtTemplate->setText(name);
        cmdEditarTemplate->setEnabled(false);
        cmdExport->setEnabled(false);
        cmdSave->setEnabled(false);
        if (e.number() == kKeyNotUnique) {
            ui::MsgBox(QStringLiteral("Arquivo Inconsistente. Verifique os Campos e/ou Layout do Arquivo \r\n") +
                           EditorFailureText(e),
                       ui::Critical, ui::kAppTitle);
        } else {
            ui::MsgBox(QStringLiteral("Ocorreu um erro ao acessar os dados na tabela exp_export\r\n") +
                           EditorFailureText(e),
                       ui::Information, ui::kAppTitle);
            const int type = freeField_->type();
            const int needed = freeField_->content().trimmed().size() + 2;
            // Types 3 and 4 need the trimmed content plus two characters. With content "12345678"
            // needed is 8 + 2 = 10, so a size of "8" is raised to "10" while "12" is left alone.
            // An empty or non-numeric size reads as 0 and is raised too.
            if ((type == 3 || type == 4) && freeField_->size().toInt() < needed) {
                ui::MsgBox(QStringLiteral(" O Tamanho dos campos dos tipos moeda e data devem ser duas unidades "
                                          "maiores que \r\n o número de dígitos para permitir a formatação "),
                           ui::Information, ui::kAppTitle);
                freeField_->setSize(QString::number(needed));
            }
        }
        disableFields();
        return;
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Ocorreu um erro ao acessar os dados na tabela exp_export\r\n") +
                       EditorFailureText(e),
                   ui::Information, ui::kAppTitle);
        return;
    }
    GetMyArrays();
    disableFields();
}

// Deletes the layout named in txtTemplate after a confirmation, then closes and reopens the window
// so that it starts afresh. A failure at either database step is shown and leaves the window open
// as it was.
void ExportWizard::cmdApagarTemplate_Click()
{
    auto failed = [](const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao Apagar Template\r\n") + EditorFailureText(e), ui::Information,
                   ui::kAppTitle);
    };
    // The database first: one that cannot be opened is told before any question.
    std::optional<db::Database> index;
    try {
        index.emplace(OpenEditorIndex());
    } catch (const std::exception& e) {
        failed(e);
        return;
    }
    const QString name = txtTemplate->text();
    if (name.isEmpty())
        return;
    if (ui::MsgBox(QStringLiteral("Confirma a Exclusão do Layout Selecionado?"), ui::YesNo | ui::Question,
                   QStringLiteral("Atenção !")) != ui::Yes)
        return;
    try {
        DeleteLayout(*index, name);
    } catch (const std::exception& e) {
        failed(e);
        return;
    }
    // The database handle lives in an optional so that it can outlast the first try block and
    // still be let go here, before the window is opened again.
    index.reset();
    for (QStringList& a : editorState().arrays)
        a.clear();
    ClearFields();
    ui::MsgBox(QStringLiteral("Layout apagado com sucesso !"), ui::Information, ui::kAppTitle);
    // Read before cmdCancel_Click so that the reopened window gets the same mode, whatever closing
    // does to the shared editor state.
    const bool again = editorState().reExport;
    cmdCancel_Click();
    open(again);
}

// Takes a snapshot of the window and changes nothing. cmdSave_Click calls it for the check and
// SaveData calls it again for the storing, so a value added here reaches both.
LayoutToSave ExportWizard::gather() const
{
    LayoutToSave l;
    l.name = txtTemplate->text();
    l.isDefault = ChkDefault->isChecked();
    l.folder = txtPath->text();
    l.fileName = txtFile->text();
    // Anything but the first option counts as "Excel", even when neither is checked; SaveData
    // applies the same rule to mstrTipoExport.
    l.fileType = OptTipoExport[0]->isChecked() ? QStringLiteral("Texto") : QStringLiteral("Excel");
    l.dateFormat = CboDate->currentText();
    l.currencyFormat = CboNumber->currentText();
    for (int s = 0; s < kSectionCount; ++s) {
        // The key sits in the user data of column 0 and the type in the text of column 1. Code
        // that rewrites a row has to keep the key current, since it is the key that goes into the
        // save.
        l.keys[s] = sections_[s]->column(0, Qt::UserRole);
        l.types[s] = sections_[s]->column(1);
    }
    l.scheduleKind = txt_exp_type->text();
    l.period = cbo_period->currentIndex();
    l.hour = txt_hour->text();
    const EditorState& st = editorState();
    l.newLayout = st.novoLayout;
    l.editLayout = st.editaLayout;
    l.storedLayout = st.layoutCadastrado;
    return l;
}

// Turns a control name given by the save check or by the export into the box to focus. An empty
// name means no move, and a name not listed here ends at cbo_period, so a new name needs its own
// branch.
void ExportWizard::focusControl(const QString& name)
{
    if (name.isEmpty())
        return;
    if (name == QLatin1String("txtSize")) {
        freeField_->focusBox(ExportFreeFieldEditor::Box::Size);
        return;
    }
    // The casts give the branches one common type; pointers to different widget classes cannot be
    // mixed in a conditional expression.
    QWidget* w = name == QLatin1String("txtTemplate") ? static_cast<QWidget*>(txtTemplate)
                 : name == QLatin1String("txtPath")   ? static_cast<QWidget*>(txtPath)
                 : name == QLatin1String("txt_hour")  ? static_cast<QWidget*>(txt_hour)
                                                      : static_cast<QWidget*>(cbo_period);
    if (w->isEnabled())
        w->setFocus();
}

// Checks first and stores second: a non-zero check number shows the message, moves the focus to
// the box at fault and stores nothing.
void ExportWizard::cmdSave_Click()
{
    SaveCheck check;
    try {
        check = CheckLayoutForSave(gather());
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n") + EditorFailureText(e),
                   ui::Critical, kExportWizardTitle);
        return;
    }
    if (check.number != 0) {
        ui::MsgBox(check.message, check.style, check.title);
        focusControl(check.focus);
        return;
    }
    cmdEditarTemplate->setEnabled(true);
    SaveData();
}

void ExportWizard::SaveData()
{
    mstrTipoExport = OptTipoExport[0]->isChecked() ? QStringLiteral("Texto") : QStringLiteral("Excel");
    SaveStatus status;
    try {
        status = SaveLayout(gather());
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n") + EditorFailureText(e),
                   ui::Critical, kExportWizardTitle);
        return;
    }
    // A duplicate name or missing configuration leaves the window open with its entries, so the
    // user can correct them and save again. Only the path past both tests closes and reopens it.
    if (status == SaveStatus::Duplicate) {
        ui::MsgBox(QStringLiteral("Layout Já Cadastrado"), ui::Information, ui::kAppTitle);
        return;
    }
    if (status == SaveStatus::NoConfiguration) {
        ui::MsgBox(QStringLiteral("Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n Tabela [cfg_config] vazia. "),
                   ui::Critical, kExportWizardTitle);
        return;
    }
    const bool again = editorState().reExport;
    cmdCancel_Click();
    open(again);
}

void ExportWizard::cmdExport_Click()
{
    EditorState& st = editorState();
    st.novoLayout = false;
    st.editaLayout = false;
    // The run is held by this local until ExportNow has returned, so it covers the whole export.
    // If none is granted the click ends here, with the two mode flags already cleared.
    auto run = core::StartRun();
    if (!run)
        return;
    ExportNow();
}

// Collects the request from the controls and reacts to the outcome. Formats travel as combo
// positions here, while gather() sends their texts, so reordering the entries changes what an
// export receives.
void ExportWizard::ExportNow()
{
    ExportRequest r;
    r.layout = txtTemplate->text();
    r.folder = txtPath->text();
    r.fileName = txtFile->text();
    r.dateFormat = CboDate->currentIndex();
    r.currencyFormat = CboNumber->currentIndex();
    r.hour = txt_hour->text();
    r.scheduleKind = txt_exp_type->text();
    r.period = cbo_period->currentIndex();
    r.statement = core::gstrArquivoSelecionado();
    r.reExport = editorState().reExport;
    // Only a request with a folder is stopped here for lack of transaction fields; one without a
    // folder goes on to the export.
    if (!r.folder.isEmpty() && sections_[1]->count() == 0) {
        ui::MsgBox(QStringLiteral(" Por Favor, preencha os campos do [TRANSACTION] !"), ui::Information);
        focusControl(QStringLiteral("txtSize"));
        return;
    }
    // The qualification is needed: the plain name would find this member function and not the free
    // function of the namespace.
    const ExportResult result = exporting::ExportNow(r);
    if (result.status == ExportStatus::Refused) {
        focusControl(result.focus);
        return;
    }
    // The window closes when the export completed or had nothing to write; after other outcomes it
    // stays open, and a refusal also moves the focus.
    if (result.status == ExportStatus::Completed || result.status == ExportStatus::Empty)
        unload();
}

} // namespace qor::exporting
