/*
 * Keeps the form's report boxes, grouping levels and command buttons consistent with each other.
 * Ticking a report box unticks the other reports, then shows, hides, enables or clears the widgets
 * that report uses. The code counts on each box unticked this way running its own handler in turn,
 * so later steps often restore what such a nested handler has just switched off, and their order
 * matters. Grouping works on four frames with three levels each, where a level may belong to one
 * frame only and at most three frames may be ticked.
 */
#include "reports/gui/frmParametroTOV.h"

#include "platform/ui/Ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qor::reports {

namespace {

const QString kValidationTitle = QStringLiteral("Sorbela - Vidariziz");

// Leaves the group with no button checked. Qt refuses to uncheck the checked button of an
// exclusive group, so exclusivity is lifted for that one step. The early return also protects the
// use of checkedButton(), which is null when nothing is checked.
void clearGroup(QButtonGroup* g)
{
    if (!g->checkedButton())
        return;
    g->setExclusive(false);
    g->checkedButton()->setChecked(false);
    g->setExclusive(true);
}

} // namespace

// ---- Grouping ----

QRadioButton* frmParametroTOV::option(int frame, int level) const
{
    // Rows are frames 0 to 3 and columns are levels 1 to 3, so option(1, 2) is all[1][1], optCc2.
    // Neither index is checked.
    QRadioButton* const all[4][3] = {{OptCompanhia1, OptCompanhia2, OptCompanhia3},
                                     {optCc1, optCc2, optCc3},
                                     {optNomeCartao1, optNomeCartao2, optNomeCartao3},
                                     {optIndustria1, optIndustria2, optIndustria3}};
    return all[frame][level - 1];
}

QCheckBox* frmParametroTOV::frameBox(int frame) const
{
    // Same frame order as the rows in option(); levelGroups_ is indexed by this number too, so all
    // three must change together.
    QCheckBox* const all[4] = {chkCompanhia, chkCc, chkNomeCartao, chkIndustria};
    return all[frame];
}

// Disables a level in every frame but the one that holds it. With optCc2 checked, level 2 goes off
// in frames 0, 2 and 3, while optCc2 stays enabled because a frame is never compared with itself.
void frmParametroTOV::HabilitaOpt()
{
    for (int f = 0; f < 4; ++f)
        for (int k = 1; k <= 3; ++k) {
            bool held = false;
            for (int g = 0; g < 4; ++g)
                held = held || (g != f && option(g, k)->isChecked());
            option(f, k)->setEnabled(!held);
        }
}

void frmParametroTOV::frameBox_Click(int frame)
{
    // Clearing comes before HabilitaOpt, so a frame being unticked gives its level back to the
    // others.
    clearGroup(levelGroups_[frame]);
    const bool ticked = frameBox(frame)->isChecked();
    for (int k = 1; k <= 3; ++k)
        option(frame, k)->setVisible(ticked);
    // Counts ticked frames by steps, so the handler must run exactly once for each change of the
    // box; a second run in the same state would shift the total for good.
    mbytQtdGrupos += ticked ? 1 : -1;
    HabilitaOpt();
    // The fourth frame is let in and then taken out: the count reaches 4, the message opens, and
    // it returns to 3 when the unticking below brings this handler round again.
    if (mbytQtdGrupos > 3) {
        ui::MsgBox(QStringLiteral("Escolha somente 3 opções para agrupar."), ui::OKOnly | ui::Exclamation,
                   kValidationTitle);
        frameBox(frame)->setChecked(false);
    }
}

void frmParametroTOV::levelOption_Click(int frame, int level, bool selected)
{
    if (selected) {
        for (int g = 0; g < 4; ++g)
            if (g != frame && option(g, level)->isChecked()) {
                ui::MsgBox(QStringLiteral("Opção já escolhida para outro campo."), ui::OKOnly | ui::Exclamation,
                           kValidationTitle);
                // The newcomer loses its choice and the frame that already held the level keeps
                // it. Leaving the loop here limits the user to one message.
                clearGroup(levelGroups_[frame]);
                break;
            }
    }
    // Also needed when an option is being deselected, since that frees its level for the other
    // frames.
    HabilitaOpt();
}

// ---- Report types ----

bool frmParametroTOV::lw() const
{
    return CurrentSelection().lw;
}

// chkValoreEmAtraso and chkNewReport are not counted, so with only one of those ticked the result
// is 0 and the handlers treat the form as having no main report.
int frmParametroTOV::mainTicked() const
{
    int n = 0;
    for (QCheckBox* b : {ChkCartaoCancelado, ChkSumario, chkDespesasDetalhadas, chkExtratoConta})
        n += b->isChecked() ? 1 : 0;
    return n;
}

bool frmParametroTOV::onlyTicked(QCheckBox* box) const
{
    return box->isChecked() && mainTicked() == 1;
}

void frmParametroTOV::setPeriodGroup(bool on)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label6, Label7, Label1, Label10, TxtPerRenovacaoIni, TxtPerRenovacaoFim,
                                         TxtPerCancelamentoIni, TxtPerCancelamentoFim, Frame1})
        w->setEnabled(on);
}

void frmParametroTOV::clearDates()
{
    for (QLineEdit* e : {TxtPerRenovacaoIni, TxtPerRenovacaoFim, TxtPerCancelamentoIni, TxtPerCancelamentoFim})
        e->clear();
}

// TxtSaldo is not in this list; it follows the switch only if it sits inside fraSaldo, because Qt
// disables children along with their parent.
void frmParametroTOV::setBalanceGroup(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{fraSaldo, optMaior, optMenor, optIgual, OptPositivo, OptNegativo})
        w->setEnabled(on);
}

// Changes the enabled state only and leaves ticks alone. The handlers therefore call
// Command7_Click first, so that no industry stays ticked in a list the user cannot reach.
void frmParametroTOV::setIndustryGroup(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lstIndustria, Label13, lblSelecionadosIndustria,
                                                      lblTotalIndustria, Command7, Command8})
        w->setEnabled(on);
}

// A hidden level must neither count nor order: its box goes off with it.
void frmParametroTOV::hideIndustryFrame()
{
    fraIndustria->hide();
    chkIndustria->setChecked(false);
}

void frmParametroTOV::setStatusOptions(bool shown)
{
    for (QRadioButton* o : {optAtivo, optCancelados, optTodos})
        o->setVisible(shown);
    // Hiding a radio button does not uncheck it, so the choice is dropped here. Showing the
    // options again selects none of them.
    if (!shown)
        clearGroup(statusGroup_);
}

void frmParametroTOV::hideOrderOptions()
{
    optNome->hide();
    optCartao->hide();
}

void frmParametroTOV::showOrderOptionsUnder(QCheckBox* box)
{
    // Frame2 must carry a QVBoxLayout, as the cast is unchecked. Both options are taken out before
    // the box is looked up because removal shifts positions: with them at 0 and 1 and the box at
    // 3, the box moves to 1 and they go in at 2 and 3. A box outside the layout gives index -1,
    // which puts them at the top.
    auto* l = static_cast<QVBoxLayout*>(Frame2->layout());
    l->removeWidget(optNome);
    l->removeWidget(optCartao);
    const int at = l->indexOf(box) + 1;
    l->insertWidget(at, optNome);
    l->insertWidget(at + 1, optCartao);
    optNome->setContentsMargins(16, 0, 0, 0);
    optCartao->setContentsMargins(16, 0, 0, 0);
    optNome->show();
    optCartao->show();
}

void frmParametroTOV::ChkCartaoCancelado_Click()
{
    const bool ticked = ChkCartaoCancelado->isChecked();
    if (ticked) {
        // Has to come before the steps further down: when this box goes off, chkNewReport_Click
        // disables cmdPesquisa and enables lstIndustria, and both are set again below for this
        // report.
        chkNewReport->setChecked(false);
        fraAgrupar->hide();
        for (QCheckBox* b : {ChkSumario, chkExtratoConta, chkDespesasDetalhadas, chkValoreEmAtraso})
            b->setChecked(false);
        Command7_Click();
        setIndustryGroup(false);
        if (optNome->isChecked())
            clearGroup(orderGroup_);
        hideOrderOptions();
        cmdExtrato->hide();
    }
    if (onlyTicked(ChkCartaoCancelado)) {
        cmdPesquisa->setEnabled(true);
        cmdExportar->setEnabled(true);
        setStatusOptions(true);
        setPeriodGroup(true);
        // This report takes no balance condition, so the typed amount is removed before its group
        // is disabled.
        TxtSaldo->clear();
        setBalanceGroup(false);
        cmdExtrato->hide();
    }
    if (mainTicked() == 0) {
        cmdPesquisa->setEnabled(false);
        cmdExportar->setEnabled(false);
        setStatusOptions(false);
        setPeriodGroup(true);
        setBalanceGroup(true);
        Command7_Click();
        setIndustryGroup(true);
        cmdExtrato->hide();
    }
    // Covers the case where another main report replaces this one: mainTicked() is then 1, the
    // branch above is skipped, and the status options would otherwise stay on screen.
    if (!ticked) {
        setStatusOptions(false);
        cmdExtrato->hide();
    }
}

void frmParametroTOV::ChkSumario_Click()
{
    const bool ticked = ChkSumario->isChecked();
    if (ticked) {
        chkNewReport->setChecked(false);
        // Can be shown before the other boxes are unticked because this box keeps mainTicked() at
        // 1 or more, so none of their handlers reaches the branch that hides the grouping.
        fraAgrupar->show();
        hideIndustryFrame();
        for (QCheckBox* b : {ChkCartaoCancelado, chkExtratoConta, chkDespesasDetalhadas})
            b->setChecked(false);
        clearDates();
        Command7_Click();
        setIndustryGroup(false);
        if (optNome->isChecked())
            clearGroup(orderGroup_);
        hideOrderOptions();
        cmdExtrato->hide();
        // Must stay ahead of the next branch: chkValoreEmAtraso_Click disables cmdPesquisa when
        // its box goes off, and the branch enables it again.
        chkValoreEmAtraso->setChecked(false);
    }
    if (onlyTicked(ChkSumario)) {
        cmdPesquisa->setEnabled(true);
        cmdExportar->setEnabled(true);
        setPeriodGroup(false);
        setBalanceGroup(true);
        cmdExtrato->hide();
    }
    if (mainTicked() == 0) {
        cmdPesquisa->setEnabled(false);
        cmdExportar->setEnabled(false);
        setPeriodGroup(true);
        fraAgrupar->hide();
        hideIndustryFrame();
        Command7_Click();
        setIndustryGroup(true);
        cmdExtrato->hide();
    }
    // Kept last so that it overrides the export button, balance frame and grouping switched on
    // above.
    if (ticked && lw()) {
        cmdExportar->setEnabled(false);
        cmdExtrato->setEnabled(false);
        fraSaldo->setEnabled(false);
        fraAgrupar->hide();
    }
}

void frmParametroTOV::chkDespesasDetalhadas_Click()
{
    const bool ticked = chkDespesasDetalhadas->isChecked();
    if (ticked) {
        chkNewReport->setChecked(false);
        fraAgrupar->show();
        fraIndustria->show();
        for (QCheckBox* b : {ChkCartaoCancelado, chkExtratoConta, ChkSumario, chkValoreEmAtraso})
            b->setChecked(false);
        clearDates();
        Command7_Click();
        setIndustryGroup(true);
        // Follows the unticking loop because chkExtratoConta_Click, on losing its tick, clears
        // optNome and hides both order options.
        optNome->setChecked(true);
        showOrderOptionsUnder(chkDespesasDetalhadas);
        cmdExtrato->hide();
    } else {
        clearGroup(orderGroup_);
        hideOrderOptions();
        cmdExtrato->hide();
    }
    if (onlyTicked(chkDespesasDetalhadas)) {
        cmdPesquisa->setEnabled(true);
        cmdExportar->setEnabled(true);
        setPeriodGroup(false);
        setBalanceGroup(true);
        cmdExtrato->hide();
    }
    if (mainTicked() == 0) {
        cmdPesquisa->setEnabled(false);
        cmdExportar->setEnabled(false);
        setPeriodGroup(true);
        fraAgrupar->hide();
        hideIndustryFrame();
        cmdExtrato->hide();
    }
    if (ticked && lw()) {
        cmdExportar->setEnabled(false);
        cmdExtrato->setEnabled(false);
        // Frame1 was just disabled by setPeriodGroup(false), and chkValoreEmAtraso_Click may have
        // disabled all five in this mode. The date fields were disabled one by one, so enabling
        // Frame1 does not bring them back.
        for (QWidget* w : std::initializer_list<QWidget*>{Frame1, lstCompanhia, lstIndustria, Label12, Label13})
            w->setEnabled(true);
        fraSaldo->setEnabled(false);
    }
}

void frmParametroTOV::chkExtratoConta_Click()
{
    const bool ticked = chkExtratoConta->isChecked();
    if (ticked) {
        chkNewReport->setChecked(false);
        fraAgrupar->hide();
        for (QCheckBox* b : {ChkCartaoCancelado, ChkSumario, chkDespesasDetalhadas, chkValoreEmAtraso})
            b->setChecked(false);
        clearDates();
        Command7_Click();
        setIndustryGroup(false);
        optNome->setChecked(true);
        showOrderOptionsUnder(chkExtratoConta);
        // Of the handlers here only this one shows cmdExtrato; the others hide it, so it comes
        // after their boxes are unticked.
        cmdExtrato->show();
    } else {
        if (optNome->isChecked())
            clearGroup(orderGroup_);
        hideOrderOptions();
        cmdExtrato->hide();
    }
    if (onlyTicked(chkExtratoConta)) {
        cmdPesquisa->setEnabled(true);
        cmdExportar->setEnabled(true);
        setPeriodGroup(false);
        setBalanceGroup(true);
        cmdExtrato->show();
    }
    if (mainTicked() == 0) {
        cmdPesquisa->setEnabled(false);
        cmdExportar->setEnabled(false);
        setPeriodGroup(true);
        Command7_Click();
        setIndustryGroup(true);
        cmdExtrato->hide();
    }
}

void frmParametroTOV::chkValoreEmAtraso_Click()
{
    const bool ticked = chkValoreEmAtraso->isChecked();
    if (ticked) {
        chkNewReport->setChecked(false);
        // The other boxes first: the one unticked last hides the grouping when no main box is left.
        for (QCheckBox* b : {ChkCartaoCancelado, chkExtratoConta, ChkSumario, chkDespesasDetalhadas})
            b->setChecked(false);
        fraAgrupar->show();
        fraIndustria->show();
        // Set after the loop, since the handler of the last main box to go off finds mainTicked()
        // at 0 and disables the button.
        cmdPesquisa->setEnabled(true);
    } else {
        cmdPesquisa->setEnabled(false);
    }
    if (ticked && lw()) {
        cmdExportar->setEnabled(false);
        cmdExtrato->setEnabled(false);
        for (QWidget* w :
             std::initializer_list<QWidget*>{Frame1, lstCompanhia, lstIndustria, Label12, Label13, fraSaldo})
            w->setEnabled(false);
    }
}

void frmParametroTOV::chkNewReport_Click()
{
    const bool ticked = chkNewReport->isChecked();
    if (ticked) {
        for (QCheckBox* b : {ChkCartaoCancelado, ChkSumario, chkDespesasDetalhadas, chkExtratoConta, chkValoreEmAtraso})
            b->setChecked(false);
    }
    // Also after the loop, for the same reason: the nested handlers may just have disabled the
    // button.
    cmdPesquisa->setEnabled(ticked);
    lstCompanhia->setEnabled(!ticked);
    // isEnabled() gives the effective state, so if a parent of lstCompanhia is disabled these four
    // lists go off too, even with the box unticked.
    for (CheckList* l : {lstNumCartao, lstMatricula, lstIndustria, lstNome})
        l->setEnabled(lstCompanhia->isEnabled());
}

} // namespace qor::reports
