#pragma once
// The report window "Relatório de Resultados de Importação": report types, filters, grouping
// levels; "Visualizar" builds and previews a report, the export buttons hand the same queries to
// the export assistant.
#include "core/ReportQueries.h"
#include "core/Router.h"
#include "reports/Builders.h"
#include "reports/FilterLists.h"
#include "reports/Session.h"
#include "reports/gui/CheckList.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace qor::reports {

// Opens the window modally for the current history selection (after "Selecione uma linha ..."
// when there is none). A window hidden by an export is shown again as it was for the same
// statement and reloaded for another. Returns the dialog's result.
int OpenReportWindow(QWidget* parent);

// The report window (the history's double click and "&Imprimir...") through the router.
void RegisterReportsWindows(core::Router& router);

class frmParametroTOV : public QDialog {
    Q_OBJECT
public:
    // Loads the window for the current selection (fills the lists).
    explicit frmParametroTOV(QWidget* parent = nullptr);
    ~frmParametroTOV() override;

    // What the openers do before showing it: the file in the status bar and the report boxes
    // offered for its kind.
    void PrepareForOpening();
    // The file the window was loaded for.
    const QString& loadedFile() const { return file_; }
    QString statusText() const;
    // Hidden by an export button: kept loaded for the export assistant.
    bool keptForExport() const { return keptForExport_; }
    // The queries as last built, the report types ticked and the export chosen, as handed to the
    // export assistant.
    const core::ReportSelection& selection() const { return selection_; }

    // Selection texts and value lists of a list.
    void SelectAll(CheckList* list, int flag);
    int Selected(CheckList* list) const;
    QString StrSelected(CheckList* list) const;
    QString StrSelected2(CheckList* list) const;
    QString SelectedTextObject(CheckList* list) const;
    QString SelectedTextObject2(CheckList* list) const;
    QString SelectedTextObject3(CheckList* list) const;
    QVariantList SelectedData(CheckList* list) const;
    QStringList SelectedTexts(CheckList* list) const;
    QStringList SelectedCodes(CheckList* list) const;

    void MontaListas();
    // Enables each level option exactly while no other frame holds its level.
    void HabilitaOpt();

    // "Visualizar"; false when a check refused the input or the run failed before its queries.
    bool cmdPesquisa_Click();
    void cmdExportar_Click();
    void cmdExtrato_Click();
    void CmdFecha_Click();

    // Report types.
    QGroupBox* Frame2;
    QCheckBox* ChkCartaoCancelado;
    QCheckBox* ChkSumario;
    QCheckBox* chkDespesasDetalhadas;
    QCheckBox* chkExtratoConta;
    QRadioButton* optNome;
    QRadioButton* optCartao;
    QRadioButton* optAtivo;
    QRadioButton* optCancelados;
    QRadioButton* optTodos;
    QCheckBox* chkValoreEmAtraso;
    QCheckBox* chkNewReport;

    // Grouping.
    QGroupBox* fraAgrupar;
    QGroupBox* fraCompanhia;
    QGroupBox* fraCc;
    QGroupBox* fraNomeCartao;
    QGroupBox* fraIndustria;
    QGroupBox* Frame4;
    QCheckBox* chkCompanhia;
    QCheckBox* chkCc;
    QCheckBox* chkNomeCartao;
    QCheckBox* chkIndustria;
    QCheckBox* ChkSaltaPagina;
    QRadioButton *OptCompanhia1, *OptCompanhia2, *OptCompanhia3;
    QRadioButton *optCc1, *optCc2, *optCc3;
    QRadioButton *optNomeCartao1, *optNomeCartao2, *optNomeCartao3;
    QRadioButton *optIndustria1, *optIndustria2, *optIndustria3;

    // Filters.
    QGroupBox* FrmFiltro;
    QGroupBox* Frame1;
    QLabel *Label6, *Label1, *Label7, *Label10;
    QLineEdit *TxtPerRenovacaoIni, *TxtPerRenovacaoFim, *TxtPerCancelamentoIni, *TxtPerCancelamentoFim;
    CheckList *lstCompanhia, *lstCc, *lstNome, *lstNumCartao, *lstMatricula, *lstIndustria;
    QLabel *Label12, *Label13;
    QLabel *lblTotalCompanhia, *lblSelecionadosCompanhia, *lblTotalCc, *lblSelecionadosCc, *lblTotalNome,
        *lblSelecionadosNome, *lblTotalNumCartao, *lblSelecionadosNumCartao, *lblTotalMatricula,
        *lblSelecionadosMatricula, *lblTotalIndustria, *lblSelecionadosIndustria;
    QPushButton *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Command8, *Command9, *Command10,
        *cmdSelecionar, *cmdDeselecionarNome, *cmdDeselecionarNumCartao;
    QGroupBox* fraSaldo;
    QRadioButton *optMenor, *optMaior, *optIgual, *OptNegativo, *OptPositivo;
    QLineEdit* TxtSaldo;
    QLabel* Label9;

    QPushButton* cmdPesquisa;
    QPushButton* cmdExportar;
    QPushButton* cmdExtrato;
    QPushButton* CmdFecha;
    QStatusBar* StatusBar1;

    // Window state.
    bool mblnModoExportacao = false;
    int mbytQtdGrupos = 0;
    QString mstrGrupo1, mstrGrupo2, mstrGrupo3;
    bool mblnSelecionandoCompanhia = false, mblnSelecionandoCc = false, mblnSelecionandoNome = false,
         mblnSelecionandoNumCartao = false, mblnSelecionandoMatricula = false;

public slots:
    void ChkCartaoCancelado_Click();
    void ChkSumario_Click();
    void chkDespesasDetalhadas_Click();
    void chkExtratoConta_Click();
    void chkValoreEmAtraso_Click();
    void chkNewReport_Click();

    void lstCompanhia_ItemCheck(int item);
    void lstCc_ItemCheck(int item);
    void lstNome_ItemCheck(int item);
    void lstNumCartao_ItemCheck(int item);
    void lstMatricula_ItemCheck(int item);
    void lstIndustria_ItemCheck(int item);
    void Command7_Click();

protected:
    void reject() override;

private:
    void buildUi();
    QWidget* buildReportTypes();
    QWidget* buildGrouping();
    QWidget* buildFilters();
    QWidget* buildButtons();

    // Report types.
    int mainTicked() const;
    bool onlyTicked(QCheckBox* box) const;
    void setPeriodGroup(bool on);
    void clearDates();
    void setBalanceGroup(bool on);
    void setIndustryGroup(bool on);
    void hideIndustryFrame();
    void setStatusOptions(bool shown);
    void hideOrderOptions();
    void showOrderOptionsUnder(QCheckBox* box);
    bool lw() const;

    // Grouping.
    void frameBox_Click(int frame);
    void levelOption_Click(int frame, int level, bool selected);
    QRadioButton* option(int frame, int level) const;
    QCheckBox* frameBox(int frame) const;

    // Lists.
    void fill(CheckList* list, FilterList which, const Narrowing& narrowing);
    void counts(CheckList* list);
    void cardListTicked(CheckList* list, bool guard, CheckList* first, CheckList* second);
    void tickAll(CheckList* list, bool* guard, bool tick, void (frmParametroTOV::*handler)(int), bool skipEmpty);
    QLabel* totalLabel(CheckList* list) const;
    QLabel* selectedLabel(CheckList* list) const;

    // Queries and reports.
    QueryChoices queryChoices(const QString& file) const;
    BuildChoices buildChoices() const;
    void runReport(ReportKind kind, const core::ReportQuery& query);
    void exportHandOver();

    QString file_;
    bool keptForExport_ = false;
    core::ReportSelection selection_;
    QLabel* panel1_ = nullptr;
    QButtonGroup* statusGroup_;
    QButtonGroup* orderGroup_;
    QButtonGroup* comparisonGroup_;
    QButtonGroup* signGroup_;
    QButtonGroup* levelGroups_[4];
};

} // namespace qor::reports
