#include "platform/report/Format.h"
#include "platform/report/Template.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

using namespace qor;
using report::Decimal;
using report::Format;

namespace {

QString formatted(const QString& pattern, const QVariant& v)
{
    Format f;
    const QString err = Format::parse(pattern, &f);
    EXPECT_EQ(err, "") << pattern.toStdString();
    return f.apply(v);
}

QString sumText(const QVector<QVariant>& values, const QString& pattern = "#,##0.00")
{
    Decimal total;
    for (const QVariant& v : values) {
        Decimal d;
        bool bad = false;
        if (Decimal::fromValue(v, &d, &bad))
            total += d;
        EXPECT_FALSE(bad) << v.toString().toStdString();
    }
    Format f;
    Format::parse(pattern, &f);
    return f.number(total);
}

// A valid template to which each case applies one change.
const QByteArray kBase = R"({
  "format": "qor-report", "version": 1, "title": "Base",
  "query": "SELECT a, b FROM t",
  "parameters": [{"name": "Titulo"}],
  "groups": [{"field": "a", "pageBreak": true,
              "footer": {"height": 5, "items": [{"type": "sum", "field": "b", "x": 0, "y": 0, "w": 20, "h": 5}]}}],
  "bands": {"detail": {"height": 5, "items": [{"type": "field", "field": "b", "x": 0, "y": 0, "w": 20, "h": 5}]}}
})";

} // namespace

TEST(ReportFormat, AmountsAndDatesInPtBrForms)
{
    struct Case {
        QString pattern;
        QVariant value;
        QString expected;
    };
    const QVector<Case> cases = {
        {"#,##0.00", qint64(-123456), "-123.456,00"},
        {"#,##0.00", "-1234,5", "-1.234,50"},
        {"#,##0.00", "1.234,567", "1.234,57"}, // half away from zero
        {"#,##0.00", "-0,004", "0,00"},        // no "-0,00"
        {"#,##0.00", 0.125, "0,13"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", "", ""},
        {"#,##0.00", QVariant(), ""},
        {"#,##0.00", "sem valor", "sem valor"}, // shown as it is
        {"0", "12,5", "13"},
        {"#,###", qint64(0), ""},
        {"#,###", qint64(3125), "3.125"},
        {"0.###", "3,125", "3,125"},
        {"0.###", "12,50", "12,5"},
        {"R$ #,##0.00", "-5", "R$ -5,00"},
        {"0.00%", "12,34", "12,34%"},
        {"dd/mm/yyyy", "2020-03-05 00:00:00", "05/03/2020"},
        {"dd/mm/yyyy", "2020-03-05", "05/03/2020"},
        {"dd/mm/yy hh:nn", "2020-12-31T23:59:00", "31/12/20 23:59"},
        {"dd/mm/yyyy", "05/03/2020", "05/03/2020"},
        {"dd/mm/yyyy", "2020-02-30", "2020-02-30"}, // not a date: as it is
        {"", 0.1, "0,1"},
        {"", qint64(42), "42"},
        {"", "texto", "texto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.pattern, c.value), c.expected)
            << c.pattern.toStdString() << " / " << c.value.toString().toStdString();

    Format f;
    for (const char* bad : {"#,##0.0#0", "0.0000000000", "dddd/mm", "#x#", "abc"})
        EXPECT_NE(Format::parse(bad, &f), "") << bad;
}

TEST(ReportFormat, DecimalTextsAndExactSums)
{
    struct Case {
        QString text;
        bool ok;
        QString expected; // as "0.#########"
    };
    const QVector<Case> cases = {
        {"1.234,56", true, "1234,56"},
        {"-1234,5", true, "-1234,5"},
        {"0,00", true, "0"},
        {"1.234", true, "1234"},
        {"12.345.678", true, "12345678"},
        {"0.125", true, "0,125"},
        {"1234.5", true, "1234,5"},
        {"+7", true, "7"},
        {" 12,5 ", true, "12,5"},
        {"1.23,4", false, {}},
        {"1,2,3", false, {}},
        {"12a", false, {}},
        {"-", false, {}},
        {"1.2.3", false, {}},
        {"1,234.5", false, {}},
    };
    Format plain;
    ASSERT_EQ(Format::parse("0.#########", &plain), "");
    for (const Case& c : cases) {
        Decimal d;
        EXPECT_EQ(Decimal::fromText(c.text, &d), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(plain.number(d), c.expected) << c.text.toStdString();
        }
    }

    // Reals, integers and texts add up without drift.
    QVector<QVariant> tenths(10, QVariant(0.1));
    EXPECT_EQ(sumText(tenths), "1,00");
    EXPECT_EQ(sumText({0.1, 0.2}, "0.#########"), "0,3");
    EXPECT_EQ(sumText({"-1.234,56", qint64(1234), "0,56", QVariant(), ""}), "0,00");
    QVector<QVariant> many(100000, QVariant("0,01"));
    EXPECT_EQ(sumText(many), "1.000,00");
    EXPECT_EQ(sumText({"9.000.000.000.000,01", "9.000.000.000.000,01"}),
              "18.000.000.000.000,02"); // beyond int64 cents/1e9

    Decimal d;
    bool bad = false;
    EXPECT_FALSE(Decimal::fromValue(QVariant("doze"), &d, &bad));
    EXPECT_TRUE(bad);
    EXPECT_FALSE(Decimal::fromValue(QVariant(), &d, &bad));
    EXPECT_FALSE(bad); // NULL is no value, not a bad one
}

TEST(ReportTemplate, ReadsPageParametersGroupsAndItems)
{
    report::Template t;
    ASSERT_EQ(report::ParseTemplate(R"({
      "format": "qor-report", "version": 1, "title": "Sumário de gastos",
      "page": {"size": "a4", "orientation": "landscape", "margins": {"left": 15, "top": 12, "right": 15, "bottom": 12}},
      "font": {"family": "DejaVu Sans", "size": 7},
      "query": "SELECT * FROM SumarioGastos",
      "parameters": [{"name": "Titulo", "default": "Cartões"}],
      "groups": [{"field": "1", "pageBreak": true}, {"field": "2"}],
      "bands": {"pageHeader": {"height": 10, "items": [
                  {"type": "text", "text": "{param:Titulo} {{fixo}} Página {page} de {pages}", "x": 0, "y": 0, "w": 100, "h": 5,
                   "font": {"bold": true}}]}}
    })",
                                    &t),
              "");
    EXPECT_EQ(t.title, "Sumário de gastos");
    EXPECT_EQ(t.orientation, QPageLayout::Landscape);
    EXPECT_EQ(t.margins, QMarginsF(15, 12, 15, 12));
    ASSERT_EQ(t.groups.size(), 2);
    EXPECT_TRUE(t.groups[0].pageBreak);
    EXPECT_EQ(t.parameters[0].defaultValue.toString(), "Cartões");
    const report::Item& it = t.pageHeader.items[0];
    EXPECT_TRUE(it.font.bold);
    EXPECT_EQ(it.font.size, 7); // inherited from the template's font
    ASSERT_EQ(it.segments.size(), 5);
    EXPECT_EQ(it.segments[0].kind, report::Segment::Parameter);
    EXPECT_EQ(it.segments[1].text, " {fixo} Página ");
    EXPECT_EQ(it.segments[2].kind, report::Segment::Page);
    EXPECT_EQ(it.segments[3].text, " de ");
    EXPECT_EQ(it.segments[4].kind, report::Segment::Pages);
}

TEST(ReportTemplate, BadTemplatesGiveAClearError)
{
    struct Case {
        const char* name;
        QByteArray from, to; // applied to kBase; an empty `from` replaces the whole text
        QString expected;
    };
    const QVector<Case> cases = {
        {"no JSON", {}, "{\"format\": \"qor-report\", ", "não é JSON válido"},
        {"not an object", {}, "[1, 2]", "não é JSON válido"},
        {"other format", R"("qor-report")", R"("outro")", "não é um modelo de relatório"},
        {"other version", R"("version": 1)", R"("version": 2)", "versão 2 não suportada"},
        {"no query", R"("query": "SELECT a, b FROM t",)", "", "falta \"query\""},
        {"unknown key", R"("title": "Base")", R"("titel": "Base")", "chave desconhecida \"titel\""},
        {"unknown item", R"("type": "field")", R"("type": "imagem")",
         "bands.detail.items[0]: tipo de item desconhecido \"imagem\""},
        {"sum in the detail", R"("type": "field", "field": "b")", R"("type": "sum", "field": "b")",
         "soma e contagem só em rodapé"},
        {"page break below level 1", R"([{"field": "a", "pageBreak": true,)",
         R"([{"field": "x"}, {"field": "a", "pageBreak": true,)", "quebra de página só no nível 1"},
        {"four levels", R"([{"field": "a",)", R"([{"field": "x"}, {"field": "y"}, {"field": "z"}, {"field": "a",)",
         "no máximo três níveis"},
        {"group sum deeper than its footer", R"("field": "b", "x")", R"("field": "b", "level": 2, "x")",
         "\"level\" deveria estar entre 1 e 1"},
        {"undeclared parameter", R"("type": "field", "field": "b")", R"("type": "parameter", "name": "Outro")",
         "parâmetro não declarado \"Outro\""},
        {"unknown placeholder", R"("type": "field", "field": "b")", R"("type": "text", "text": "{nome}")",
         "marcador desconhecido {nome}"},
        {"open brace", R"("type": "field", "field": "b")", R"("type": "text", "text": "a { b")", "\"{\" sem \"}\""},
        {"bad format", R"("field": "b", "x")", R"("field": "b", "format": "#x#", "x")", "formato numérico inválido"},
        {"item below its band", R"("y": 0, "w": 20, "h": 5}]}})", R"("y": 3, "w": 20, "h": 5}]}})",
         "item fora da faixa"},
        {"band taller than the page", R"("detail": {"height": 5)", R"("detail": {"height": 400)", "não cabe na página"},
        {"item wider than the page", R"("x": 0, "y": 0, "w": 20, "h": 5}]}})",
         R"("x": 0, "y": 0, "w": 300, "h": 5}]}})", "além da largura útil"},
        {"text where a number belongs", R"("height": 5, "items": [{"type": "field")",
         R"("height": "5", "items": [{"type": "field")", "\"height\" deveria ser um número"},
        {"bad page size", R"("title": "Base",)", R"("title": "Base", "page": {"size": "A9"},)",
         "tamanho de página desconhecido"},
        {"bad parameter name", R"({"name": "Titulo"})", R"({"name": "Meu Titulo"})", "nome de parâmetro inválido"},
    };
    for (const Case& c : cases) {
        QByteArray json = kBase;
        if (c.from.isEmpty())
            json = c.to;
        else {
            ASSERT_TRUE(json.contains(c.from)) << c.name;
            json.replace(c.from, c.to);
        }
        report::Template t;
        t.title = "antes";
        const QString err = report::ParseTemplate(json, &t);
        EXPECT_TRUE(err.contains(c.expected)) << c.name << ": " << err.toStdString();
        EXPECT_EQ(t.title, "antes") << c.name; // nothing half-read
    }
    report::Template t;
    EXPECT_EQ(report::ParseTemplate(kBase, &t), "");
}

TEST(ReportTemplate, LoadNamesTheFile)
{
    QTemporaryDir dir;
    report::Template t;
    EXPECT_TRUE(report::LoadTemplate(dir.filePath("SumarioGastos1.rpt"), &t).contains("não encontrado"));
    test::writeFile(dir.filePath("SumarioGastos1.rpt"), "isto não é JSON");
    const QString err = report::LoadTemplate(dir.filePath("SumarioGastos1.rpt"), &t);
    EXPECT_TRUE(err.startsWith("Modelo de relatório inválido (SumarioGastos1.rpt): não é JSON válido"))
        << err.toStdString();
    test::writeFile(dir.filePath("ok.rpt"), kBase);
    EXPECT_EQ(report::LoadTemplate(dir.filePath("ok.rpt"), &t), "");
    EXPECT_EQ(t.source, dir.filePath("ok.rpt"));
}
