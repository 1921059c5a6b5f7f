/*
 * Runs the report window: it opens it modally, turns its ticked boxes, lists and options into
 * queries, and previews the reports or passes the queries to the export assistant.
 * OpenReportWindow reuses or creates the window, prepares it and decides after the modal run
 * whether it survives. cmdPesquisa_Click serves both routes: it collects the choices, lets
 * BuildQueries accept or refuse them and stores the results in selection_, then stops there when
 * mblnModoExportacao is set. exportHandOver therefore has to run it before giving selection_ to
 * the router.
 */
#include "reports/gui/frmParametroTOV.h"

#include "core/TextHelpers.h"
#include "platform/report/gui/Preview.h"
#include "platform/ui/Ui.h"
#include "reports/Mode.h"
#include "reports/gui/WorkbookMembers.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace qor::reports {

namespace {

const QString kNoticeTitle = QStringLiteral("Aviso!!!");

// QPointer turns null when the window is destroyed elsewhere, for example with its parent, so the
// next opening finds no window instead of a dangling pointer.
QPointer<frmParametroTOV>& keptWindow()
{
    static QPointer<frmParametroTOV> w;
    return w;
}

} // namespace

int OpenReportWindow(QWidget* parent)
{
    const Selection s = CurrentSelection();
    if (s.file.trimmed().isEmpty()) {
        core::NoStatementSelected();
        return QDialog::Rejected;
    }
    QPointer<frmParametroTOV>& kept = keptWindow();
    // A window hidden by an export describes its own statement: another one loads anew.
    if (kept && kept->loadedFile() != s.file)
        delete kept.data();
    frmParametroTOV* w = kept ? kept.data() : new frmParametroTOV(parent);
    // The slot stays empty while the dialog runs and is refilled only after an export hid it;
    // otherwise the window is deleted below.
    kept = nullptr;
    w->PrepareForOpening();
    const int result = ui::ExecDialog(w);
    if (w->keptForExport())
        kept = w;
    else
        delete w;
    return result;
}

// file_ is read once here and never follows a later change of selection, which lets
// OpenReportWindow detect that a kept window belongs to another statement.
frmParametroTOV::frmParametroTOV(QWidget* parent) : QDialog(parent), file_(CurrentSelection().file)
{
    setObjectName(QStringLiteral("frmParametroTOV"));
    setWindowTitle(QStringLiteral("Relatório de Resultados de Importação"));
    // Must come first: everything below uses widget pointers that buildUi sets.
    buildUi();

    // Form_Load.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size has to be settled before centring. On a 1920x1080 area an 800x600 window gets
        // (959,539) - (399,299), so its corner lands at (560,240).
        adjustSize();
        const QRect r = screen->availableGeometry();
        move(r.center() - rect().center());
    }
    cmdPesquisa->setEnabled(false);
    cmdExportar->setEnabled(false);
    cmdExtrato->hide();
    setStatusOptions(false);
    const Mode mode = ModeOf(file_);
    if (mode != Mode::SummaryGroup)
        MontaListas();
    mblnModoExportacao = false;
    if (mode == Mode::Statement)
        chkNewReport->hide();
    if (mode == Mode::SummaryGroup) {
        for (QCheckBox* b : {ChkCartaoCancelado, ChkSumario, chkDespesasDetalhadas, chkExtratoConta, chkValoreEmAtraso})
            b->setEnabled(false);
        chkNewReport->show();
        MontaListaContaControle(*this);
    }
}

frmParametroTOV::~frmParametroTOV()
{
    mbytQtdGrupos = 0;
}

void frmParametroTOV::PrepareForOpening()
{
    // A window brought back after an export still carries the flag from that run.
    keptForExport_ = false;
    panel1_->setText(QStringLiteral("Arquivo Selecionado: ") + file_);
    // A summary group keeps the boxes as the constructor left them; going on would enable some of
    // them again.
    if (ModeOf(file_) == Mode::SummaryGroup)
        return;
    // A case-sensitive test for the two letters anywhere in the name: it turns off the card and
    // account statement boxes and shows the overdue one.
    const bool lwFile = file_.contains(QLatin1String("LW"));
    ChkCartaoCancelado->setEnabled(!lwFile);
    chkExtratoConta->setEnabled(!lwFile);
    chkValoreEmAtraso->setVisible(lwFile);
}

QString frmParametroTOV::statusText() const
{
    return panel1_->text();
}

// Escape and the title bar's close button arrive here, so they also clear keptForExport_ before
// the dialog ends.
void frmParametroTOV::reject()
{
    CmdFecha_Click();
}

void frmParametroTOV::CmdFecha_Click()
{
    keptForExport_ = false;
    QDialog::reject();
}

// ---- Queries and dispatch ----

QueryChoices frmParametroTOV::queryChoices(const QString& file) const
{
    QueryChoices c;
    c.statement = file;
    c.cartoes = ChkCartaoCancelado->isChecked();
    c.sumario = ChkSumario->isChecked();
    c.despesas = chkDespesasDetalhadas->isChecked();
    c.extrato = chkExtratoConta->isChecked();
    c.valoresEmAtraso = chkValoreEmAtraso->isChecked();
    c.nomes = SelectedData(lstNome);
    c.numCartoes = SelectedData(lstNumCartao);
    c.matriculas = SelectedData(lstMatricula);
    c.industrias = SelectedData(lstIndustria);
    c.companhias = SelectedData(lstCompanhia);
    c.centros = SelectedCodes(lstCc);
    c.companhiasTodas = UnselectedData(lstCompanhia->items());
    // displayText() keeps the mask's blanks, so an untouched date arrives as "__/__/____"; text()
    // would drop them.
    c.renovacaoIni = TxtPerRenovacaoIni->displayText();
    c.renovacaoFim = TxtPerRenovacaoFim->displayText();
    c.cancelamentoIni = TxtPerCancelamentoIni->displayText();
    c.cancelamentoFim = TxtPerCancelamentoFim->displayText();
    c.saldo = TxtSaldo->text();
    c.comparison = optIgual->isChecked()   ? Comparison::Igual
                   : optMaior->isChecked() ? Comparison::Maior
                   : optMenor->isChecked() ? Comparison::Menor
                                           : Comparison::None;
    c.positivo = OptPositivo->isChecked();
    c.status = optAtivo->isChecked()        ? StatusFilter::Ativos
               : optCancelados->isChecked() ? StatusFilter::Cancelados
               : optTodos->isChecked()      ? StatusFilter::Todos
                                            : StatusFilter::None;
    c.order = optCartao->isChecked() ? Order::Cartao : optNome->isChecked() ? Order::Nome : Order::None;
    const GroupField fields[4] = {GroupField::Companhia, GroupField::CentroCusto, GroupField::NomeCartao,
                                  GroupField::Industria};
    // Levels count from 1 on screen and from 0 in c.levels. With Centro de Custo on 1 and
    // Companhia on 2, levels[0] is CentroCusto, levels[1] is Companhia and levels[2] keeps its
    // default. The order of fields must match the frame numbers of buildGrouping.
    for (int k = 1; k <= 3; ++k)
        for (int f = 0; f < 4; ++f)
            if (option(f, k)->isChecked()) {
                c.levels[k - 1] = fields[f];
                break;
            }
    c.qtdGrupos = mbytQtdGrupos;
    c.nomeCartaoTicked = chkNomeCartao->isChecked();
    return c;
}

BuildChoices frmParametroTOV::buildChoices() const
{
    // Taken from the same snapshot function as the queries, so status, levels and order follow the
    // same reading of the widgets.
    const QueryChoices q = queryChoices(file_);
    BuildChoices b;
    b.status = q.status;
    b.levels = q.levels;
    b.qtdGrupos = mbytQtdGrupos;
    b.saltaPagina = ChkSaltaPagina->isChecked();
    b.order = q.order;
    return b;
}

bool frmParametroTOV::cmdPesquisa_Click()
{
    const QString file = CurrentSelection().file;
    if (ModeOf(file) == Mode::SummaryGroup) {
        RelatorioCentroCustoGeral(*this);
        return true;
    }
    // Cleared before the checks, so a refused run leaves no sort columns from the previous one.
    mstrGrupo1.clear();
    mstrGrupo2.clear();
    mstrGrupo3.clear();
    QueryChoices c = queryChoices(file);
    if (c.despesas && !IsLwQueryFile(file)) {
        const QString err = ExceptionIndustries(&c.excecoes);
        if (!err.isEmpty()) {
            ui::MsgBox(FailureHead(ReportKind::Despesas) + '\r' + err, ui::Critical, kNoticeTitle);
            return false;
        }
    }
    BuiltQueries q;
    // A refusal may name the widget to correct. It is found by object name, so the names given in
    // the layout code are part of this contract.
    if (const Refusal r = BuildQueries(c, &q); r.refused()) {
        ui::MsgBox(r.text, r.style, r.title);
        if (!r.focus.isEmpty())
            if (auto* w = findChild<QWidget*>(r.focus))
                w->setFocus();
        return false;
    }
    mstrGrupo1 = q.sortColumns[0];
    mstrGrupo2 = q.sortColumns[1];
    mstrGrupo3 = q.sortColumns[2];
    // Only queries built in this run are replaced; the others keep their earlier text, and
    // selection_.ticked tells the assistant which types were chosen.
    if (q.portadores)
        selection_.gstrSqlPortadores = *q.portadores;
    if (q.sumario)
        selection_.gstrSqlSumario = *q.sumario;
    if (q.despesas)
        selection_.gstrSqlDespesas = *q.despesas;
    if (q.extrato)
        selection_.gstrSqlExtrato = *q.extrato;
    if (mblnModoExportacao)
        return true;

    const bool lwFile = IsLwQueryFile(file);
    // Set once a preview has run, which blocks the later previews: with cards and summary both
    // ticked, only cards appear. The LW workbook branches leave it false, so an LW file with
    // summary and detailed expenses ticked runs both.
    bool ran = false;
    if (ChkCartaoCancelado->isChecked()) {
        runReport(ReportKind::Portadores, selection_.gstrSqlPortadores);
        ran = true;
    }
    if (ChkSumario->isChecked() && !ran) {
        if (lwFile) {
            SumarioGastosLW(*this);
        } else {
            runReport(ReportKind::Sumario, selection_.gstrSqlSumario);
            ran = true;
        }
    }
    if (chkDespesasDetalhadas->isChecked() && !ran) {
        if (lwFile) {
            DespesasDetalhadasLW(*this, *q.despesasLW);
        } else {
            runReport(ReportKind::Despesas, selection_.gstrSqlDespesas);
            ran = true;
        }
    }
    if (chkExtratoConta->isChecked() && !ran) {
        if (lwFile)
            ValoresEmAtrasoLW(*this);
        else
            runReport(ReportKind::Extrato, selection_.gstrSqlExtrato);
    }
    // Independent of ran: this workbook is produced in addition to whatever ran above.
    if (chkNewReport->isChecked())
        RelatorioCentroCusto(*this);
    if (chkValoreEmAtraso->isChecked() && !ran) {
        if (lwFile)
            ValoresEmAtrasoLW(*this);
        else if (q.sumario)
            runReport(ReportKind::Sumario, *q.sumario);
    }
    return true;
}

void frmParametroTOV::runReport(ReportKind kind, const core::ReportQuery& query)
{
    ui::WaitCursor wait;
    const Outcome o = BuildReport(kind, query, buildChoices());
    // Released before any message box or preview, which would otherwise open under the wait
    // cursor.
    wait.release();
    switch (o.kind) {
    case Outcome::NoData:
        ui::MsgBox(o.message, ui::OKOnly | ui::Information, kNoticeTitle);
        return;
    case Outcome::Failed:
        ui::MsgBox(o.message, ui::OKOnly | ui::Critical, kNoticeTitle);
        return;
    case Outcome::Preview:
        break;
    }
    if (const QString err = report::Preview(o.report, o.reportDatabase, o.params, o.title, this); !err.isEmpty())
        ui::MsgBox(FailureNotice(kind, Failure(kBadTemplate, core::DescricaoErro(kBadTemplate) + " " + err)),
                   ui::OKOnly | ui::Critical, kNoticeTitle);
}

void frmParametroTOV::exportHandOver()
{
    // Set for this one call and reset even after a refusal; left on, the next "Visualizar" would
    // build its queries and show nothing.
    mblnModoExportacao = true;
    const bool built = cmdPesquisa_Click();
    mblnModoExportacao = false;
    if (!built)
        return;
    // Hiding a dialog ends its modal loop, and OpenReportWindow then deletes the window unless
    // this flag is set.
    keptForExport_ = true;
    hide();
    selection_.statement = file_;
    // The order is cards, summary, account statement, detailed expenses, which differs from the
    // order on screen.
    selection_.ticked = {ChkCartaoCancelado->isChecked(), ChkSumario->isChecked(), chkExtratoConta->isChecked(),
                         chkDespesasDetalhadas->isChecked()};
    // The assistant opens without an owner over the hidden window.
    core::router().open(core::WindowId::ExportAssistant, QVariant::fromValue(selection_));
}

void frmParametroTOV::cmdExportar_Click()
{
    selection_.gblnExportaEspecial = false;
    exportHandOver();
}

void frmParametroTOV::cmdExtrato_Click()
{
    // Unticked before the queries are built, because queryChoices and buildChoices read the
    // grouping and page break from the widgets.
    for (QCheckBox* b : {chkCc, chkIndustria, chkNomeCartao, chkCompanhia, ChkSaltaPagina})
        b->setChecked(false);
    selection_.gblnExportaEspecial = true;
    exportHandOver();
}

} // namespace qor::reports
