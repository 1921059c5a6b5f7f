#include "export/gui/ExportWizard.h"

#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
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
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor::exporting {

namespace {

QPointer<ExportWizard> gWizard;

const char* const kSectionTexts[] = {"Header", "Transaction", "Trailer"};

} // namespace

ExportWizard* ExportWizard::instance()
{
    return gWizard && gWizard->loaded_ ? gWizard.data() : nullptr;
}

ExportWizard* ExportWizard::shared()
{
    return gWizard.data();
}

ExportWizard* ExportWizard::open(bool again)
{
    editorState().reExport = again;
    return showLoaded();
}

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
    w->setStatus(core::gstrArquivoSelecionado());
    core::ActivateChild(w);
    return w;
}

void ExportWizard::RunAutomaticExport()
{
    const bool wasLoaded = instance() != nullptr;
    QPointer<ExportWizard> w = showLoaded();
    // The stored default layout, whatever the window holds.
    exporting::RunAutomaticExport();
    if (!wasLoaded && w && w->loaded_)
        w->unload();
}

void ExportWizard::InstallAutomaticExport()
{
    import::SetAutomaticExport(&ExportWizard::RunAutomaticExport);
}

ExportWizard::ExportWizard()
{
    setObjectName(QStringLiteral("ExportWizard"));
    setWindowTitle(kExportWizardCaption);
    buildControls();
}

ExportWizard::~ExportWizard() = default;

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
    cbo_period = new QComboBox(fra_scheduler);
    cbo_period->setEnabled(false);
    sched->addWidget(BuddyLabel(QStringLiteral("Período"), cbo_period, fra_scheduler), 1, 0);
    sched->addWidget(cbo_period, 1, 1, 1, 2);
    txt_hour = new QLineEdit(fra_scheduler);
    LimitTyping(txt_hour, 5);
    txt_hour->installEventFilter(this);
    sched->addWidget(BuddyLabel(QStringLiteral("Horário"), txt_hour, fra_scheduler), 2, 0);
    sched->addWidget(txt_hour, 2, 1);
    lbl_exp_clear = EditorLink(QStringLiteral("Limpar"), fra_scheduler);
    sched->addWidget(lbl_exp_clear, 2, 2);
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
    fraFreeField = freeField_;
    static_cast<FreeFieldControls&>(*this) = *freeField_;
    middle->addWidget(fraFreeField);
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
    for (int s = 0; s < kSectionCount; ++s) {
        ExportSectionList* section = sections_[s] = new ExportSectionList(s, this);
        right->addWidget(section);
        Label2[s] = section->Label2;
        (s == 0 ? lstHeader : s == 1 ? lstTransaction : lstTrailer) = section->list;
        cmdUp[s] = section->cmdUp;
        cmdDown[s] = section->cmdDown;
        lblConditional[s] = section->lblConditional;
        lblEditField[s] = section->lblEditField;
        lblExcluirSel[s] = section->lblExcluirSel;
        lblExcluirTodos[s] = section->lblExcluirTodos;
    }

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        panels[i] = new QLabel(StatusBar1);
        StatusBar1->addWidget(panels[i], 1);
    }
    top->addWidget(StatusBar1);
    buildConditionsPanel();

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
    connect(txtTemplate, &QLineEdit::textChanged, txtFile, &QLineEdit::setText);
    connect(CboTemplates, &QComboBox::activated, this, &ExportWizard::CboTemplates_Click);
    connect(cmdNovoTemplate, &QPushButton::clicked, this, &ExportWizard::cmdNovoTemplate_Click);
    connect(cmdEditarTemplate, &QPushButton::clicked, this, &ExportWizard::cmdEditarTemplate_Click);
    connect(cmdApagarTemplate, &QPushButton::clicked, this, &ExportWizard::cmdApagarTemplate_Click);
    connect(cmdSave, &QPushButton::clicked, this, &ExportWizard::cmdSave_Click);
    connect(cmdExport, &QPushButton::clicked, this, &ExportWizard::cmdExport_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &ExportWizard::cmdCancel_Click);
    connect(cmdPath, &QPushButton::clicked, this, &ExportWizard::cmdPath_Click);
    connect(lbl_exp_clear, &QLabel::linkActivated, this, &ExportWizard::lbl_exp_clear_Click);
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

QSize ExportWizard::sizeHint() const
{
    // Room for the catalog's and the sections' columns side by side.
    return QWidget::sizeHint().expandedTo(QSize(1280, 760));
}

QTreeWidget* ExportWizard::sectionList(int section) const
{
    return sections_[section]->list;
}

QTreeWidgetItem* ExportWizard::addItem(QTreeWidget* list, const SectionItem& item)
{
    return AddFieldItem(list, item);
}

SectionItem ExportWizard::itemOf(const QTreeWidgetItem* row)
{
    return FieldItemOf(row);
}

void ExportWizard::setStatus(const QString& statement)
{
    const auto name = import::parseStatementName(statement);
    panels[0]->setText(QStringLiteral("Data de Vencimento : ") +
                       (name ? name->due.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
    panels[1]->setText(statement);
}

void ExportWizard::Form_Load()
{
    if (everLoaded_)
        resetControls();
    everLoaded_ = true;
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
    if (txtTemplate->text().isEmpty()) {
        CboDate->setCurrentIndex(-1);
        CboNumber->setCurrentIndex(-1);
        cmdExport->setEnabled(false);
        cmdSave->setEnabled(false);
        cmdEditarTemplate->setEnabled(false);
        cmdApagarTemplate->setEnabled(false);
    }
    if (loadFailed_) {
        // A half-loaded layout is never exported nor saved over the stored one.
        cmdEditarTemplate->setEnabled(false);
        cmdExport->setEnabled(false);
        cmdApagarTemplate->setEnabled(!txtTemplate->text().isEmpty());
    }
}

void ExportWizard::GetlstFields()
{
    freeField_->setTypes(TypeEntries());
    lstFields->clear();
    for (const CatalogEntry& e : FieldCatalog()) {
        const QStringList parts = KeyParts(e.key);
        SectionItem item{e.key, e.text, parts[3], parts[2], parts[4], ColourOfKey(e.key)};
        checking_ = true;
        QTreeWidgetItem* row = addItem(lstFields, item);
        row->setCheckState(0, Qt::Unchecked);
        checking_ = false;
    }
}

void ExportWizard::getDates()
{
    CboDate->addItems(DateFormatEntries());
    CboDate->setCurrentIndex(-1);
}

void ExportWizard::getNumbers()
{
    CboNumber->addItems(CurrencyFormatEntries());
    CboNumber->setCurrentIndex(-1);
}

void ExportWizard::GetMyArrays()
{
    EditorState& st = editorState();
    for (int s = 0; s < kSectionCount; ++s)
        st.arrays[s] = sections_[s]->column(0);
}

void ExportWizard::showLayout(const LoadedLayout& l, bool withItems)
{
    txtTemplate->setText(l.name);
    txtFile->setText(l.fileName);
    ChkDefault->setChecked(l.isDefault);
    const bool text = l.fileType == QLatin1String("Texto");
    OptTipoExport[text ? 0 : 1]->setChecked(true);
    mstrTipoExport = text ? QStringLiteral("Texto") : QStringLiteral("Excel");
    if (!withItems)
        return;
    for (int s = 0; s < kSectionCount; ++s)
        for (const SectionItem& item : l.sections[s])
            sections_[s]->addItem(item);
}

void ExportWizard::GetExportData()
{
    loadFailed_ = false;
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
        if (load.hasDefault)
            showLayout(load.layout, failure.isEmpty());
        else if (load.anyRows)
            txtFile->clear();
        if (load.anyRows) {
            const int date = DateFormatIndex(load.firstDateFormat);
            if (date >= 0)
                CboDate->setCurrentIndex(date);
            const int currency = CurrencyFormatIndex(load.firstCurrencyFormat);
            if (currency >= 0)
                CboNumber->setCurrentIndex(currency);
            if (!load.hasDefault)
                txtTemplate->clear(), txtFile->clear();
        }
        ChkDefault->setEnabled(false);
        txtFile->setEnabled(false);
        const ExportSchedule& sc = load.schedule;
        if (sc.found) {
            txtPath->setText(sc.folder);
            QRadioButton* option = sc.kind == QLatin1String("daily")     ? opt_daily
                                   : sc.kind == QLatin1String("weekly")  ? opt_weekly
                                   : sc.kind == QLatin1String("monthly") ? opt_monthly
                                                                         : nullptr;
            if (option) {
                if (option->isChecked())
                    option->toggled(true);
                option->setChecked(true);
                if (option != opt_daily) {
                    int period = 0;
                    if (sc.period.isValid() && !sc.period.isNull()) {
                        bool ok = false;
                        period = sc.period.toString().trimmed().toInt(&ok);
                        if (!ok)
                            throw ConversionError(Failure::numberDescription(Failure::kTypeMismatch));
                    }
                    if (period < -1 || period >= cbo_period->count())
                        throw Failure(380, QStringLiteral("Valor de propriedade inválido."));
                    cbo_period->setCurrentIndex(period);
                }
            }
            txt_hour->setText(sc.hour);
        }
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            failure = EditorFailureText(e);
    }
    if (!failure.isEmpty()) {
        loadFailed_ = true;
        for (ExportSectionList* section : sections_)
            section->clear();
        ui::MsgBox(QStringLiteral("Ocorreu um erro ao Acessar os dados na tabela exp_export [GetExportData]\r\n") +
                       failure,
                   ui::Exclamation, kExportWizardTitle);
    }
}

void ExportWizard::MakePeriodList(const QString& kind)
{
    if (kind != QLatin1String("monthly") && kind != QLatin1String("weekly"))
        return;
    cbo_period->clear();
    cbo_period->addItems(shell::PeriodEntries(kind));
    cbo_period->setCurrentIndex(-1);
}

void ExportWizard::opt_daily_Click()
{
    cbo_period->clear();
    cbo_period->setEnabled(false);
    txt_exp_type->setText(QStringLiteral("daily"));
}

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
    if (watched == txt_hour && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        if (t.size() == 1 && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            if (!c.isDigit() || c.unicode() > '9' || !shell::TimeDigitAccepted(txt_hour->text(), c))
                return true;
        }
    } else if (watched == txt_hour && event->type() == QEvent::KeyRelease) {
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
    ChkDefault->setEnabled(true);
    txtFile->setEnabled(true);
}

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

void ExportWizard::InsertInto(int section)
{
    EditorState& st = editorState();
    QStringList& texts = st.arrays[section];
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
                refuseDuplicate(item->key, nullptr);
                list->addItem(*item);
                record(item->text);
            }
            return;
        }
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
        if (!row || ColourOfKey(row->data(0, Qt::UserRole).toString()) != ItemColour::Green)
            return;
        if (const auto needed = FormattedFreeFieldSize(freeField_->type(), freeField_->size(), freeField_->content())) {
            ui::MsgBox(QStringLiteral(" O Tamanho dos campos dos tipos moeda e data devem ser duas unidades maiores "
                                      "que\r\n o número de dígitos para permitir a formatação "),
                       ui::Information, ui::kAppTitle);
            freeField_->setSize(QString::number(*needed));
        }
        const SectionItem item = WriteBackFreeField(freeField_->content(), freeField_->size(), freeField_->type(),
                                                    freeField_->note(), st.indiceCampo);
        refuseDuplicate(item.key, row);
        ShowFieldItem(row, item);
        emptyFreeField();
        st.editandoCampo = false;
    } catch (const std::exception& e) {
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

void ExportWizard::lblClearFields_Click()
{
    checking_ = true;
    for (int i = 0; i < lstFields->topLevelItemCount(); ++i)
        if (lstFields->topLevelItem(i)->checkState(0) == Qt::Checked)
            lstFields->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    checking_ = false;
}

void ExportWizard::lstSection_Click(int section)
{
    editorState().secaoAtual = QString::fromLatin1(kSectionTexts[section]);
    const bool empty = sections_[section]->count() == 0;
    for (int s = 0; s < kSectionCount; ++s)
        sections_[s]->setLinksEnabled(ExportSectionList::kActionLinks, !empty && s == section);
    if (section == 1)
        sections_[1]->setLinksEnabled(ExportSectionList::ConditionalLink, !empty);
}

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

void ExportWizard::EnableInsertButtons(bool on)
{
    // A field under edit keeps them off: pressed then, they would write into the edited item.
    if (on && editorState().editandoCampo)
        return;
    for (QPushButton* b : {cmdHeader, cmdTransactions, cmdTrailer})
        b->setEnabled(on);
}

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

void ExportWizard::editSection(int section)
{
    EditorState& st = editorState();
    const ExportSectionList* list = sections_[section];
    const QTreeWidgetItem* row = list->selectedRow();
    if (row)
        freeField_->showField(itemOf(row));
    st.indiceCampo = row ? list->place(row) + 1 : 0;
    st.editandoCampo = true;
    (section == 0 ? st.insereHeader : section == 1 ? st.insereTransaction : st.insereTrailer) = true;
}

void ExportWizard::cmdRefresh_Click()
{
    EditorState& st = editorState();
    const int section = st.secaoAtual == QLatin1String("Header")        ? 0
                        : st.secaoAtual == QLatin1String("Transaction") ? 1
                        : st.secaoAtual == QLatin1String("Trailer")     ? 2
                                                                        : -1;
    ExportSectionList* list = section >= 0 ? sections_[section] : nullptr;
    QTreeWidgetItem* row = nullptr;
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
        row->setData(0, Qt::UserRole, KeyWithSize(row->data(0, Qt::UserRole).toString(), freeField_->size()));
        row->setText(2, freeField_->size());
    }
    freeField_->clear();
    st.editandoCampo = false;
    st.insereHeader = st.insereTransaction = st.insereTrailer = true;
    freeField_->setRefreshEnabled(false);
    EnableInsertButtons(true);
    lstFields->setEnabled(true);
    for (ExportSectionList* s : sections_)
        s->setLinksEnabled(ExportSectionList::RemoveSelectedLink | ExportSectionList::RemoveAllLink, true);
    freeField_->setBoxesEnabled(true);
}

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
    st.editaLayout = true;
    st.novoLayout = false;
    cmdSave->setEnabled(true);
    cmdExport->setEnabled(false);
    for (ExportSectionList* section : sections_)
        section->setLinksEnabled(ExportSectionList::kActionLinks, false);
}

void ExportWizard::CboTemplates_Click(int index)
{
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
        CboDate->setCurrentIndex(DateFormatEntries().indexOf(l.dateFormat));
        CboNumber->setCurrentIndex(CurrencyFormatEntries().indexOf(l.currencyFormat));
        cmdSave->setEnabled(txtTemplate->text().isEmpty());
    } catch (const Failure& e) {
        for (ExportSectionList* section : sections_)
            section->clear();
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
    index.reset();
    for (QStringList& a : editorState().arrays)
        a.clear();
    ClearFields();
    ui::MsgBox(QStringLiteral("Layout apagado com sucesso !"), ui::Information, ui::kAppTitle);
    const bool again = editorState().reExport;
    cmdCancel_Click();
    open(again);
}

LayoutToSave ExportWizard::gather() const
{
    LayoutToSave l;
    l.name = txtTemplate->text();
    l.isDefault = ChkDefault->isChecked();
    l.folder = txtPath->text();
    l.fileName = txtFile->text();
    l.fileType = OptTipoExport[0]->isChecked() ? QStringLiteral("Texto") : QStringLiteral("Excel");
    l.dateFormat = CboDate->currentText();
    l.currencyFormat = CboNumber->currentText();
    for (int s = 0; s < kSectionCount; ++s) {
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

void ExportWizard::focusControl(const QString& name)
{
    if (name.isEmpty())
        return;
    if (name == QLatin1String("txtSize")) {
        freeField_->focusBox(ExportFreeFieldEditor::Box::Size);
        return;
    }
    QWidget* w = name == QLatin1String("txtTemplate") ? static_cast<QWidget*>(txtTemplate)
                 : name == QLatin1String("txtPath")   ? static_cast<QWidget*>(txtPath)
                 : name == QLatin1String("txt_hour")  ? static_cast<QWidget*>(txt_hour)
                                                      : static_cast<QWidget*>(cbo_period);
    if (w->isEnabled())
        w->setFocus();
}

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
    auto run = core::StartRun();
    if (!run)
        return;
    ExportNow();
}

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
    if (!r.folder.isEmpty() && sections_[1]->count() == 0) {
        ui::MsgBox(QStringLiteral(" Por Favor, preencha os campos do [TRANSACTION] !"), ui::Information);
        focusControl(QStringLiteral("txtSize"));
        return;
    }
    const ExportResult result = exporting::ExportNow(r);
    if (result.status == ExportStatus::Refused) {
        focusControl(result.focus);
        return;
    }
    if (result.status == ExportStatus::Completed || result.status == ExportStatus::Empty)
        unload();
}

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
    CboTemplates->clear();
    CboDate->clear();
    CboNumber->clear();
    ClearFields();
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

void ExportWizard::cmdCancel_Click()
{
    unload();
    core::router().open(core::WindowId::History);
}

} // namespace qor::exporting
