/*
 * Builds the settings window and carries the configuration row between SystemSettings and the
 * controls. GetData fills the controls at the end of the constructor; OK runs save, which has
 * CheckFields test the entries, writes them with SaveSystemSettings and accepts the dialog once
 * both succeed. The schedules of reception and backup share helpers that work on a Schedule,
 * either stu_ or bkp_, whose widgets are also reachable through named members. Keys typed into the
 * time, gateway and port boxes pass through eventFilter first.
 */
#include "shell/gui/frmConfigSysTW.h"

#include "platform/ui/Ui.h"
#include "shell/Autostart.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qor::shell {

namespace {

// Returns the widget in its own type, so creating, naming and assigning fit in one expression. The
// names matter at run time: CheckFields finds the control to focus by its object name.
template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QLineEdit* textBox(QWidget* parent, const QString& name, int maxLength = 0)
{
    // A maxLength of 0 keeps the default limit of QLineEdit, as the folder boxes need. A given
    // limit also cuts texts set by code, not just typed ones.
    auto* box = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

// The label that names `box`, also to assistive technology (which would take the frame's title).
QLabel* labelFor(QWidget* box, const QString& caption)
{
    // The label takes the parent of the box, so the box must already have been created inside its
    // frame.
    auto* label = new QLabel(caption, box->parentWidget());
    label->setBuddy(box);
    return label;
}

// A read-only folder box with its "..." button, on one row of a grid (the box spans `span` columns).
QLineEdit* folderRow(QGridLayout* grid, int row, const QString& caption, const QString& boxName, QPushButton** button,
                     const QString& buttonName, int span = 1)
{
    // The grid must already belong to a widget, directly or through an outer layout, or there is
    // no parent to find. This is why stuGrid is added to stuBox before its folder row is made.
    QWidget* parent = grid->parentWidget();
    auto* box = textBox(parent, boxName);
    box->setReadOnly(true);
    *button = named(new QPushButton(QStringLiteral("..."), parent), buttonName);
    (*button)->setFixedWidth(32);
    (*button)->setAutoDefault(false);
    (*button)->setAccessibleName(QStringLiteral("Procurar: ") + QString(caption).remove(QLatin1Char(':')));
    grid->addWidget(labelFor(box, caption), row, 0);
    grid->addWidget(box, row, 1, 1, span);
    // The box fills columns 1 to `span` and the button follows: with span 1 it sits in column 2,
    // with span 3 in column 4.
    grid->addWidget(*button, row, 1 + span);
    return box;
}

// QLabel has no clicked signal, so the click is picked up by the event filter that makeSchedule
// installs on the label.
QLabel* clickableLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = named(new QLabel(QStringLiteral("<u>%1</u>").arg(text), parent), name);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

constexpr int twipsPerInch = 1440;

} // namespace

frmConfigSysTW::frmConfigSysTW(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmConfigSysTW");
    setWindowTitle(kSettingsTitle);
    setMinimumWidth(620);

    // Received and imported files.
    fra_vemlaCorporate = named(new QGroupBox(QStringLiteral("Sorbela - Vidariziz"), this), "fra_vemlaCorporate");
    auto* corp = new QGridLayout(fra_vemlaCorporate);
    txtCorporateReceiveDirectory =
        folderRow(corp, 0, QStringLiteral("Diretório de Recebimento de Arquivos:"), "txtCorporateReceiveDirectory",
                  &cmdCorporateReceiveDirectory, "cmdCorporateReceiveDirectory");
    txtCorporateImportDirectory =
        folderRow(corp, 1, QStringLiteral("Diretório dos Arquivos Importados:"), "txtCorporateImportDirectory",
                  &cmdCorporateImportDirectory, "cmdCorporateImportDirectory");

    // SFTP client, account and reception schedule.
    fra_stu = named(new QGroupBox(QStringLiteral("WinSCP"), this), "fra_stu");
    auto* stuBox = new QVBoxLayout(fra_stu);
    auto* stuGrid = new QGridLayout;
    stuBox->addLayout(stuGrid);
    txttumbleweedDirectory = folderRow(stuGrid, 0, QStringLiteral("Pasta WinSCP:"), "txttumbleweedDirectory",
                                       &cmd_duvarararoDirectory, "cmd_duvarararoDirectory", 3);
    txtDownload = textBox(fra_stu, "txtDownload", 20);
    txtReDoDownload = textBox(fra_stu, "txtReDoDownload", 20);
    stuGrid->addWidget(labelFor(txtDownload, QStringLiteral("Download da pasta:")), 1, 0);
    stuGrid->addWidget(txtDownload, 1, 1, 1, 3);
    stuGrid->addWidget(labelFor(txtReDoDownload, QStringLiteral("Refazer download da pasta:")), 2, 0);
    stuGrid->addWidget(txtReDoDownload, 2, 1, 1, 3);
    txt_stu_id = textBox(fra_stu, "txt_stu_id", 20);
    txt_stu_password = textBox(fra_stu, "txt_stu_password", 20);
    txt_stu_password->setEchoMode(QLineEdit::Password);
    stuGrid->addWidget(labelFor(txt_stu_id, QStringLiteral("ID:")), 3, 0);
    stuGrid->addWidget(txt_stu_id, 3, 1);
    stuGrid->addWidget(labelFor(txt_stu_password, QStringLiteral("Senha:")), 3, 2);
    stuGrid->addWidget(txt_stu_password, 3, 3);
    chkImport = named(new QCheckBox(QStringLiteral("Importar automatic. após download"), fra_stu), "chkImport");
    stuGrid->addWidget(chkImport, 4, 0, 1, 4);
    // The option prefix gets "daily", "weekly" and "monthly" appended, which gives opt_stu_daily
    // and its two neighbours.
    makeSchedule(stu_, {"Frame1", "opt_stu_", "cbo_stu_period", "txt_stu_hour", "txt_stu_type", "lbl_stu_clear"});
    // Copies the pointers, so txt_stu_hour and stu_.time are the same box. The order must match
    // that of widgets(): two swapped members of the same type would still compile. It must also
    // come before Frame1 is added to the layout.
    std::tie(Frame1, opt_stu_daily, opt_stu_weekly, opt_stu_monthly, cbo_stu_period, txt_stu_hour, txt_stu_type,
             lbl_stu_clear) = stu_.widgets();
    stuBox->addWidget(Frame1);

    // Backup folder and schedule.
    fra_bkp = named(new QGroupBox(QStringLiteral("Backup"), this), "fra_bkp");
    auto* bkpBox = new QVBoxLayout(fra_bkp);
    auto* bkpGrid = new QGridLayout;
    bkpBox->addLayout(bkpGrid);
    txtBKPStorageDirectory = folderRow(bkpGrid, 0, QStringLiteral("Diretório de Armazenamento dos Arquivos:"),
                                       "txtBKPStorageDirectory", &cmdBKPStorageDirectory, "cmdBKPStorageDirectory");
    makeSchedule(bkp_, {"fra_scheduler", "opt_", "cbo_period", "txt_hour", "txt_bkp_type", "lbl_bkp_clear"});
    std::tie(fra_scheduler, opt_daily, opt_weekly, opt_monthly, cbo_period, txt_hour, txt_bkp_type, lbl_bkp_clear) =
        bkp_.widgets();
    bkpBox->addWidget(fra_scheduler);
    // The reception's and the backup's schedules have the same controls: each name says whose.
    for (auto [owner, schedule] : {std::pair{fra_stu, &stu_}, std::pair{fra_bkp, &bkp_}}) {
        const auto [frame, daily, weekly, monthly, period, hour, type, clear] = schedule->widgets();
        frame->setAccessibleName(QStringLiteral("Agendamento: ") + owner->title());
        // The name found so far, from the control's own text or its label, gets the group's title
        // in front: "Diário" becomes "Backup: Diário". The labels must therefore exist by now. A
        // control without an accessible interface is left as it is.
        for (QWidget* w : std::initializer_list<QWidget*>{daily, weekly, monthly, period, hour, type})
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w))
                w->setAccessibleName(owner->title() + QStringLiteral(": ") + a->text(QAccessible::Name));
    }

    // SFTP server.
    fra_proxy = named(new QGroupBox(QStringLiteral("Outras informações"), this), "fra_proxy");
    auto* proxy = new QHBoxLayout(fra_proxy);
    txt_gateway = textBox(fra_proxy, "txt_gateway", 50);
    txt_gateway_port = textBox(fra_proxy, "txt_gateway_port", 5);
    txt_gateway_port->setFixedWidth(70);
    proxy->addWidget(labelFor(txt_gateway, QStringLiteral("Gateway : Porta")));
    proxy->addWidget(txt_gateway, 1);
    proxy->addWidget(labelFor(txt_gateway_port, QStringLiteral(":")));
    proxy->addWidget(txt_gateway_port);
    // One label names both boxes; the port's own part of it names the port.
    txt_gateway_port->setAccessibleName(QStringLiteral("Porta"));
    chkExport = named(new QCheckBox(QStringLiteral("Exportar automatic. após import"), this), "chkExport");

    cmd_ok = named(new QPushButton(QStringLiteral("OK"), this), "cmd_ok");
    cmd_cancel = named(new QPushButton(QStringLiteral("Cancelar"), this), "cmd_cancel");
    // Enter presses OK. The buttons with auto-default switched off do not take over this role when
    // they get the focus.
    cmd_ok->setDefault(true);
    cmd_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkExport);
    buttons->addStretch(1);
    buttons->addWidget(cmd_ok);
    buttons->addWidget(cmd_cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fra_vemlaCorporate);
    main->addWidget(fra_stu);
    main->addWidget(fra_bkp);
    main->addWidget(fra_proxy);
    main->addLayout(buttons);

    // These four boxes have typing rules in eventFilter. The time boxes are known here only
    // because the std::tie calls above have set their members.
    for (QLineEdit* box : {txt_gateway, txt_gateway_port, txt_stu_hour, txt_hour})
        box->installEventFilter(this);

    connect(cmdCorporateReceiveDirectory, &QPushButton::clicked, this,
            [this] { pickFolder(txtCorporateReceiveDirectory); });
    connect(cmdCorporateImportDirectory, &QPushButton::clicked, this,
            [this] { pickFolder(txtCorporateImportDirectory); });
    connect(cmd_duvarararoDirectory, &QPushButton::clicked, this, [this] { pickFolder(txttumbleweedDirectory); });
    connect(cmdBKPStorageDirectory, &QPushButton::clicked, this, [this] { pickFolder(txtBKPStorageDirectory); });
    connect(cmd_ok, &QPushButton::clicked, this, &frmConfigSysTW::save);
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // 500 twips from the left and 1100 from the top of the screen.
    if (QScreen* screen = this->screen()) {
        // There are 1440 twips to the inch, so at 96 dpi the offsets are 500 * 96 / 1440 = 33 and
        // 1100 * 96 / 1440 = 73 pixels.
        const qreal dpi = screen->logicalDotsPerInch();
        move(screen->availableGeometry().topLeft() +
             QPoint(qRound(500 * dpi / twipsPerInch), qRound(1100 * dpi / twipsPerInch)));
    }
    // Comes last because setting the options runs chooseKind through the signals, which needs the
    // controls and the connections in place.
    GetData();
}

void frmConfigSysTW::makeSchedule(Schedule& s, const ScheduleNames& names)
{
    s.frame = named(new QGroupBox(QStringLiteral("Agendar"), this), names.frame);
    s.daily = named(new QRadioButton(QStringLiteral("Diário"), s.frame), names.optionPrefix + "daily");
    s.weekly = named(new QRadioButton(QStringLiteral("Semanal"), s.frame), names.optionPrefix + "weekly");
    s.monthly = named(new QRadioButton(QStringLiteral("Mensal"), s.frame), names.optionPrefix + "monthly");
    s.options = new QButtonGroup(s.frame);
    for (QRadioButton* b : {s.daily, s.weekly, s.monthly})
        s.options->addButton(b);
    s.period = named(new QComboBox(s.frame), names.period);
    // No option is chosen yet; chooseKind enables the list for a weekly or monthly schedule.
    s.period->setEnabled(false);
    s.period->setMinimumContentsLength(14);
    // Five characters hold "hh:mm" with its colon.
    s.time = textBox(s.frame, names.time, 5);
    s.time->setFixedWidth(70);
    // This hidden box keeps the chosen kind as text. scheduleValue reads it instead of the radio
    // buttons, so whatever changes the choice must keep it in step.
    s.kind = textBox(s.frame, names.kind);
    s.kind->setVisible(false);
    s.clear = clickableLabel(s.frame, names.clear, QStringLiteral("Limpar"));
    s.clear->installEventFilter(this);

    auto* grid = new QGridLayout(s.frame);
    grid->addWidget(s.daily, 0, 0);
    grid->addWidget(s.weekly, 0, 1);
    grid->addWidget(s.monthly, 0, 2);
    grid->addWidget(s.clear, 0, 4, Qt::AlignRight);
    grid->addWidget(labelFor(s.period, QStringLiteral("Período")), 1, 0);
    grid->addWidget(s.period, 1, 1, 1, 2);
    grid->addWidget(labelFor(s.time, QStringLiteral("Horário")), 1, 3, Qt::AlignRight);
    grid->addWidget(s.time, 1, 4);
    grid->setColumnStretch(2, 1);

    // The handlers keep this address, so the Schedule must stay where it is as long as its buttons
    // can signal. A copy would not be updated by them.
    Schedule* self = &s;
    // Choosing an option, by click or by loading, runs its handler once.
    connect(s.daily, &QRadioButton::toggled, this, [this, self](bool on) {
        if (on)
            chooseKind(*self, QStringLiteral("daily"));
    });
    connect(s.weekly, &QRadioButton::toggled, this, [this, self](bool on) {
        if (on)
            chooseKind(*self, QStringLiteral("weekly"));
    });
    connect(s.monthly, &QRadioButton::toggled, this, [this, self](bool on) {
        if (on)
            chooseKind(*self, QStringLiteral("monthly"));
    });
}

// Applies a chosen option to the rest of its schedule. A daily one has no period, so the list is
// emptied and locked; the other kinds unlock and refill it, which drops the earlier selection.
// Going from weekly to monthly thus leaves the period at -1 until the user picks one.
void frmConfigSysTW::chooseKind(Schedule& s, const QString& kind)
{
    if (kind == "daily") {
        s.period->clear();
        s.period->setEnabled(false);
    } else {
        s.period->setEnabled(true);
        fillPeriods(s, kind);
    }
    s.kind->setText(kind);
}

void frmConfigSysTW::fillPeriods(Schedule& s, const QString& kind)
{
    const QStringList entries = PeriodEntries(kind);
    // A kind without entries leaves the present list and its selection untouched.
    if (entries.isEmpty())
        return;
    s.period->clear();
    s.period->addItems(entries);
    // Adding items to an empty combo box selects the first one. Going back to -1 keeps "nothing
    // selected" distinct from the blank entry at position 0.
    s.period->setCurrentIndex(-1);
}

// Refills the backup's list only: it neither enables the list nor records the kind, which
// chooseKind does. MakeSTUPeriodList does the same for the reception.
void frmConfigSysTW::MakePeriodList(const QString& kind)
{
    fillPeriods(bkp_, kind);
}

void frmConfigSysTW::MakeSTUPeriodList(const QString& kind)
{
    fillPeriods(stu_, kind);
}

void frmConfigSysTW::clearSchedule(Schedule& s)
{
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the loop and restored right after it.
    s.options->setExclusive(false);
    for (QRadioButton* b : {s.daily, s.weekly, s.monthly})
        b->setChecked(false);
    s.options->setExclusive(true);
    // The handlers ignore an option being switched off, so period, time and kind must be reset
    // here. The old entries may stay in the disabled list, since the next choice clears or refills
    // it.
    s.period->setCurrentIndex(-1);
    s.period->setEnabled(false);
    s.time->clear();
    s.kind->clear();
}

// Shows a stored schedule in its controls. An empty or unknown kind checks no option, but the time
// is still filled in.
void frmConfigSysTW::loadSchedule(Schedule& s, const ScheduleSetting& value)
{
    if (value.kind == "daily")
        s.daily->setChecked(true);
    else if (value.kind == "weekly")
        s.weekly->setChecked(true);
    else if (value.kind == "monthly")
        s.monthly->setChecked(true);
    // Must follow setChecked, which runs chooseKind at once and leaves the refilled list at -1.
    // For "weekly" with period 3, the list is first filled and then set to position 3; set
    // earlier, the position would be lost.
    if (value.kind == "weekly" || value.kind == "monthly")
        s.period->setCurrentIndex(value.period);
    s.time->setText(value.time);
}

ScheduleSetting frmConfigSysTW::scheduleValue(const Schedule& s) const
{
    // The period is -1 when nothing is selected, which includes a daily schedule, whose list is
    // empty: for example {"daily", -1, "08:30"}.
    return {s.kind->text(), s.period->currentIndex(), s.time->text()};
}

// Fills the controls from the configuration row. A read error is shown but does not end the
// method; `found` alone decides whether the controls are filled or stay as built.
void frmConfigSysTW::GetData()
{
    const LoadedSettings loaded = LoadSystemSettings();
    if (!loaded.error.isEmpty())
        ui::MsgBox(loaded.error, ui::Critical, kSettingsTitle);
    // Emptied before the early return, so that without a row nothing is carried over to the save.
    stuFileName_.clear();
    schedulerExe_.clear();
    if (!loaded.found)
        return;
    const SystemSettings& v = loaded.values;
    txt_stu_id->setText(v.stuId);
    txt_stu_password->setText(v.stuPassword);
    txtDownload->setText(v.download);
    txtReDoDownload->setText(v.redoDownload);
    txttumbleweedDirectory->setText(v.sftpFolder);
    stuFileName_ = v.stuFileName;
    loadSchedule(stu_, v.stu);
    txtBKPStorageDirectory->setText(v.bkpFolder);
    loadSchedule(bkp_, v.bkp);
    txtCorporateReceiveDirectory->setText(v.receiveFolder);
    txtCorporateImportDirectory->setText(v.importFolder);
    // The tooltip shows the whole path when the box is too narrow for it.
    for (QLineEdit* box : {txtBKPStorageDirectory, txtCorporateReceiveDirectory, txtCorporateImportDirectory})
        box->setToolTip(box->text());
    txt_gateway->setText(v.gateway);
    txt_gateway_port->setText(v.gatewayPort);
    chkImport->setChecked(v.importAuto);
    chkExport->setChecked(v.exportAuto);
    schedulerExe_ = v.schedulerExe;
}

// Collects the window's state for the check and the save, with texts as typed. The last two values
// have no control and go back as GetData read them; since the save replaces the row, leaving them
// out would hand it empty texts.
SystemSettings frmConfigSysTW::Values() const
{
    SystemSettings v;
    v.sftpFolder = txttumbleweedDirectory->text();
    v.download = txtDownload->text();
    v.redoDownload = txtReDoDownload->text();
    v.stuId = txt_stu_id->text();
    v.stuPassword = txt_stu_password->text();
    v.importAuto = chkImport->isChecked();
    v.stu = scheduleValue(stu_);
    v.bkpFolder = txtBKPStorageDirectory->text();
    v.bkp = scheduleValue(bkp_);
    v.receiveFolder = txtCorporateReceiveDirectory->text();
    v.importFolder = txtCorporateImportDirectory->text();
    v.gateway = txt_gateway->text();
    v.gatewayPort = txt_gateway_port->text();
    v.exportAuto = chkExport->isChecked();
    v.stuFileName = stuFileName_;
    v.schedulerExe = schedulerExe_;
    return v;
}

bool frmConfigSysTW::CheckFields()
{
    const SettingsCheck check = CheckSettings(Values());
    if (check.passed())
        return true;
    ui::MsgBox(check.message, ui::Exclamation, kSettingsTitle);
    // The search by object name also goes down into the nested frames. With no name given or none
    // found, the focus stays where it was.
    if (!check.focus.isEmpty())
        if (auto* w = findChild<QWidget*>(check.focus))
            w->setFocus();
    return false;
}

void frmConfigSysTW::save()
{
    if (!CheckFields())
        return;
    const QString error = SaveSystemSettings(Values(), SchedulerAutostartFolder());
    // On an error the window stays open with the entries intact, so the user can correct them or
    // try again.
    if (!error.isEmpty()) {
        ui::MsgBox(error, ui::Critical, kSettingsTitle);
        return;
    }
    accept();
}

void frmConfigSysTW::pickFolder(QLineEdit* box)
{
    const QString folder = ui::EscolhePasta(this).trimmed();
    // An empty answer keeps the folder that the box already holds.
    if (!folder.isEmpty())
        box->setText(folder);
    box->setToolTip(box->text());
}

// Sees the events of the two "Limpar" labels and of the four boxes with typing rules before they
// do. Returning true swallows an event, so a refused key never reaches its box; false lets it
// through.
bool frmConfigSysTW::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only a mouse event may be read as one. A release
    // over one of the boxes also ends here and passes on unchanged.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lbl_stu_clear)
            clearSchedule(stu_);
        else if (watched == lbl_bkp_clear)
            clearSchedule(bkp_);
        return false;
    }
    // The labels leave here with their remaining events, as they are no line edits.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return false;
    const bool timeBox = box == txt_stu_hour || box == txt_hour;
    // The colon waits for the release because at the key press the typed digit is not yet in the
    // text.
    if (event->type() == QEvent::KeyRelease && timeBox) {
        if (TimeNeedsColon(box->text())) {
            box->setText(box->text() + ':');
            box->end(false);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backspace)
        return false;
    const bool digitsOnly = timeBox || box == txt_gateway_port;
    // Keys that type nothing (moving, deleting, Enter, Esc) reach the box; a paste by keyboard
    // counts as a typed key and is refused where only digits are.
    if (key->matches(QKeySequence::Paste))
        return digitsOnly;
    const QString text = key->text();
    if (text.isEmpty() || !text[0].isPrint())
        return false;
    // The port has a box of its own, so a colon is refused here; other printable keys pass.
    if (box == txt_gateway)
        return text.contains(':');
    // The result means "refuse": "7" gives false and is typed, "a" gives true and is swallowed.
    // Text of more than one character is refused as a whole.
    if (box == txt_gateway_port)
        return text.size() != 1 || text[0] < '0' || text[0] > '9';
    // Only the two time boxes get this far. box->text() is still the text without the new
    // character, which is what TimeDigitAccepted expects.
    return text.size() != 1 || !TimeDigitAccepted(box->text(), text[0]);
}

} // namespace qor::shell
