// The export window itself: one per process, its controls, their loading from the index database,
// the schedule options, and its unloading. Its sections, its stored layouts and its conditions
// panel are in the files beside this one.
#include "export/gui/ExportWizard.h"

#include "core/Globals.h"
#include "core/Router.h"
#include "core/gui/Host.h"
#include "core/gui/WindowPlacement.h"
#include "export/ExportRoutines.h"
#include "export/ExportRun.h"
#include "export/Layout.h"
#include "export/gui/EditorParts.h"
#include "export/gui/ExportConditionsPanel.h"
#include "export/gui/ExportFreeFieldEditor.h"
#include "export/gui/ExportSectionList.h"
#include "import/AutoExport.h"
#include "import/StatementNames.h"
#include "platform/ui/Ui.h"
#include "shell/SystemSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::exporting {

namespace {

// The one window, loaded or not. The QPointer turns null by itself when the window is destroyed,
// for example along with the main window, and the next showLoaded then builds a new one.
QPointer<ExportWizard> gWizard;

} // namespace

// A closed window still exists but has loaded_ false, so callers that need a live window get
// nullptr for it; shared() returns it even then.
ExportWizard* ExportWizard::instance()
{
    return gWizard && gWizard->loaded_ ? gWizard.data() : nullptr;
}

ExportWizard* ExportWizard::shared()
{
    return gWizard.data();
}

// The flag goes into the editor state rather than the window, so it is set even when the window is
// already loaded and Form_Load does not run again.
ExportWizard* ExportWizard::open(bool again)
{
    editorState().reExport = again;
    return showLoaded();
}

// Creates the window on first use, loads it if it is unloaded, then brings it forward. A window
// that is already loaded skips Form_Load, so edits in progress survive a second opening.
ExportWizard* ExportWizard::showLoaded()
{
    ExportWizard* w = gWizard.data();
    if (!w) {
        w = new ExportWizard();
        gWizard = w;
        // Without owner, yet it goes with the main window of the run.
        if (QWidget* main = core::DialogParent())
            QObject::connect(main, &QObject::destroyed, w, &QObject::deleteLater);
    }
    if (!w->loaded_)
        w->Form_Load();
    // Set at every showing, not just at a load, because the current statement may have changed
    // while the window stayed open.
    w->setStatus(core::gstrArquivoSelecionado());
    core::ActivateChild(w);
    return w;
}

// Shows the window, runs the export through the free function of the same name, and puts the
// window back as it was. The exporting:: qualifier on that call matters: without it the method
// would call itself without end.
void ExportWizard::RunAutomaticExport()
{
    // Must be read before showLoaded, which sets loaded_ and would make the window look as if it
    // had been open beforehand.
    const bool wasLoaded = instance() != nullptr;
    // Held weakly because the window may be closed or destroyed during the run; the test after it
    // covers both cases before unloading.
    QPointer<ExportWizard> w = showLoaded();
    // The stored default layout, whatever the window holds.
    exporting::RunAutomaticExport();
    if (!wasLoaded && w && w->loaded_)
        w->unload();
}

// Hands over a static method, so no window has to exist at this point; showLoaded creates one when
// the import first asks for an export.
void ExportWizard::InstallAutomaticExport()
{
    import::SetAutomaticExport(&ExportWizard::RunAutomaticExport);
}

// Builds the controls but reads no data. loaded_ stays false until Form_Load, so instance() does
// not return a window that has merely been constructed.
ExportWizard::ExportWizard()
{
    setObjectName(QStringLiteral("ExportWizard"));
    setWindowTitle(kExportWizardCaption);
    buildControls();
}

ExportWizard::~ExportWizard() = default;

// Builds the three columns, the buttons and the status bar first and connects the signals at the
// end, so the initial settings made here run none of the window's click handlers. It runs once per
// instance; later loads reuse the same controls through resetControls.
void ExportWizard::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body);

    // Layout and destination.
    auto* left = new QVBoxLayout;
    body->addLayout(left, 1);
    auto* form = new QGridLayout;
    form->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30);
    left->addLayout(form);
    // The next free grid row. A label and its box share a row because the label is placed with row
    // and the box with row++: at 0 both land in row 0, and row becomes 1.
    int row = 0;
    // Each label names its box for a screen reader.
    auto labelled = [&](const QString& label, QWidget* w) {
        form->addWidget(BuddyLabel(label, w, this), row, 0);
        form->addWidget(w, row++, 1);
    };
    CboTemplates = new QComboBox(this);
    labelled(QStringLiteral("Layouts:"), CboTemplates);
    txtTemplate = new QLineEdit(this);
    LimitTyping(txtTemplate, 50);
    labelled(QStringLiteral("Nome do Layout :"), txtTemplate);
    ChkDefault = new QCheckBox(QStringLiteral("Layout padrão"), this);
    ChkDefault->setToolTip(QStringLiteral("Indica o (LAYOUT) como padrão (principal)..."));
    form->addWidget(ChkDefault, row++, 1);
    CboDate = new QComboBox(this);
    labelled(QStringLiteral("Formatos de Data :"), CboDate);
    CboNumber = new QComboBox(this);
    labelled(QStringLiteral("Formatos de Moeda :"), CboNumber);
    FraTipoExport = new QGroupBox(QStringLiteral("Tipo de Arquivo (saida)"), this);
    auto* kinds = new QHBoxLayout(FraTipoExport);
    OptTipoExport[0] = new QRadioButton(QStringLiteral("Texto"), FraTipoExport);
    OptTipoExport[1] = new QRadioButton(QStringLiteral("Excel"), FraTipoExport);
    kinds->addWidget(OptTipoExport[0]);
    kinds->addWidget(OptTipoExport[1]);
    form->addWidget(FraTipoExport, row++, 0, 1, 2);
    txtPath = new QLineEdit(this);
    LimitTyping(txtPath, 50);
    // Room for a usual folder path whole; a longer one shows its end, the folder the user looks
    // for, and whole in the tool tip.
    txtPath->setMinimumWidth(txtPath->fontMetrics().averageCharWidth() * 40);
    // Moves the cursor to the end only while the field lacks focus; doing it during typing would
    // throw the user out of the middle of a path.
    connect(txtPath, &QLineEdit::textChanged, txtPath, [this](const QString& text) {
        txtPath->setToolTip(text);
        if (!txtPath->hasFocus())
            txtPath->setCursorPosition(int(text.size()));
    });
    cmdPath = new QPushButton(QStringLiteral("..."), this);
    cmdPath->setAccessibleName(QStringLiteral("Escolher pasta de destino"));
    cmdPath->setFixedWidth(cmdPath->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtPath);
    pathRow->addWidget(cmdPath);
    form->addWidget(BuddyLabel(QStringLiteral("Pasta Destino :"), txtPath, this), row, 0);
    form->addLayout(pathRow, row++, 1);
    txtFile = new QLineEdit(this);
    LimitTyping(txtFile, 50);
    labelled(QStringLiteral("Nome do Arquivo :"), txtFile);

    // Schedule.
    fra_scheduler = new QGroupBox(QStringLiteral("Agendar"), this);
    auto* sched = new QGridLayout(fra_scheduler);
    opt_daily = new QRadioButton(QStringLiteral("Diário"), fra_scheduler);
    opt_weekly = new QRadioButton(QStringLiteral("Semanal"), fra_scheduler);
    opt_monthly = new QRadioButton(QStringLiteral("Mensal"), fra_scheduler);
    sched->addWidget(opt_daily, 0, 0);
    sched->addWidget(opt_weekly, 0, 1);
    sched->addWidget(opt_monthly, 0, 2);
    // Starts empty and disabled. The weekly and monthly options enable and fill it; the daily
    // option and the clear link disable it again.
    cbo_period = new QComboBox(fra_scheduler);
    cbo_period->setEnabled(false);
    sched->addWidget(BuddyLabel(QStringLiteral("Período"), cbo_period, fra_scheduler), 1, 0);
    sched->addWidget(cbo_period, 1, 1, 1, 2);
    txt_hour = new QLineEdit(fra_scheduler);
    LimitTyping(txt_hour, 5);
    // Sends the field's key events through eventFilter, which screens the typed characters and
    // adds the colon.
    txt_hour->installEventFilter(this);
    sched->addWidget(BuddyLabel(QStringLiteral("Horário"), txt_hour, fra_scheduler), 2, 0);
    sched->addWidget(txt_hour, 2, 1);
    lbl_exp_clear = EditorLink(QStringLiteral("Limpar"), fra_scheduler);
    sched->addWidget(lbl_exp_clear, 2, 2);
    // Hidden on purpose: it holds the schedule kind as text, "daily", "weekly" or "monthly", or
    // nothing when no schedule is chosen. The option handlers and lbl_exp_clear_Click keep it in
    // step with the radio buttons.
    txt_exp_type = new QLineEdit(fra_scheduler);
    txt_exp_type->setVisible(false);
    txt_exp_type->setAccessibleName(QStringLiteral("Tipo do agendamento"));
    left->addWidget(fra_scheduler);
    left->addStretch(1);

    auto* buttons = new QGridLayout;
    cmdNovoTemplate = new QPushButton(QStringLiteral("&Novo"), this);
    cmdNovoTemplate->setToolTip(QStringLiteral("Criar um novo (LAYOUT)..."));
    cmdEditarTemplate = new QPushButton(QStringLiteral("E&ditar"), this);
    cmdEditarTemplate->setToolTip(QStringLiteral("Editar os dados e configurações do (LAYOUT) selecionado..."));
    cmdApagarTemplate = new QPushButton(QStringLiteral("&Apagar"), this);
    cmdApagarTemplate->setToolTip(QStringLiteral("Apagar os dados e configurações do (LAYOUT) selecionado..."));
    cmdSave = new QPushButton(QStringLiteral("&Salvar"), this);
    cmdSave->setToolTip(QStringLiteral("Salvar o LAYOUT"));
    cmdExport = new QPushButton(QStringLiteral("&Exportar"), this);
    cmdExport->setToolTip(QStringLiteral("Exportar o (LAYOUT) selecionado agora..."));
    cmdCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancel->setToolTip(QStringLiteral("Sair do Export Wizard..."));
    const QList<QPushButton*> six = {cmdNovoTemplate, cmdEditarTemplate, cmdApagarTemplate,
                                     cmdSave,         cmdExport,         cmdCancel};
    // Two rows of three: i = 4, the export button, goes to row 1, column 1.
    for (int i = 0; i < six.size(); ++i)
        buttons->addWidget(six[i], i / 3, i % 3);
    left->addLayout(buttons);

    // Catalog and free field.
    auto* middle = new QVBoxLayout;
    body->addLayout(middle, 2);
    auto* heading = new QLabel(QStringLiteral("Campos Disponíveis (selecione os campos desejados e insira no - "
                                              "Header/Transactions/Trailer)"),
                               this);
    heading->setWordWrap(true);
    middle->addWidget(heading);
    lstFields = FieldListView(this, true);
    lstFields->setAccessibleName(QStringLiteral("Campos Disponíveis"));
    middle->addWidget(lstFields);
    lblClearFields = EditorLink(QStringLiteral("Limpar"), this);
    middle->addWidget(lblClearFields);
    freeField_ = new ExportFreeFieldEditor(this);
    middle->addWidget(freeField_);
    auto* inserts = new QHBoxLayout;
    cmdHeader = new QPushButton(QStringLiteral("Inserir no (Header)"), this);
    cmdTransactions = new QPushButton(QStringLiteral("Inserir nas (Transactions)"), this);
    cmdTrailer = new QPushButton(QStringLiteral("Inseir no (Trailer)"), this);
    inserts->addWidget(cmdHeader);
    inserts->addWidget(cmdTransactions);
    inserts->addWidget(cmdTrailer);
    middle->addLayout(inserts);

    // Sections.
    auto* right = new QVBoxLayout;
    body->addLayout(right, 2);
    for (int s = 0; s < kSectionCount; ++s)
        right->addWidget(sections_[s] = new ExportSectionList(s, this));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        panels[i] = new QLabel(StatusBar1);
        StatusBar1->addWidget(panels[i], 1);
    }
    top->addWidget(StatusBar1);
    buildConditionsPanel();

    // Column 0 also changes when the code fills the catalog. checking_ is raised during such
    // changes so that they are not taken for a check made by the user.
    connect(lstFields, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !checking_)
            lstFields_ItemCheck(item);
    });
    connect(lblClearFields, &QLabel::linkActivated, this, &ExportWizard::lblClearFields_Click);
    // Only the user's own changes uncheck the catalog; the window's own fillings do not.
    connect(freeField_, &ExportFreeFieldEditor::compositionEdited, this, &ExportWizard::lblClearFields_Click);
    connect(freeField_, &ExportFreeFieldEditor::refreshClicked, this, &ExportWizard::cmdRefresh_Click);
    for (int s = 0; s < kSectionCount; ++s) {
        ExportSectionList* section = sections_[s];
        // The lambdas take s by value, since each must keep the index of its own section after the
        // loop has ended.
        connect(section, &ExportSectionList::clicked, this, [this, s] { lstSection_Click(s); });
        connect(section, &ExportSectionList::doubleClicked, this, [this, s] { lstSection_DblClick(s); });
        connect(section, &ExportSectionList::focused, this, [this, s] { lstSection_GotFocus(s); });
        connect(section, &ExportSectionList::arrowClicked, this, [this, s](bool up) { moveItem(s, up); });
        connect(section, &ExportSectionList::editClicked, this, [this, s] { lblEditField_Click(s); });
        connect(section, &ExportSectionList::removeSelectedClicked, this, [this, s] { lblExcluirSel_Click(s); });
        connect(section, &ExportSectionList::removeAllClicked, this, [this, s] { lblExcluirTodos_Click(s); });
    }
    connect(cmdHeader, &QPushButton::clicked, this, [this] { InsertInto(0); });
    connect(cmdTransactions, &QPushButton::clicked, this, [this] { InsertInto(1); });
    connect(cmdTrailer, &QPushButton::clicked, this, [this] { InsertInto(2); });
    // The file name follows the layout name at every change, by code as well as by typing. Code
    // that sets both must therefore set txtTemplate first, or the file name is overwritten.
    connect(txtTemplate, &QLineEdit::textChanged, txtFile, &QLineEdit::setText);
    // activated fires for a choice by the user and not for setCurrentIndex, so filling the list
    // during a load does not start CboTemplates_Click.
    connect(CboTemplates, &QComboBox::activated, this, &ExportWizard::CboTemplates_Click);
    connect(cmdNovoTemplate, &QPushButton::clicked, this, &ExportWizard::cmdNovoTemplate_Click);
    connect(cmdEditarTemplate, &QPushButton::clicked, this, &ExportWizard::cmdEditarTemplate_Click);
    connect(cmdApagarTemplate, &QPushButton::clicked, this, &ExportWizard::cmdApagarTemplate_Click);
    connect(cmdSave, &QPushButton::clicked, this, &ExportWizard::cmdSave_Click);
    connect(cmdExport, &QPushButton::clicked, this, &ExportWizard::cmdExport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &ExportWizard::cmdCancel_Click);
    connect(cmdPath, &QPushButton::clicked, this, &ExportWizard::cmdPath_Click);
    connect(lbl_exp_clear, &QLabel::linkActivated, this, &ExportWizard::lbl_exp_clear_Click);
    // toggled also reports the button being switched off. Acting on true alone means that moving
    // from daily to weekly runs just the weekly handler.
    connect(opt_daily, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            opt_daily_Click();
    });
    connect(opt_weekly, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            opt_weekly_Click();
    });
    connect(opt_monthly, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            opt_monthly_Click();
    });
    connect(OptTipoExport[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            mstrTipoExport = QStringLiteral("Texto");
    });
}

// expandedTo takes the larger value of each dimension: a layout hint of 1400 x 700 becomes 1400 x
// 760.
QSize ExportWizard::sizeHint() const
{
    // Room for the catalog's and the sections' columns side by side.
    return QWidget::sizeHint().expandedTo(QSize(1280, 760));
}

QTreeWidgetItem* ExportWizard::addItem(QTreeWidget* list, const SectionItem& item)
{
    return AddFieldItem(list, item);
}

SectionItem ExportWizard::itemOf(const QTreeWidgetItem* row)
{
    return FieldItemOf(row);
}

// Fills both status panels from the statement's name. A name that cannot be parsed leaves the due
// date blank after its label; one due on 5 March 2024 shows 05/03/2024. The second panel shows the
// name as given in either case.
void ExportWizard::setStatus(const QString& statement)
{
    const auto name = import::parseStatementName(statement);
    panels[0]->setText(QStringLiteral("Data de Vencimento : ") +
                       (name ? name->due.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
    panels[1]->setText(statement);
}

// Brings the window from unloaded to loaded. The lists are filled before GetExportData, which
// selects entries in them; GetMyArrays follows it to copy the sections it filled. disableFields
// then locks the editing controls, and the last steps set the buttons by what was found.
void ExportWizard::Form_Load()
{
    // The first load finds the controls fresh from the constructor; later ones must clear what the
    // previous use left behind.
    if (everLoaded_)
        resetControls();
    everLoaded_ = true;
    // Set before the data is read, so instance() already returns this window while the load runs
    // or shows its error box.
    loaded_ = true;
    // A window of its own, modeless and without owner, centred on the screen at every load.
    core::CenterForm(this);
    GetlstFields();
    getDates();
    getNumbers();
    GetExportData();
    GetMyArrays();
    disableFields();
    cmdEditarTemplate->setEnabled(true);
    cmdApagarTemplate->setEnabled(true);
    cmdNovoTemplate->setEnabled(true);
    cmdSave->setEnabled(false);
    // An empty name means that no default layout was shown. The format choices GetExportData may
    // have taken from the first row are dropped again, and the buttons that need a selected layout
    // go off.
    if (txtTemplate->text().isEmpty()) {
        CboDate->setCurrentIndex(-1);
        CboNumber->setCurrentIndex(-1);
        cmdExport->setEnabled(false);
        cmdSave->setEnabled(false);
        cmdEditarTemplate->setEnabled(false);
        cmdApagarTemplate->setEnabled(false);
    }
    // Comes last so that it overrides the states set above. Deleting stays possible when a name is
    // shown, so the user can still remove a layout that fails to load.
    if (loadFailed_) {
        // A half-loaded layout is never exported nor saved over the stored one.
        cmdEditarTemplate->setEnabled(false);
        cmdExport->setEnabled(false);
        cmdApagarTemplate->setEnabled(!txtTemplate->text().isEmpty());
    }
}

// Rebuilds the catalog from nothing, so a repeated load adds no duplicates. Each key must split
// into at least five parts, as parts 2, 3 and 4 are read without a check.
void ExportWizard::GetlstFields()
{
    freeField_->setTypes(TypeEntries());
    lstFields->clear();
    for (const CatalogEntry& e : FieldCatalog()) {
        const QStringList parts = KeyParts(e.key);
        SectionItem item{e.key, e.text, parts[3], parts[2], parts[4], ColourOfKey(e.key)};
        // addItem and setCheckState can emit itemChanged; the flag keeps the handler from treating
        // these rows as checked or unchecked by the user.
        checking_ = true;
        QTreeWidgetItem* row = addItem(lstFields, item);
        row->setCheckState(0, Qt::Unchecked);
        checking_ = false;
    }
}

// Appends to the list, so it relies on resetControls having emptied it before a repeated load.
void ExportWizard::getDates()
{
    CboDate->addItems(DateFormatEntries());
    // A combo box selects its first entry when items are added to an empty list; -1 takes that
    // back so that no format looks chosen.
    CboDate->setCurrentIndex(-1);
}

void ExportWizard::getNumbers()
{
    CboNumber->addItems(CurrencyFormatEntries());
    CboNumber->setCurrentIndex(-1);
}

// Copies column 0 of each section into the editor state. It takes the lists as they stand, so it
// has to run after they are filled.
void ExportWizard::GetMyArrays()
{
    EditorState& st = editorState();
    for (int s = 0; s < kSectionCount; ++s)
        st.arrays[s] = sections_[s]->column(0);
}

// Shows a layout's own values and, if withItems is set, its fields. Items are added to what the
// sections already hold, so a caller that wants just this layout must have cleared them.
void ExportWizard::showLayout(const LoadedLayout& l, bool withItems)
{
    // The name goes first because setting it also writes txtFile: with name A and file B, txtFile
    // becomes A and then B. In the other order it would end as A.
    txtTemplate->setText(l.name);
    txtFile->setText(l.fileName);
    ChkDefault->setChecked(l.isDefault);
    // Any stored type other than "Texto", an empty one included, is shown as Excel.
    const bool text = l.fileType == QLatin1String("Texto");
    OptTipoExport[text ? 0 : 1]->setChecked(true);
    // Set directly because setChecked emits no signal when the button is already checked.
    mstrTipoExport = text ? QStringLiteral("Texto") : QStringLiteral("Excel");
    if (!withItems)
        return;
    for (int s = 0; s < kSectionCount; ++s)
        for (const SectionItem& item : l.sections[s])
            sections_[s]->addItem(item);
}

// Reads the stored layouts and the schedule and shows them in two guarded steps, so that whatever
// was read before a failure can still be shown. Errors do not leave this method: they set
// loadFailed_, empty the sections and are reported in one message.
void ExportWizard::GetExportData()
{
    loadFailed_ = false;
    // Declared outside the try block so that the part filled before an exception is still there
    // for the second step.
    DefaultLoad load;
    QString failure;
    try {
        LoadDefaultLayout(load);
    } catch (const std::exception& e) {
        failure = EditorFailureText(e);
    }
    CboTemplates->addItems(load.names);
    CboTemplates->setCurrentIndex(-1);
    try {
        // After a failed read the layout's name and options are shown without its fields, as the
        // field lists may be incomplete.
        if (load.hasDefault)
            showLayout(load.layout, failure.isEmpty());
        else if (load.anyRows)
            txtFile->clear();
        if (load.anyRows) {
            // A negative index means the stored format is not in the list; the box then stays
            // without a selection.
            const int date = DateFormatIndex(load.firstDateFormat);
            if (date >= 0)
                CboDate->setCurrentIndex(date);
            const int currency = CurrencyFormatIndex(load.firstCurrencyFormat);
            if (currency >= 0)
                CboNumber->setCurrentIndex(currency);
            // With rows but no default layout, nothing may look selected. The file name is cleared
            // separately, because clearing a name that is already empty emits no signal to carry
            // over.
            if (!load.hasDefault)
                txtTemplate->clear(), txtFile->clear();
        }
        ChkDefault->setEnabled(false);
        txtFile->setEnabled(false);
        const ExportSchedule& sc = load.schedule;
        if (sc.found) {
            txtPath->setText(sc.folder);
            // An unknown kind gives nullptr: no option is set and the period is ignored, while the
            // folder and the hour are still shown.
            QRadioButton* option = sc.kind == QLatin1String("daily")     ? opt_daily
                                   : sc.kind == QLatin1String("weekly")  ? opt_weekly
                                   : sc.kind == QLatin1String("monthly") ? opt_monthly
                                                                         : nullptr;
            if (option) {
                // setChecked emits nothing on a button that is already checked, so the signal is
                // sent by hand. Either way the option's handler runs first and fills cbo_period,
                // which the period below depends on.
                if (option->isChecked())
                    option->toggled(true);
                option->setChecked(true);
                if (option != opt_daily) {
                    // A null period counts as 0, the first entry. Text is trimmed and must be a
                    // whole number: " 3 " gives 3, while "abc" or an empty string throws.
                    int period = 0;
                    if (sc.period.isValid() && !sc.period.isNull()) {
                        bool ok = false;
                        period = sc.period.toString().trimmed().toInt(&ok);
                        if (!ok)
                            throw ConversionError(Failure::numberDescription(Failure::kTypeMismatch));
                    }
                    // -1 is allowed and means no selection. With 7 entries, -1 to 6 pass and 7
                    // throws.
                    if (period < -1 || period >= cbo_period->count())
                        throw Failure(380, QStringLiteral("Valor de propriedade inválido."));
                    cbo_period->setCurrentIndex(period);
                }
            }
            txt_hour->setText(sc.hour);
        }
    } catch (const std::exception& e) {
        // Keeps the first failure, since a later one may just follow from it.
        if (failure.isEmpty())
            failure = EditorFailureText(e);
    }
    if (!failure.isEmpty()) {
        // Set before the message box opens, and read by Form_Load to switch off editing and
        // exporting. The sections are emptied so that no partial field list remains on screen.
        loadFailed_ = true;
        for (ExportSectionList* section : sections_)
            section->clear();
        ui::MsgBox(QStringLiteral("Ocorreu um erro ao Acessar os dados na tabela exp_export [GetExportData]\r\n") +
                       failure,
                   ui::Exclamation, kExportWizardTitle);
    }
}

// Replaces the entries for a weekly or monthly schedule and leaves none selected, so a stored
// period must be set after this call. Any other kind leaves the list untouched; opt_daily_Click
// empties it itself.
void ExportWizard::MakePeriodList(const QString& kind)
{
    if (kind != QLatin1String("monthly") && kind != QLatin1String("weekly"))
        return;
    cbo_period->clear();
    cbo_period->addItems(shell::PeriodEntries(kind));
    cbo_period->setCurrentIndex(-1);
}

// A daily schedule has no period, so the list is emptied as well as disabled and no weekly or
// monthly entry stays behind.
void ExportWizard::opt_daily_Click()
{
    cbo_period->clear();
    cbo_period->setEnabled(false);
    txt_exp_type->setText(QStringLiteral("daily"));
}

// Runs when the option becomes checked, by the user or by GetExportData. Refilling the list
// discards a period chosen for another kind.
void ExportWizard::opt_weekly_Click()
{
    cbo_period->setEnabled(true);
    MakePeriodList(QStringLiteral("weekly"));
    txt_exp_type->setText(QStringLiteral("weekly"));
}

void ExportWizard::opt_monthly_Click()
{
    cbo_period->setEnabled(true);
    MakePeriodList(QStringLiteral("monthly"));
    txt_exp_type->setText(QStringLiteral("monthly"));
}

// Returns the schedule to none. The option handlers ignore being switched off, so the period box,
// the hour and the hidden kind are reset here. The folder is not touched.
void ExportWizard::lbl_exp_clear_Click()
{
    ClearOptions({opt_daily, opt_weekly, opt_monthly});
    cbo_period->setCurrentIndex(-1);
    cbo_period->setEnabled(false);
    txt_hour->clear();
    txt_exp_type->clear();
}

bool ExportWizard::eventFilter(QObject* watched, QEvent* event)
{
    // Screens typed characters before the field gets them; returning true swallows the key. Keys
    // without a single printable character, such as Backspace and the arrows, pass through.
    if (watched == txt_hour && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        if (t.size() == 1 && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            // isDigit also accepts digits of other scripts; the comparison with '9' limits input
            // to 0 to 9. A typed colon is refused too, as the release branch inserts it.
            if (!c.isDigit() || c.unicode() > '9' || !shell::TimeDigitAccepted(txt_hour->text(), c))
                return true;
        }
    } else if (watched == txt_hour && event->type() == QEvent::KeyRelease) {
        // Done on release because at the press the field does not yet contain the new digit.
        if (shell::TimeNeedsColon(txt_hour->text())) {
            txt_hour->setText(txt_hour->text() + u':');
            txt_hour->setCursorPosition(txt_hour->text().size());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExportWizard::cmdPath_Click()
{
    txtPath->setText(ui::EscolhePasta(this));
}

// Empties what belongs to a layout and selects text output. The folder and the schedule are left
// alone, as they are not part of a single layout; resetControls clears them separately.
void ExportWizard::ClearFields()
{
    txtTemplate->clear();
    freeField_->clearComposition();
    txtFile->clear();
    CboDate->setCurrentIndex(-1);
    CboNumber->setCurrentIndex(-1);
    ChkDefault->setChecked(false);
    OptTipoExport[0]->setChecked(true);
    for (ExportSectionList* section : sections_)
        section->clear();
    // GetExportData switches these two off, so they are switched on again for the next use.
    ChkDefault->setEnabled(true);
    txtFile->setEnabled(true);
}

// Locks everything that edits a layout. The layout list, the command buttons and the schedule are
// not in the list, so the user can still pick a layout or change the schedule while nothing is
// being edited.
void ExportWizard::disableFields()
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdHeader, cmdTransactions, cmdTrailer, cmdPath, txtTemplate, txtFile, txtPath,
                                         CboDate, CboNumber, ChkDefault, lstFields, FraTipoExport})
        w->setEnabled(false);
    freeField_->setBoxesEnabled(false);
    sections_[1]->setLinksEnabled(ExportSectionList::ConditionalLink, false);
    for (ExportSectionList* section : sections_) {
        section->setListEnabled(false);
        section->setLinksEnabled(ExportSectionList::kActionLinks, false);
        section->setArrowsEnabled(false);
    }
}

// Unlocks what disableFields locked, with two exceptions: the arrows keep their state, and the
// layout name opens only for the state "NewLayOut". With any other state the name stays fixed.
void ExportWizard::EnableFields(const QString& state)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cmdHeader, cmdTransactions, cmdTrailer, cmdPath, txtFile, txtPath,
                                                      CboDate, CboNumber, ChkDefault, lstFields, FraTipoExport})
        w->setEnabled(true);
    freeField_->setBoxesEnabled(true);
    sections_[1]->setLinksEnabled(ExportSectionList::ConditionalLink, true);
    for (ExportSectionList* section : sections_)
        section->setListEnabled(true);
    txtTemplate->setEnabled(state == QLatin1String("NewLayOut"));
    for (ExportSectionList* section : sections_)
        section->setLinksEnabled(ExportSectionList::kActionLinks, true);
}

// close() delivers closeEvent before it returns, so loaded_ is already false for the caller.
void ExportWizard::unload()
{
    close();
}

void ExportWizard::closeEvent(QCloseEvent* event)
{
    // Unloaded: hidden with its frame; the instance and its values stay for the next load.
    loaded_ = false;
    QWidget::closeEvent(event);
}

void ExportWizard::resetControls()
{
    // Loaded again: the controls start as a new window's do.
    if (conditions_->shown())
        conditions_->hidePanel();
    // The load step appends to these three lists; without clearing them, a second load would show
    // each entry twice.
    CboTemplates->clear();
    CboDate->clear();
    CboNumber->clear();
    ClearFields();
    // Must follow ClearFields, which checks the text option; a new window starts with neither of
    // the two checked.
    ClearOptions({OptTipoExport[0], OptTipoExport[1]});
    txtPath->clear();
    lbl_exp_clear_Click();
    freeField_->setEditing(false);
    freeField_->setRefreshEnabled(false);
    // Every command button, the layout list and the schedule as at creation; the load step
    // then switches off what its state wants off.
    for (QWidget* w : std::initializer_list<QWidget*>{CboTemplates, cmdNovoTemplate, cmdEditarTemplate,
                                                      cmdApagarTemplate, cmdSave, cmdExport, cmdCancel, fra_scheduler})
        w->setEnabled(true);
}

// Closing hides the window without destroying it, so the method can go on to open the history
// window afterwards.
void ExportWizard::cmdCancel_Click()
{
    unload();
    core::router().open(core::WindowId::History);
}

} // namespace qor::exporting
