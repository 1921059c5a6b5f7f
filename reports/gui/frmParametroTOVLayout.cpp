/*
 * Creates the window's widgets, arranges them and connects their signals to the handlers. buildUi
 * runs once from the constructor and calls one builder per area; each builder fills member
 * pointers and returns a container without a parent, which becomes the window's child when buildUi
 * places it in a layout. Handlers are connected only after the widgets they are wired to exist.
 * The grouping and filter areas are built from tables, whose indexes and object names other
 * methods rely on.
 */
#include "reports/gui/frmParametroTOV.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qor::reports {

namespace {

// Returns the same pointer with its concrete type, so a widget can be created, named and assigned
// in one expression. The names are more than labels: a refused query looks up the widget to focus
// by them.
template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// This helper and the ones below create widgets without a parent; the layout that receives one
// hands it to the layout's own widget, which then deletes it.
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
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field such
    // as TxtSaldo would then press one of them.
    b->setAutoDefault(false);
    return b;
}

// The picture of a ticked or an empty check box for the tick-all and untick-all buttons.
QIcon checkIcon(QWidget* w, bool ticked)
{
    QPixmap pix(13, 13);
    // A new pixmap has undefined contents, and the style need not paint every pixel of the square.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    // Filled by hand because no real check box stands behind the picture. Without State_Enabled
    // the style would draw it greyed, and drawing through the window's own style makes the icon
    // match the boxes inside the lists.
    QStyleOptionButton o;
    o.rect = pix.rect();
    o.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p, w);
    return QIcon(pix);
}

QLineEdit* dateBox(const QString& name)
{
    auto* e = named(new QLineEdit, name);
    // Each 9 demands a digit and "_" marks an empty place, so typing 01022024 shows 01/02/2024.
    // The mask looks at digits only: 45/13/2024 fits it too, so a filled box is not yet a valid
    // date.
    e->setInputMask(QStringLiteral("99/99/9999;_"));
    e->setMaximumWidth(90);
    return e;
}

} // namespace

// ---- Layout ----

void frmParametroTOV::buildUi()
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* leftColumn = new QWidget;
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(buildReportTypes());
    // These two boxes sit outside Frame2, between the report types and the grouping, so they stay
    // in place when the grouping below is shown or hidden.
    chkValoreEmAtraso = checkBox("chkValoreEmAtraso", "Valores em atraso");
    chkNewReport = checkBox("chkNewReport", "Relatório Centro Custo");
    left->addWidget(chkValoreEmAtraso);
    left->addWidget(chkNewReport);
    // fraAgrupar comes back hidden, and a layout leaves hidden widgets out of its size hint; that
    // is why the width below also asks fraAgrupar directly.
    left->addWidget(buildGrouping());
    left->addStretch();
    // Wide enough for the grouping with its levels, which come and go with the report type.
    leftColumn->setFixedWidth(std::max(leftColumn->sizeHint().width(), fraAgrupar->sizeHint().width()));
    top->addWidget(leftColumn);
    // The stretch factor gives the filter area the extra width when the window grows; the columns
    // beside it are fixed.
    top->addWidget(buildFilters(), 1);
    top->addWidget(buildButtons());
    main->addLayout(top);
    StatusBar1 = named(new QStatusBar, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Starts empty; PrepareForOpening writes the selected file into it on each opening, and
    // statusText reads it back.
    panel1_ = label("StatusBar1Panel1", {});
    StatusBar1->addWidget(panel1_, 1);
    main->addWidget(StatusBar1);

    // Connected last, when the widgets of every area exist, since a handler may touch any of them.
    // toggled also fires when code changes a box, so setChecked runs these handlers just as a
    // click does, but setting a box to the state it already has does not.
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
    // The frame never grows beyond its size hint, so spare height goes to the stretch at the foot
    // of the column.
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
    // Hidden and unchecked at the start: until one of them is picked, queryChoices reports
    // Order::None.
    optNome->hide();
    optCartao->hide();
    // Radio buttons with the same parent exclude one another by default. Separate groups keep
    // status and order independent; without them, picking "Por Nome" would clear "Ativos".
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
    // The row index is the frame number used throughout: 0 Companhia, 1 Centro de Custo, 2
    // Nome/Cartão, 3 Indústria. These tables, levelGroups_ and the fields array in queryChoices
    // must keep the same order, or a tick would group by another column.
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
        // No caption, because the frame's title already shows it; the accessible name stands in
        // for the missing text.
        checks[f] = checkBox(QString::fromUtf8(boxes[f]), {});
        checks[f]->setAccessibleName(QStringLiteral("Agrupar por ") + caption);
        row->addWidget(checks[f]);
        // Keeps one level per frame. It does not stop two frames from holding the same level;
        // HabilitaOpt deals with that across frames.
        levelGroups_[f] = new QButtonGroup(this);
        for (int k = 0; k < 3; ++k) {
            // k counts from 0, names and captions from 1: f = 1 with k = 0 gives "optCc1" with the
            // caption "1". The handler below receives k + 1 for the same reason.
            opts[f][k] = radio(QString::fromUtf8(options[f]) + QString::number(k + 1), QString::number(k + 1));
            opts[f][k]->setAccessibleName(caption + QStringLiteral(": nível ") + QString::number(k + 1));
            QSizePolicy keep = opts[f][k]->sizePolicy();
            // A hidden option keeps its place in the row, so the frame does not change width when
            // the levels appear.
            keep.setRetainSizeWhenHidden(true);
            opts[f][k]->setSizePolicy(keep);
            opts[f][k]->hide();
            levelGroups_[f]->addButton(opts[f][k]);
            row->addWidget(opts[f][k]);
            // Moving from level 1 to level 2 calls the handler twice, with false for 1 and true
            // for 2. f and k are captured by value because the loop variables are gone by the time
            // a signal arrives.
            connect(opts[f][k], &QRadioButton::toggled, this,
                    [this, f, k](bool on) { levelOption_Click(f, k + 1, on); });
        }
        row->addStretch();
        l->addWidget(frames[f]);
        connect(checks[f], &QCheckBox::toggled, this, [this, f] { frameBox_Click(f); });
    }
    // The arrays end with this method; the members are how other code reaches these widgets by
    // name.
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
    // The sheet applies to the frame and its descendants, so the check box turns red with the
    // title even though it is added afterwards.
    Frame4->setStyleSheet(QStringLiteral("QGroupBox, QCheckBox { color: red; }"));
    (new QVBoxLayout(Frame4))->addWidget(ChkSaltaPagina);
    l->addWidget(Frame4);
    fraAgrupar->hide();
    // Hidden separately from its parent: showing fraAgrupar later does not bring it back until it
    // is shown itself.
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
    // The fields occupy columns 0 to 3; the empty fifth column takes the spare width and keeps
    // them together on the left.
    periods->setColumnStretch(4, 1);
    TxtPerRenovacaoIni->setAccessibleName(QStringLiteral("De renovação: início"));
    TxtPerRenovacaoFim->setAccessibleName(QStringLiteral("De renovação: fim"));
    TxtPerCancelamentoIni->setAccessibleName(QStringLiteral("De cancelamento: início"));
    TxtPerCancelamentoFim->setAccessibleName(QStringLiteral("De cancelamento: fim"));
    l->addWidget(Frame1);

    auto* grid = new QGridLayout;
    // One entry describes a complete list cell: caption, tick and untick buttons, list and
    // counters. It holds addresses of pointers because the widgets do not exist yet; the loop
    // creates each one and stores it through them.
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
    // Captions that no member refers to. The loop needs somewhere to store them, and the labels
    // themselves live on in the layout after these locals end.
    QLabel *ccCaption, *nomeCaption, *cartaoCaption, *matriculaCaption;
    // For example, the lstCc entry goes to row 1, column 0, directly under lstCompanhia; its
    // suffix "Cc" yields lblTotalCc and lblSelecionadosCc, Command4 ticks all and Command3 unticks
    // all.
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
    // Until here the cells' widgets have no parent; adding the grid to the frame's layout makes
    // them children of FrmFiltro.
    l->addLayout(grid);

    // Placed after the loop, which is what gives the list pointers their values.
    connect(lstCompanhia, &CheckList::itemCheck, this, &frmParametroTOV::lstCompanhia_ItemCheck);
    connect(lstCc, &CheckList::itemCheck, this, &frmParametroTOV::lstCc_ItemCheck);
    connect(lstNome, &CheckList::itemCheck, this, &frmParametroTOV::lstNome_ItemCheck);
    connect(lstNumCartao, &CheckList::itemCheck, this, &frmParametroTOV::lstNumCartao_ItemCheck);
    connect(lstMatricula, &CheckList::itemCheck, this, &frmParametroTOV::lstMatricula_ItemCheck);
    connect(lstIndustria, &CheckList::itemCheck, this, &frmParametroTOV::lstIndustria_ItemCheck);
    // Ties a button to tickAll for one list. The inner lambda copies the arguments, as references
    // to them would dangle once wire returns; guard still points at the window's own flag, so
    // tickAll and the list's handler see the same value.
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
    // The company list passes false for skipEmpty, unlike the four lists wired above.
    wire(Command10, lstCompanhia, &mblnSelecionandoCompanhia, true, &frmParametroTOV::lstCompanhia_ItemCheck, false);
    wire(Command9, lstCompanhia, &mblnSelecionandoCompanhia, false, &frmParametroTOV::lstCompanhia_ItemCheck, false);
    // The industry list has neither a guard nor a handler, so tickAll gets null for both and
    // cannot take them for granted.
    wire(Command8, lstIndustria, nullptr, true, nullptr, false);
    // Unticking industries goes through its own slot instead of tickAll.
    connect(Command7, &QPushButton::clicked, this, &frmParametroTOV::Command7_Click);

    fraSaldo = named(new QGroupBox(QStringLiteral("Saldo")), "fraSaldo");
    fraSaldo->setAccessibleName(QStringLiteral("Filtrar por saldo"));
    auto* saldo = new QHBoxLayout(fraSaldo);
    // The comparison and sign options each get their own container and button group, so picking
    // "Negativo" leaves "Maior que" checked.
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
    // An exclusive group cannot be emptied by clicking, so with these defaults the user always has
    // one comparison and one sign. Untouched, queryChoices reads Comparison::Maior and a positive
    // sign.
    optMaior->setChecked(true);
    OptPositivo->setChecked(true);
    TxtSaldo = named(new QLineEdit, "TxtSaldo");
    // The example shows the amount with a decimal comma.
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
    // cmdExtrato is measured while still visible to the layout; the constructor hides it only
    // after buildUi returns. The fixed width covers the container, so the margins are added: a
    // widest button of 150 with margins of 9 on both sides gives 168.
    for (QPushButton* b : {cmdPesquisa, cmdExportar, cmdExtrato, CmdFecha}) {
        l->addWidget(b);
        width = std::max(width, b->sizeHint().width());
    }
    // As wide as "Exportar Mult. Arquivos" from the start, so showing it moves nothing.
    w->setFixedWidth(width + l->contentsMargins().left() + l->contentsMargins().right());
    // Takes the spare height, so the buttons stay together at the top.
    l->addStretch();
    // The lambda drops the result: only exportHandOver needs to know whether the queries were
    // built, and a refusal has already shown its message.
    connect(cmdPesquisa, &QPushButton::clicked, this, [this] { cmdPesquisa_Click(); });
    connect(cmdExportar, &QPushButton::clicked, this, &frmParametroTOV::cmdExportar_Click);
    connect(cmdExtrato, &QPushButton::clicked, this, &frmParametroTOV::cmdExtrato_Click);
    connect(CmdFecha, &QPushButton::clicked, this, &frmParametroTOV::CmdFecha_Click);
    return w;
}

} // namespace qor::reports
