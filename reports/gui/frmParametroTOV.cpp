#include "reports/gui/frmParametroTOV.h"

#include "core/Databases.h"
#include "core/Session.h"
#include "core/TextHelpers.h"
#include "platform/report/gui/Preview.h"
#include "platform/ui/Ui.h"
#include "reports/Mode.h"
#include "reports/gui/WorkbookMembers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qor::reports {

namespace {

const QString kValidationTitle = QStringLiteral("Sorbela - Vidariziz");
const QString kNoticeTitle = QStringLiteral("Aviso!!!");

template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QCheckBox* checkBox(const QString& name, const QString& caption)
{
    return named(new QCheckBox(caption), name);
}
QRadioButton* radio(const QString& name, const QString& caption)
{
    return named(new QRadioButton(caption), name);
}
QLabel* label(const QString& name, const QString& caption)
{
    return named(new QLabel(caption), name);
}

QPushButton* button(const QString& name, const QString& caption, const QString& tip)
{
    auto* b = named(new QPushButton(caption), name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

// The picture of a ticked or an empty check box for the tick-all and untick-all buttons.
QIcon checkIcon(QWidget* w, bool ticked)
{
    QPixmap pix(13, 13);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    QStyleOptionButton o;
    o.rect = pix.rect();
    o.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p, w);
    return QIcon(pix);
}

QLineEdit* dateBox(const QString& name)
{
    auto* e = named(new QLineEdit, name);
    e->setInputMask(QStringLiteral("99/99/9999;_"));
    e->setMaximumWidth(90);
    return e;
}

void clearGroup(QButtonGroup* g)
{
    if (!g->checkedButton())
        return;
    g->setExclusive(false);
    g->checkedButton()->setChecked(false);
    g->setExclusive(true);
}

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
    kept = nullptr;
    w->PrepareForOpening();
    const int result = ui::ExecDialog(w);
    if (w->keptForExport())
        kept = w;
    else
        delete w;
    return result;
}

frmParametroTOV::frmParametroTOV(QWidget* parent) : QDialog(parent), file_(CurrentSelection().file)
{
    setObjectName(QStringLiteral("frmParametroTOV"));
    setWindowTitle(QStringLiteral("Relatório de Resultados de Importação"));
    buildUi();

    // Form_Load.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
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
    keptForExport_ = false;
    panel1_->setText(QStringLiteral("Arquivo Selecionado: ") + file_);
    if (ModeOf(file_) == Mode::SummaryGroup)
        return;
    const bool lwFile = file_.contains(QLatin1String("LW"));
    ChkCartaoCancelado->setEnabled(!lwFile);
    chkExtratoConta->setEnabled(!lwFile);
    chkValoreEmAtraso->setVisible(lwFile);
}

QString frmParametroTOV::statusText() const
{
    return panel1_->text();
}

void frmParametroTOV::reject()
{
    CmdFecha_Click();
}

void frmParametroTOV::CmdFecha_Click()
{
    keptForExport_ = false;
    QDialog::reject();
}

// ---- Layout ----

void frmParametroTOV::buildUi()
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* leftColumn = new QWidget;
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(buildReportTypes());
    chkValoreEmAtraso = checkBox("chkValoreEmAtraso", "Valores em atraso");
    chkNewReport = checkBox("chkNewReport", "Relatório Centro Custo");
    left->addWidget(chkValoreEmAtraso);
    left->addWidget(chkNewReport);
    left->addWidget(buildGrouping());
    left->addStretch();
    // Wide enough for the grouping with its levels, which come and go with the report type.
    leftColumn->setFixedWidth(std::max(leftColumn->sizeHint().width(), fraAgrupar->sizeHint().width()));
    top->addWidget(leftColumn);
    top->addWidget(buildFilters(), 1);
    top->addWidget(buildButtons());
    main->addLayout(top);
    StatusBar1 = named(new QStatusBar, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    panel1_ = label("StatusBar1Panel1", {});
    StatusBar1->addWidget(panel1_, 1);
    main->addWidget(StatusBar1);

    connect(ChkCartaoCancelado, &QCheckBox::toggled, this, &frmParametroTOV::ChkCartaoCancelado_Click);
    connect(ChkSumario, &QCheckBox::toggled, this, &frmParametroTOV::ChkSumario_Click);
    connect(chkDespesasDetalhadas, &QCheckBox::toggled, this, &frmParametroTOV::chkDespesasDetalhadas_Click);
    connect(chkExtratoConta, &QCheckBox::toggled, this, &frmParametroTOV::chkExtratoConta_Click);
    connect(chkValoreEmAtraso, &QCheckBox::toggled, this, &frmParametroTOV::chkValoreEmAtraso_Click);
    connect(chkNewReport, &QCheckBox::toggled, this, &frmParametroTOV::chkNewReport_Click);
}

QWidget* frmParametroTOV::buildReportTypes()
{
    Frame2 = named(new QGroupBox(QStringLiteral("Tipos de relatório")), "Frame2");
    Frame2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* l = new QVBoxLayout(Frame2);
    ChkCartaoCancelado = checkBox("ChkCartaoCancelado", "Relatório de cartões");
    optAtivo = radio("optAtivo", "Ativos");
    optCancelados = radio("optCancelados", "Cancelados");
    optTodos = radio("optTodos", "Ativos/Cancelados");
    ChkSumario = checkBox("ChkSumario", "Sumário de gastos");
    chkDespesasDetalhadas = checkBox("chkDespesasDetalhadas", "Despesas Detalhadas");
    optNome = radio("optNome", "Por Nome");
    optCartao = radio("optCartao", "Por Cartão");
    chkExtratoConta = checkBox("chkExtratoConta", "Extrato de Conta");
    l->addWidget(ChkCartaoCancelado);
    for (QRadioButton* o : {optAtivo, optCancelados, optTodos}) {
        o->setContentsMargins(16, 0, 0, 0);
        l->addWidget(o);
    }
    l->addWidget(ChkSumario);
    l->addWidget(chkDespesasDetalhadas);
    l->addWidget(optNome);
    l->addWidget(optCartao);
    l->addWidget(chkExtratoConta);
    optNome->hide();
    optCartao->hide();
    statusGroup_ = new QButtonGroup(this);
    for (QRadioButton* o : {optAtivo, optCancelados, optTodos})
        statusGroup_->addButton(o);
    orderGroup_ = new QButtonGroup(this);
    orderGroup_->addButton(optNome);
    orderGroup_->addButton(optCartao);
    return Frame2;
}

QWidget* frmParametroTOV::buildGrouping()
{
    fraAgrupar = named(new QGroupBox(QStringLiteral("Agrupar por")), "fraAgrupar");
    auto* l = new QVBoxLayout(fraAgrupar);
    const char* names[4][2] = {{"fraCompanhia", "Companhia"},
                               {"fraCc", "Centro de Custo"},
                               {"fraNomeCartao", "Nome/Cartão"},
                               {"fraIndustria", "Indústria"}};
    const char* boxes[4] = {"chkCompanhia", "chkCc", "chkNomeCartao", "chkIndustria"};
    const char* options[4] = {"OptCompanhia", "optCc", "optNomeCartao", "optIndustria"};
    QGroupBox* frames[4];
    QCheckBox* checks[4];
    QRadioButton* opts[4][3];
    for (int f = 0; f < 4; ++f) {
        frames[f] = named(new QGroupBox(QString::fromUtf8(names[f][1])), QString::fromUtf8(names[f][0]));
        auto* row = new QHBoxLayout(frames[f]);
        const QString caption = QString::fromUtf8(names[f][1]);
        // A frame inside another is otherwise announced by the outer frame's title.
        frames[f]->setAccessibleName(QStringLiteral("Nível de agrupamento: ") + caption);
        checks[f] = checkBox(QString::fromUtf8(boxes[f]), {});
        checks[f]->setAccessibleName(QStringLiteral("Agrupar por ") + caption);
        row->addWidget(checks[f]);
        levelGroups_[f] = new QButtonGroup(this);
        for (int k = 0; k < 3; ++k) {
            opts[f][k] = radio(QString::fromUtf8(options[f]) + QString::number(k + 1), QString::number(k + 1));
            opts[f][k]->setAccessibleName(caption + QStringLiteral(": nível ") + QString::number(k + 1));
            QSizePolicy keep = opts[f][k]->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            opts[f][k]->setSizePolicy(keep);
            opts[f][k]->hide();
            levelGroups_[f]->addButton(opts[f][k]);
            row->addWidget(opts[f][k]);
            connect(opts[f][k], &QRadioButton::toggled, this,
                    [this, f, k](bool on) { levelOption_Click(f, k + 1, on); });
        }
        row->addStretch();
        l->addWidget(frames[f]);
        connect(checks[f], &QCheckBox::toggled, this, [this, f] { frameBox_Click(f); });
    }
    fraCompanhia = frames[0];
    fraCc = frames[1];
    fraNomeCartao = frames[2];
    fraIndustria = frames[3];
    chkCompanhia = checks[0];
    chkCc = checks[1];
    chkNomeCartao = checks[2];
    chkIndustria = checks[3];
    OptCompanhia1 = opts[0][0], OptCompanhia2 = opts[0][1], OptCompanhia3 = opts[0][2];
    optCc1 = opts[1][0], optCc2 = opts[1][1], optCc3 = opts[1][2];
    optNomeCartao1 = opts[2][0], optNomeCartao2 = opts[2][1], optNomeCartao3 = opts[2][2];
    optIndustria1 = opts[3][0], optIndustria2 = opts[3][1], optIndustria3 = opts[3][2];

    Frame4 = named(new QGroupBox(QStringLiteral("Salto de página")), "Frame4");
    Frame4->setAccessibleName(QStringLiteral("Salto de página"));
    ChkSaltaPagina = checkBox("ChkSaltaPagina", "Pelo 1º agrupamento");
    Frame4->setStyleSheet(QStringLiteral("QGroupBox, QCheckBox { color: red; }"));
    (new QVBoxLayout(Frame4))->addWidget(ChkSaltaPagina);
    l->addWidget(Frame4);
    fraAgrupar->hide();
    fraIndustria->hide();
    return fraAgrupar;
}

QWidget* frmParametroTOV::buildFilters()
{
    FrmFiltro = named(new QGroupBox(QStringLiteral("Filtrar por")), "FrmFiltro");
    auto* l = new QVBoxLayout(FrmFiltro);

    Frame1 = named(new QGroupBox(QStringLiteral("Período")), "Frame1");
    Frame1->setAccessibleName(QStringLiteral("Filtrar por período"));
    auto* periods = new QGridLayout(Frame1);
    Label6 = label("Label6", "De renovação");
    TxtPerRenovacaoIni = dateBox("TxtPerRenovacaoIni");
    Label1 = label("Label1", "a");
    TxtPerRenovacaoFim = dateBox("TxtPerRenovacaoFim");
    Label7 = label("Label7", "De cancelamento");
    TxtPerCancelamentoIni = dateBox("TxtPerCancelamentoIni");
    Label10 = label("Label10", "a");
    TxtPerCancelamentoFim = dateBox("TxtPerCancelamentoFim");
    periods->addWidget(Label6, 0, 0);
    periods->addWidget(TxtPerRenovacaoIni, 0, 1);
    periods->addWidget(Label1, 0, 2);
    periods->addWidget(TxtPerRenovacaoFim, 0, 3);
    periods->addWidget(Label7, 1, 0);
    periods->addWidget(TxtPerCancelamentoIni, 1, 1);
    periods->addWidget(Label10, 1, 2);
    periods->addWidget(TxtPerCancelamentoFim, 1, 3);
    periods->setColumnStretch(4, 1);
    TxtPerRenovacaoIni->setAccessibleName(QStringLiteral("De renovação: início"));
    TxtPerRenovacaoFim->setAccessibleName(QStringLiteral("De renovação: fim"));
    TxtPerCancelamentoIni->setAccessibleName(QStringLiteral("De cancelamento: início"));
    TxtPerCancelamentoFim->setAccessibleName(QStringLiteral("De cancelamento: fim"));
    l->addWidget(Frame1);

    auto* grid = new QGridLayout;
    struct Spec {
        CheckList** list;
        const char* name;
        QLabel** caption;
        const char* captionName;
        const char* captionText;
        QLabel** total;
        QLabel** selected;
        const char* suffix;
        QPushButton** tick;
        const char* tickName;
        QPushButton** untick;
        const char* untickName;
        int row, column;
    };
    QLabel *ccCaption, *nomeCaption, *cartaoCaption, *matriculaCaption;
    const Spec specs[6] = {
        {&lstCompanhia, "lstCompanhia", &Label12, "Label12", "Companhia", &lblTotalCompanhia, &lblSelecionadosCompanhia,
         "Companhia", &Command10, "Command10", &Command9, "Command9", 0, 0},
        {&lstNumCartao, "lstNumCartao", &cartaoCaption, "Label16", "Número do cartão", &lblTotalNumCartao,
         &lblSelecionadosNumCartao, "NumCartao", &Command2, "Command2", &cmdDeselecionarNumCartao,
         "cmdDeselecionarNumCartao", 0, 1},
        {&lstCc, "lstCc", &ccCaption, "Label14", "Centro de Custo", &lblTotalCc, &lblSelecionadosCc, "Cc", &Command4,
         "Command4", &Command3, "Command3", 1, 0},
        {&lstMatricula, "lstMatricula", &matriculaCaption, "Label17", "Matrícula", &lblTotalMatricula,
         &lblSelecionadosMatricula, "Matricula", &Command6, "Command6", &Command5, "Command5", 1, 1},
        {&lstNome, "lstNome", &nomeCaption, "Label15", "Nome", &lblTotalNome, &lblSelecionadosNome, "Nome",
         &cmdSelecionar, "cmdSelecionar", &cmdDeselecionarNome, "cmdDeselecionarNome", 2, 0},
        {&lstIndustria, "lstIndustria", &Label13, "Label13", "Indústria", &lblTotalIndustria, &lblSelecionadosIndustria,
         "Industria", &Command8, "Command8", &Command7, "Command7", 2, 1},
    };
    for (const Spec& s : specs) {
        auto* cell = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        *s.caption = label(QString::fromUtf8(s.captionName), QString::fromUtf8(s.captionText));
        *s.tick = button(QString::fromUtf8(s.tickName), {}, QStringLiteral("Selecionar Todos ..."));
        *s.untick = button(QString::fromUtf8(s.untickName), {}, QStringLiteral("Cancelar Seleção ..."));
        (*s.tick)->setIcon(checkIcon(this, true));
        (*s.untick)->setIcon(checkIcon(this, false));
        // Icon-only: a screen reader would otherwise read the frame's title for all twelve.
        const QString caption = (*s.caption)->text();
        (*s.tick)->setAccessibleName(QStringLiteral("Selecionar Todos: ") + caption);
        (*s.untick)->setAccessibleName(QStringLiteral("Cancelar Seleção: ") + caption);
        head->addWidget(*s.caption);
        head->addStretch();
        head->addWidget(*s.tick);
        head->addWidget(*s.untick);
        cell->addLayout(head);
        *s.list = new CheckList(QString::fromUtf8(s.name));
        (*s.list)->setMinimumSize(230, 90);
        (*s.list)->setAccessibleName(caption);
        cell->addWidget(*s.list);
        auto* foot = new QHBoxLayout;
        *s.total = label(QStringLiteral("lblTotal") + QString::fromUtf8(s.suffix), QStringLiteral("Total 0"));
        *s.selected =
            label(QStringLiteral("lblSelecionados") + QString::fromUtf8(s.suffix), QStringLiteral("Selecionados 0"));
        (*s.selected)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        foot->addWidget(*s.total);
        foot->addStretch();
        foot->addWidget(*s.selected);
        cell->addLayout(foot);
        grid->addLayout(cell, s.row, s.column);
    }
    l->addLayout(grid);

    connect(lstCompanhia, &CheckList::itemCheck, this, &frmParametroTOV::lstCompanhia_ItemCheck);
    connect(lstCc, &CheckList::itemCheck, this, &frmParametroTOV::lstCc_ItemCheck);
    connect(lstNome, &CheckList::itemCheck, this, &frmParametroTOV::lstNome_ItemCheck);
    connect(lstNumCartao, &CheckList::itemCheck, this, &frmParametroTOV::lstNumCartao_ItemCheck);
    connect(lstMatricula, &CheckList::itemCheck, this, &frmParametroTOV::lstMatricula_ItemCheck);
    connect(lstIndustria, &CheckList::itemCheck, this, &frmParametroTOV::lstIndustria_ItemCheck);
    auto wire = [this](QPushButton* b, CheckList* list, bool* guard, bool tick, void (frmParametroTOV::*h)(int),
                       bool skipEmpty) {
        connect(b, &QPushButton::clicked, this, [=, this] { tickAll(list, guard, tick, h, skipEmpty); });
    };
    wire(Command4, lstCc, &mblnSelecionandoCc, true, &frmParametroTOV::lstCc_ItemCheck, true);
    wire(Command3, lstCc, &mblnSelecionandoCc, false, &frmParametroTOV::lstCc_ItemCheck, true);
    wire(cmdSelecionar, lstNome, &mblnSelecionandoNome, true, &frmParametroTOV::lstNome_ItemCheck, true);
    wire(cmdDeselecionarNome, lstNome, &mblnSelecionandoNome, false, &frmParametroTOV::lstNome_ItemCheck, true);
    wire(Command2, lstNumCartao, &mblnSelecionandoNumCartao, true, &frmParametroTOV::lstNumCartao_ItemCheck, true);
    wire(cmdDeselecionarNumCartao, lstNumCartao, &mblnSelecionandoNumCartao, false,
         &frmParametroTOV::lstNumCartao_ItemCheck, true);
    wire(Command6, lstMatricula, &mblnSelecionandoMatricula, true, &frmParametroTOV::lstMatricula_ItemCheck, true);
    wire(Command5, lstMatricula, &mblnSelecionandoMatricula, false, &frmParametroTOV::lstMatricula_ItemCheck, true);
    wire(Command10, lstCompanhia, &mblnSelecionandoCompanhia, true, &frmParametroTOV::lstCompanhia_ItemCheck, false);
    wire(Command9, lstCompanhia, &mblnSelecionandoCompanhia, false, &frmParametroTOV::lstCompanhia_ItemCheck, false);
    wire(Command8, lstIndustria, nullptr, true, nullptr, false);
    connect(Command7, &QPushButton::clicked, this, &frmParametroTOV::Command7_Click);

    fraSaldo = named(new QGroupBox(QStringLiteral("Saldo")), "fraSaldo");
    fraSaldo->setAccessibleName(QStringLiteral("Filtrar por saldo"));
    auto* saldo = new QHBoxLayout(fraSaldo);
    auto* comparison = new QWidget;
    auto* cl = new QVBoxLayout(comparison);
    cl->setContentsMargins(0, 0, 0, 0);
    optMenor = radio("optMenor", "Menor que");
    optMaior = radio("optMaior", "Maior que");
    optIgual = radio("optIgual", "Igual a");
    comparisonGroup_ = new QButtonGroup(this);
    for (QRadioButton* o : {optMenor, optMaior, optIgual}) {
        cl->addWidget(o);
        comparisonGroup_->addButton(o);
    }
    auto* sign = new QWidget;
    auto* sl = new QVBoxLayout(sign);
    sl->setContentsMargins(0, 0, 0, 0);
    OptNegativo = radio("OptNegativo", "Negativo");
    OptPositivo = radio("OptPositivo", "Positivo");
    signGroup_ = new QButtonGroup(this);
    for (QRadioButton* o : {OptNegativo, OptPositivo}) {
        sl->addWidget(o);
        signGroup_->addButton(o);
    }
    optMaior->setChecked(true);
    OptPositivo->setChecked(true);
    TxtSaldo = named(new QLineEdit, "TxtSaldo");
    Label9 = label("Label9", "Ex.: (120,05)");
    auto* value = new QVBoxLayout;
    value->addWidget(TxtSaldo);
    value->addWidget(Label9);
    saldo->addWidget(comparison);
    saldo->addWidget(sign);
    saldo->addLayout(value);
    l->addWidget(fraSaldo);
    return FrmFiltro;
}

QWidget* frmParametroTOV::buildButtons()
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    cmdPesquisa = button("cmdPesquisa", "Visualizar", "Abre a janela de visualização do relatório...");
    cmdExportar = button("cmdExportar", "Exportar", "Exporta os dados conforme o filtro...");
    cmdExtrato = button("cmdExtrato", "Exportar Mult. Arquivos", "Exporta Múltiplos Arquivos ...");
    CmdFecha = button("CmdFecha", "Fechar", "Fecha a tela ...");
    int width = 0;
    for (QPushButton* b : {cmdPesquisa, cmdExportar, cmdExtrato, CmdFecha}) {
        l->addWidget(b);
        width = std::max(width, b->sizeHint().width());
    }
    // As wide as "Exportar Mult. Arquivos" from the start, so showing it moves nothing.
    w->setFixedWidth(width + l->contentsMargins().left() + l->contentsMargins().right());
    l->addStretch();
    connect(cmdPesquisa, &QPushButton::clicked, this, [this] { cmdPesquisa_Click(); });
    connect(cmdExportar, &QPushButton::clicked, this, &frmParametroTOV::cmdExportar_Click);
    connect(cmdExtrato, &QPushButton::clicked, this, &frmParametroTOV::cmdExtrato_Click);
    connect(CmdFecha, &QPushButton::clicked, this, &frmParametroTOV::CmdFecha_Click);
    return w;
}

// ---- Selection texts ----

void frmParametroTOV::SelectAll(CheckList* list, int flag)
{
    list->setAllChecked(flag == 1);
}
int frmParametroTOV::Selected(CheckList* list) const
{
    return reports::Selected(list->items());
}
QString frmParametroTOV::StrSelected(CheckList* list) const
{
    return reports::StrSelected(list->items());
}
QString frmParametroTOV::StrSelected2(CheckList* list) const
{
    return reports::StrSelected2(list->items());
}
QString frmParametroTOV::SelectedTextObject(CheckList* list) const
{
    return reports::SelectedTextObject(list->items());
}
QString frmParametroTOV::SelectedTextObject2(CheckList* list) const
{
    return reports::SelectedTextObject2(list->items());
}
QString frmParametroTOV::SelectedTextObject3(CheckList* list) const
{
    return reports::SelectedTextObject3(list->items());
}
QVariantList frmParametroTOV::SelectedData(CheckList* list) const
{
    return reports::SelectedData(list->items());
}
QStringList frmParametroTOV::SelectedTexts(CheckList* list) const
{
    return reports::SelectedTexts(list->items());
}
QStringList frmParametroTOV::SelectedCodes(CheckList* list) const
{
    return reports::SelectedCodes(list->items());
}

// ---- Filter lists ----

QLabel* frmParametroTOV::totalLabel(CheckList* list) const
{
    return findChild<QLabel*>(QStringLiteral("lblTotal") + list->objectName().mid(3));
}

QLabel* frmParametroTOV::selectedLabel(CheckList* list) const
{
    return findChild<QLabel*>(QStringLiteral("lblSelecionados") + list->objectName().mid(3));
}

void frmParametroTOV::counts(CheckList* list)
{
    totalLabel(list)->setText(QStringLiteral("Total ") + QString::number(list->count()));
    selectedLabel(list)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(list)));
}

void frmParametroTOV::fill(CheckList* list, FilterList which, const Narrowing& narrowing)
{
    const FilterFill f = ReadFilterList(which, StatementPath(CurrentSelection().file), narrowing,
                                        IsLwQueryFile(CurrentSelection().file));
    list->setItems(f.items);
    if (f.error)
        core::MostraErro(*f.error);
}

void frmParametroTOV::MontaListas()
{
    const std::pair<CheckList*, FilterList> order[] = {{lstNome, FilterList::Nome},
                                                       {lstNumCartao, FilterList::NumCartao},
                                                       {lstCc, FilterList::Cc},
                                                       {lstMatricula, FilterList::Matricula},
                                                       {lstIndustria, FilterList::Industria},
                                                       {lstCompanhia, FilterList::Companhia}};
    for (const auto& [list, which] : order) {
        fill(list, which, {});
        counts(list);
    }
}

void frmParametroTOV::lstCompanhia_ItemCheck(int)
{
    if (mblnSelecionandoCompanhia)
        return;
    selectedLabel(lstCompanhia)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(lstCompanhia)));
    const Narrowing n{SelectedData(lstCompanhia), {}};
    fill(lstCc, FilterList::Cc, n);
    fill(lstNome, FilterList::Nome, n);
    fill(lstNumCartao, FilterList::NumCartao, n);
    fill(lstMatricula, FilterList::Matricula, n);
    for (CheckList* l : {lstCc, lstNome, lstNumCartao, lstMatricula})
        counts(l);
}

void frmParametroTOV::lstCc_ItemCheck(int)
{
    if (mblnSelecionandoCc)
        return;
    selectedLabel(lstCc)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(lstCc)));
    const Narrowing n{SelectedData(lstCompanhia), SelectedCodes(lstCc)};
    fill(lstNome, FilterList::Nome, n);
    fill(lstNumCartao, FilterList::NumCartao, n);
    fill(lstMatricula, FilterList::Matricula, n);
    for (CheckList* l : {lstNome, lstNumCartao, lstMatricula})
        counts(l);
}

// A card-member list ticked: while any of its items is ticked the two others are empty; with
// none ticked they list the ticked cost centres' card members again.
void frmParametroTOV::cardListTicked(CheckList* list, bool guard, CheckList* first, CheckList* second)
{
    if (guard)
        return;
    selectedLabel(list)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(list)));
    auto kind = [this](CheckList* l) {
        return l == lstNome ? FilterList::Nome : l == lstNumCartao ? FilterList::NumCartao : FilterList::Matricula;
    };
    for (CheckList* l : {first, second}) {
        if (Selected(list) > 0)
            l->clear();
        else
            fill(l, kind(l), Narrowing{{}, SelectedCodes(lstCc)});
    }
    counts(first);
    counts(second);
}

void frmParametroTOV::lstNome_ItemCheck(int)
{
    cardListTicked(lstNome, mblnSelecionandoNome, lstNumCartao, lstMatricula);
}

void frmParametroTOV::lstNumCartao_ItemCheck(int)
{
    cardListTicked(lstNumCartao, mblnSelecionandoNumCartao, lstNome, lstMatricula);
}

void frmParametroTOV::lstMatricula_ItemCheck(int)
{
    cardListTicked(lstMatricula, mblnSelecionandoMatricula, lstNumCartao, lstNome);
}

void frmParametroTOV::lstIndustria_ItemCheck(int)
{
    selectedLabel(lstIndustria)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(lstIndustria)));
}

void frmParametroTOV::tickAll(CheckList* list, bool* guard, bool tick, void (frmParametroTOV::*handler)(int),
                              bool skipEmpty)
{
    if (skipEmpty && list->count() == 0)
        return;
    if (guard)
        *guard = true;
    SelectAll(list, tick ? 1 : 0);
    selectedLabel(list)->setText(QStringLiteral("Selecionados ") + QString::number(Selected(list)));
    if (guard) {
        *guard = false;
        (this->*handler)(0);
    }
}

void frmParametroTOV::Command7_Click()
{
    tickAll(lstIndustria, nullptr, false, nullptr, false);
}

// ---- Grouping ----

QRadioButton* frmParametroTOV::option(int frame, int level) const
{
    QRadioButton* const all[4][3] = {{OptCompanhia1, OptCompanhia2, OptCompanhia3},
                                     {optCc1, optCc2, optCc3},
                                     {optNomeCartao1, optNomeCartao2, optNomeCartao3},
                                     {optIndustria1, optIndustria2, optIndustria3}};
    return all[frame][level - 1];
}

QCheckBox* frmParametroTOV::frameBox(int frame) const
{
    QCheckBox* const all[4] = {chkCompanhia, chkCc, chkNomeCartao, chkIndustria};
    return all[frame];
}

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
    clearGroup(levelGroups_[frame]);
    const bool ticked = frameBox(frame)->isChecked();
    for (int k = 1; k <= 3; ++k)
        option(frame, k)->setVisible(ticked);
    mbytQtdGrupos += ticked ? 1 : -1;
    HabilitaOpt();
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
                clearGroup(levelGroups_[frame]);
                break;
            }
    }
    HabilitaOpt();
}

// ---- Report types ----

bool frmParametroTOV::lw() const
{
    return CurrentSelection().lw;
}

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

void frmParametroTOV::setBalanceGroup(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{fraSaldo, optMaior, optMenor, optIgual, OptPositivo, OptNegativo})
        w->setEnabled(on);
}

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
    cmdPesquisa->setEnabled(ticked);
    lstCompanhia->setEnabled(!ticked);
    for (CheckList* l : {lstNumCartao, lstMatricula, lstIndustria, lstNome})
        l->setEnabled(lstCompanhia->isEnabled());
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
    mblnModoExportacao = true;
    const bool built = cmdPesquisa_Click();
    mblnModoExportacao = false;
    if (!built)
        return;
    keptForExport_ = true;
    hide();
    selection_.statement = file_;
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
    for (QCheckBox* b : {chkCc, chkIndustria, chkNomeCartao, chkCompanhia, ChkSaltaPagina})
        b->setChecked(false);
    selection_.gblnExportaEspecial = true;
    exportHandOver();
}

} // namespace qor::reports
