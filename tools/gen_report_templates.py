#!/usr/bin/env python3
"""Writes the report templates of reports/templates/ (JSON, see platform/report/FORMAT.md).

Each family has one definition here; its variants (grouping levels, page break per group of
level 1, order by card or holder) are made from it. Run it after changing a layout and commit
the files it writes:  python3 tools/gen_report_templates.py  (--check: exit 1 when a file differs).
"""
import json
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reports", "templates")
WIDTH = 277  # A4 landscape less 10 mm margins
ROW = 4.2


def text(t, x, w, y=0, h=ROW, align="left", **font):
    item = {"type": "text", "text": t, "x": x, "y": y, "w": w, "h": h, "align": align}
    if font:
        item["font"] = font
    return item


def field(f, x, w, fmt=None, y=0, h=ROW, align="left", size=None):
    item = {"type": "field", "field": f, "x": x, "y": y, "w": w, "h": h, "align": align}
    if fmt:
        item["format"] = fmt
    if size:
        item["font"] = {"size": size}
    return item


def total(f, x, w, y=0, h=ROW, size=None):
    item = {"type": "sum", "field": f, "format": "#,##0.00", "x": x, "y": y, "w": w, "h": h, "align": "right"}
    if size:
        item["font"] = {"size": size}
    return item


def line(y, x=0, x2=WIDTH):
    return {"type": "line", "x": x, "y": y, "x2": x2, "y2": y}


def columns_row(cols, y):
    """Captions of the columns: (caption, x, w, align)."""
    return [text(c, x, w, y=y, align=a, bold=True) for c, x, w, a, *_ in cols]


def detail_items(cols, amount_size=None):
    items = []
    for _, x, w, a, f, fmt in cols:
        items.append(field(f, x, w, fmt, align=a, size=amount_size if fmt == "#,##0.00" else None))
    return items


def page_header(title, cols, subtitle=None):
    items = [text(title, 0, 200, h=7, size=12, bold=True),
             {"type": "date", "format": "dd/mm/yyyy", "x": WIDTH - 60, "y": 0, "w": 60, "h": 5, "align": "right"}]
    y = 8
    if subtitle:
        items.append(text(subtitle, 0, 200, y=y, h=5, size=10, bold=True))
        y += 6
    items += columns_row(cols, y)
    items.append(line(y + ROW + 0.6))
    return {"height": y + ROW + 1.5, "items": items}


def page_footer():
    return {"height": 6, "items": [line(0.5), {"type": "pageNumber", "x": WIDTH - 60, "y": 1.5, "w": 60, "h": 4.5,
                                             "align": "right"}]}


def template(title, query, cols, groups=(), report_footer=None, subtitle=None, parameters=None, font_size=7,
             amount_size=None):
    t = {
        "format": "qor-report",
        "version": 1,
        "title": title,
        "page": {"size": "A4", "orientation": "landscape", "margins": 10},
        "font": {"family": "DejaVu Sans", "size": font_size},
        "query": query,
    }
    if parameters:
        t["parameters"] = parameters
    if groups:
        t["groups"] = list(groups)
    t["bands"] = {
        "pageHeader": page_header(title, cols, subtitle),
        "detail": {"height": ROW, "items": detail_items(cols, amount_size)},
        "pageFooter": page_footer(),
    }
    if report_footer:
        t["bands"]["reportFooter"] = report_footer
    return t


def totals_band(label, amount_cols, indent=0, height=ROW + 2, amount_size=None):
    """The label stops short of the first amount column."""
    items = [line(0.4, x=indent)]
    items.append(text(label, indent, min(120, amount_cols[0][1] - 1 - indent), y=1))
    for f, x, w in amount_cols:
        items.append(total(f, x, w, y=1, size=amount_size))
    return {"height": height, "items": items}


# ---- Card holders ----

def portadores():
    cols = [("Status", 0, 22, "left", "Status", None),
            ("Companhia", 23, 20, "left", "CMR_NumComp", None),
            ("Centro de Custo", 44, 30, "left", "CMR_CentroDeCusto", None),
            ("Cartão", 75, 36, "left", "CMR_NumCartaoGasto", None),
            ("Portador", 112, 78, "left", "CMR_NomePortador", None),
            ("Matrícula", 191, 26, "left", "CMR_RegFunc", None),
            ("Renovação", 218, 28, "left", "CMR_DtRenovacao", "dd/mm/yyyy"),
            ("Cancelamento", 247, 30, "left", "CMR_DtCancelamento", "dd/mm/yyyy")]
    group = {"field": "CMR_NumComp",
             "header": {"height": ROW + 2, "items": [text("Companhia: {field:CMR_NumComp}", 0, 150, y=1, bold=True)]},
             "footer": {"height": ROW + 3, "items": [
                 line(0.4), text("Cartões da companhia {field:CMR_NumComp}:", 0, 58, y=1),
                 {"type": "count", "format": "0", "x": 58, "y": 1, "w": 14, "h": ROW, "align": "right"}]}}
    footer = {"height": ROW + 3, "items": [
        line(0.5), text("Total de cartões:", 0, 58, y=1, bold=True),
        {"type": "count", "format": "0", "x": 58, "y": 1, "w": 14, "h": ROW, "align": "right", "font": {"bold": True}}]}
    query = ("SELECT Status, CMR_DtRenovacao, CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, "
             "CMR_NumCartaoGasto, CMR_NomePortador, CMR_RegFunc, CMR_DtCancelamento "
             "FROM PortadoresCartao ORDER BY rowid")
    return template("Relatório Portadores de Cartão", query, cols, [group], footer, subtitle="{param:Titulo}",
                    parameters=[{"name": "Titulo", "default": ""}])


# ---- Account statement ----

RATES = [("TAX_DavoniaExtratoCorrente", "Juros Davonia - extrato corrente"),
         ("TAX_DavoniaExtratoProximo", "Juros Davonia - próximo extrato"),
         ("TAX_EncargosExtratoCorrente", "Encargos - extrato corrente"),
         ("TAX_EncargosExtratoProximo", "Encargos - próximo extrato"),
         ("TAX_EncargosAtrasoMedia", "Encargos por atraso - média"),
         ("TAX_EncargosAtrasoRemenuracao", "Encargos por atraso - remuneração")]


def extrato():
    cols = [("Data", 0, 22, "left", "Data", "dd/mm/yyyy"),
            ("Descrição", 23, 120, "left", "Descricao", None),
            ("Indústria", 144, 70, "left", "Industria", None),
            ("Valor R$", 215, 30, "right", "ValorR", "#,##0.00"),
            ("Valor US$", 247, 30, "right", "ValorUSD", "#,##0.00")]
    query = ("SELECT c.rowid AS Conta, c.CMR_NomePortador AS Portador, c.CMR_NumCartaoGasto AS Cartao, "
             "c.CMR_NumCartaoPrinc AS CartaoPrincipal, c.CMR_CentroDeCusto AS Centro, c.EMP_NumComp AS Companhia, "
             "c.EMP_NomeComp AS NomeCompanhia, c.EMP_DtVenc AS Vencimento, c.EMP_TxConvUSDpR AS TaxaConversao, "
             "c.EMP_SaldoAntR AS SaldoAnteriorR, c.EMP_SaldoPagarR AS SaldoPagarR, "
             "c.EMP_SaldoAntUSD AS SaldoAnteriorUSD, c.EMP_SaldoPagarUSD AS SaldoPagarUSD, "
             "c.CreditosR, c.DebitosUSD AS CreditosUSD, c.DebitoPeriodoR, c.DebitoPeriodoUSD, c.TotalPagar, "
             "c.USDConvertido, d.TRA_DtTransa AS Data, d.TRA_DescTransa AS Descricao, d.TRA_IndGasto AS Industria, "
             "iif(d.TRA_CodMoeda = 0, d.TRA_ValTransa, NULL) AS ValorR, "
             "iif(d.TRA_CodMoeda = 1, d.TRA_ValTransa, NULL) AS ValorUSD, "
             + ", ".join("d." + r for r, _ in RATES) +
             " FROM ExtratoConta c JOIN ExtratoContaDetail d ON d.CMR_NumCartaoGasto IS c.CMR_NumCartaoGasto"
             " AND d.CMR_NomePortador IS c.CMR_NomePortador ORDER BY c.rowid, d.rowid")
    header_items = [
        text("Portador: {field:Portador}", 0, 140, y=1, bold=True),
        text("Vencimento: {field:Vencimento:dd/mm/yyyy}", 200, 77, y=1, align="right", bold=True),
        text("Cartão: {field:Cartao}", 0, 90, y=1 + ROW),
        text("Cartão principal: {field:CartaoPrincipal}", 92, 100, y=1 + ROW),
        text("Centro de Custo: {field:Centro}", 0, 90, y=1 + 2 * ROW),
        text("Companhia: {field:Companhia} - {field:NomeCompanhia}", 92, 185, y=1 + 2 * ROW),
    ] + columns_row(cols, 2 + 3 * ROW) + [line(2.6 + 4 * ROW)]
    lab, val, lab2, val2 = 0, 60, 100, 160

    def pair(y, l1, f1, l2=None, f2=None, bold=False):
        out = [text(l1, lab, 58, y=y, bold=bold), field(f1, val, 32, "#,##0.00", y=y, align="right")]
        if l2:
            out += [text(l2, lab2, 58, y=y, bold=bold), field(f2, val2, 32, "#,##0.00", y=y, align="right")]
        return out

    footer_items = [line(0.4), text("Reais (R$)", lab, 92, y=1, bold=True), text("Dólares (US$)", lab2, 92, y=1, bold=True)]
    y = 1 + ROW
    footer_items += pair(y, "Saldo anterior", "SaldoAnteriorR", "Saldo anterior", "SaldoAnteriorUSD")
    y += ROW
    footer_items += pair(y, "Créditos do período", "CreditosR", "Créditos US$", "CreditosUSD")
    y += ROW
    footer_items += pair(y, "Débitos do período", "DebitoPeriodoR", "Débitos do período", "DebitoPeriodoUSD")
    y += ROW
    footer_items += pair(y, "Saldo a pagar", "SaldoPagarR", "Saldo a pagar", "SaldoPagarUSD")
    y += ROW
    footer_items += [text("Dólares convertidos (R$)", lab, 58, y=y), field("USDConvertido", val, 32, "#,##0.00", y=y, align="right"),
                     text("Taxa de conversão", lab2, 58, y=y), field("TaxaConversao", val2, 32, y=y, align="right")]
    y += ROW
    footer_items += [text("Total a pagar", lab, 58, y=y, bold=True),
                     field("TotalPagar", val, 32, "#,##0.00", y=y, align="right")]
    group = {"field": "Conta", "pageBreak": True,
             "header": {"height": 3.5 + 4 * ROW, "items": header_items},
             "footer": {"height": y + ROW + 1, "items": footer_items}}
    rate_items = [line(0.5), text("Taxas do extrato", 0, 120, y=1, bold=True)]
    for i, (f, caption) in enumerate(RATES):
        rate_items += [text(caption, 0, 70, y=1 + (i + 1) * ROW), field(f, 72, 24, y=1 + (i + 1) * ROW, align="right")]
    t = template("Relatório de Extrato de Conta", query, cols, [group],
                 {"height": 2 + 7 * ROW, "items": rate_items})
    # The columns are captioned under each account's header, not at the top of the page.
    t["bands"]["pageHeader"] = {"height": 10, "items": [
        text("Relatório de Extrato de Conta", 0, 200, h=7, size=12, bold=True),
        {"type": "date", "format": "dd/mm/yyyy", "x": WIDTH - 60, "y": 0, "w": 60, "h": 5, "align": "right"},
        line(8.5)]}
    return t


# ---- Grouped families ----

def level_groups(levels, page_break, amount_cols, amount_size=None):
    groups = []
    for k in range(1, levels + 1):
        indent = (k - 1) * 4
        g = {"field": str(k),
             "header": {"height": ROW + 1.5, "items": [text("{field:NomeGrupo%d}: {field:%d}" % (k, k), indent, 200,
                                                                y=1, bold=True)]},
             "footer": totals_band("Subtotal {field:NomeGrupo%d}: {field:%d}" % (k, k), amount_cols, indent=indent,
                                   amount_size=amount_size)}
        if k == 1 and page_break:
            g["pageBreak"] = True
        groups.append(g)
    return groups


SUMMARY_AMOUNTS = 6


def sumario(levels=0, page_break=False):
    money = [("Anterior R$", "EMP_SaldoAntR"), ("Créditos R$", "CreditosR"), ("Débitos R$", "DebitosR"),
             ("A pagar R$", "EMP_SaldoPagarR"), ("Anterior US$", "EMP_SaldoAntUSD"),
             ("Créditos US$", "CreditosUSD"), ("Débitos US$", "DebitosUSD"), ("A pagar US$", "EMP_SaldoPagarUSD")]
    # Eight amount columns, each wide enough for -99.999.999.999,99 in a smaller font.
    cols = [("Cartão", 0, 24, "left", "CMR_NumCartaoGasto", None),
            ("Portador", 25, 36, "left", "CMR_NomePortador", None),
            ("Centro", 62, 18, "left", "CMR_CentroDeCusto", None),
            ("Companhia", 81, 18, "left", "EMP_NumComp", None)]
    x = 100
    w = (WIDTH - x) / len(money)
    amount_cols = []
    for caption, f in money:
        cols.append((caption, round(x, 2), round(w - 1, 2), "right", f, "#,##0.00"))
        amount_cols.append((f, round(x, 2), round(w - 1, 2)))
        x += w
    query = "SELECT * FROM SumarioGastos ORDER BY rowid"
    footer = totals_band("Total geral", amount_cols, amount_size=SUMMARY_AMOUNTS)
    return template("Relatório Sumário de Gastos", query, cols,
                    level_groups(levels, page_break, amount_cols, SUMMARY_AMOUNTS), footer, amount_size=SUMMARY_AMOUNTS)


def despesas(levels=0, page_break=False, order=None):
    cols = [("Data", 0, 17, "left", "TRA_DtTransa", "dd/mm/yyyy"),
            ("Cartão", 18, 25, "left", "CMR_NumCartaoGasto", None),
            ("Portador", 44, 40, "left", "CMR_NomePortador", None),
            ("Matrícula", 85, 16, "left", "CMR_RegFunc", None),
            ("Centro", 102, 16, "left", "CMR_CentroDeCusto", None),
            ("Nome do centro", 119, 29, "left", "CMR_NomeCC", None),
            ("Indústria", 149, 12, "right", "TRA_IndGasto", None),
            ("Descrição", 162, 49, "left", "TRA_DescTransa", None),
            ("Valor R$", 212, 23, "right", "TRA_ValTransa_Real", "#,##0.00"),
            ("Valor US$", 236, 23, "right", "TRA_ValTransa_Dolar", "#,##0.00"),
            ("Taxa", 260, 17, "right", "EMP_TxConvUSDpR", None)]
    amount_cols = [("TRA_ValTransa_Real", 212, 23), ("TRA_ValTransa_Dolar", 236, 23)]
    groups = level_groups(levels, page_break, amount_cols)
    if order == "Cartao":
        groups = [{"field": "CMR_NumCartaoGasto",
                   "header": {"height": ROW + 1.5, "items": [
                       text("Cartão: {field:CMR_NumCartaoGasto} - {field:CMR_NomePortador}", 0, 200, y=1, bold=True)]},
                   "footer": totals_band("Subtotal do cartão {field:CMR_NumCartaoGasto}", amount_cols)}]
    elif order == "Nome":
        groups = [{"field": "CMR_NomePortador",
                   "header": {"height": ROW + 1.5, "items": [
                       text("Portador: {field:CMR_NomePortador}", 0, 200, y=1, bold=True)]},
                   "footer": totals_band("Subtotal de {field:CMR_NomePortador}", amount_cols)}]
    query = "SELECT * FROM DespesasDetalhadas ORDER BY rowid"
    return template("Relatório Despesas Detalhadas", query, cols, groups, totals_band("Total geral", amount_cols),
                    font_size=6.5)


def all_templates():
    out = {"PortadoresCartao.rpt": portadores(), "ExtratoContas.rpt": extrato(), "SumarioGastos.rpt": sumario(),
           "DespesasDetalhadas.rpt": despesas(), "DespesasDetalhadasCartao.rpt": despesas(order="Cartao"),
           "DespesasDetalhadasNome.rpt": despesas(order="Nome")}
    for n in (1, 2, 3):
        out["SumarioGastos%d.rpt" % n] = sumario(n)
        out["SumarioGastos%d_Salto.rpt" % n] = sumario(n, True)
        out["DespesasDetalhadas%d.rpt" % n] = despesas(n)
        out["DespesasDetalhadas%d_Salto.rpt" % n] = despesas(n, True)
    return out


def main():
    check = "--check" in sys.argv[1:]
    os.makedirs(OUT, exist_ok=True)
    differ = []
    for name, t in sorted(all_templates().items()):
        data = json.dumps(t, ensure_ascii=False, indent=1) + "\n"
        path = os.path.join(OUT, name)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != data:
            differ.append(name)
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(data)
    if check and differ:
        print("differ from the generator: " + ", ".join(differ))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
