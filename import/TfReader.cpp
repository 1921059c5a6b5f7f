/*
 * Reads a TF statement file into tables.tf, one TfRecord per line, and its company, cost centre
 * and date texts into tables.tfTexts. LeArquivoTF goes over the file twice: a survey counts the
 * lines and the records, then a second pass cuts the fixed columns, counted from 1, with fillCard
 * shared by the records that carry a card. An empty string returned means success; after an error
 * both the table and the texts are empty.
 */
#include "import/ReaderSupport.h"
#include "import/StatementReaders.h"

#include <QDate>

namespace qor::import {

namespace {

using readers::LineCheck;

// The record type of a line: "01" to "06", else 0 (no record).
int recordType(std::string_view line)
{
    if (line.size() < 2 || line[0] != '0' || line[1] < '1' || line[1] > '6')
        return 0;
    return line[1] - '0';
}

// A statement date of eight digits DDMMYYYY that makes a real day.
bool validStatementDate(const QString& text)
{
    if (text.size() != 8)
        return false;
    // toInt() takes a sign or a leading blank, so without this test "+5032024" would pass as 5
    // March 2024.
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    // "15032024" is split into year 2024, month 03, day 15; "31022024" has eight digits but makes
    // no day.
    return QDate(text.mid(4, 4).toInt(), text.mid(2, 2).toInt(), text.left(2).toInt()).isValid();
}

// Company, card and cost centre, which card members and transactions share.
bool fillCard(TfRecord& r, std::string_view l, int minimum, LineCheck& c)
{
    if (!c.length(l, minimum, 0))
        return false;
    r.NumComp.cut(l, 6);
    r.NumCartao.cut(l, 29);
    r.CentroDeCusto.cut(l, 16);
    // Only the company and card numbers are tested here; the cost centre is cut unchecked.
    return c.digits(r.NumComp, 6, "número da empresa") && c.digits(r.NumCartao, 29, "número do cartão");
}

bool fillCardMember(TfRecord& r, std::string_view l, bool type05, LineCheck& c)
{
    if (!fillCard(r, l, 43, c))
        return false;
    r.NomePortador.cut(l, 44);
    r.RegFunc.cut(l, 75);
    r.DtCancelamento.cut(l, 265);
    if (type05) {
        r.CodigoAuxiliar.cut(l, 73);
        r.CodCancel.cut(l, 75);
    }
    return c.digits(r.DtCancelamento, 265, "data de cancelamento");
}

bool fillTransaction(TfRecord& r, std::string_view l, LineCheck& c)
{
    // The category (column 231) and the establishment (column 233) start beyond the 227 columns
    // asked for here.
    if (!fillCard(r, l, 227, c))
        return false;
    r.CodMoeda.cut(l, 182);
    r.DtTransa.cut(l, 44);
    r.ValorTF1.cut(l, 185);
    r.ValorTF2.cut(l, 200);
    r.ValTransa.cut(l, 215);
    r.Categoria.cut(l, 231);
    r.NomeEstab.cut(l, 233);
    r.Descricao1.cut(l, 52);
    r.Descricao2.cut(l, 82);
    r.Descricao3.cut(l, 112);
    r.Descricao4.cut(l, 142);
    return c.digits(r.DtTransa, 44, "data da transação") && c.digits(r.ValTransa, 215, "valor da transação");
}

} // namespace

QString LeArquivoTF(const QString& path, ImportTables& tables)
{
    std::vector<TfRecord>& table = tables.tf;
    TfStatementTexts& texts = tables.tfTexts;
    texts = TfStatementTexts();
    table.clear();
    const auto ask = readers::askUser(QStringLiteral("Ocorreu o seguinte erro de importação [TransactionFile] :"));

    qint64 lines = 0, records = 0;
    QString error = readers::survey(path, ask, readers::maxLines<TfRecord>(), &lines, [&](std::string_view line) {
        records += recordType(line) != 0;
        return true;
    });
    if (!error.isEmpty())
        return error;
    if (records == 0)
        return kArquivoSemRegistros;

    // One element per line, whether or not the line holds a record: the writer derives the line
    // number of a failure from the element's index.
    table.resize(size_t(lines));
    error = readers::fillTable(path, ask, table, nullptr, [&](TfRecord& r, std::string_view line, LineCheck& check) {
        r.TipoRegistro.cut(line, 1);
        switch (recordType(line)) {
        case 1:
            r.NomeComp.cut(line, 16);
            texts.nomeEmpresa = r.NomeComp.text();
            break;
        case 2:
            r.DescricaoCCO.cut(line, 29);
            r.CentroDeCusto.cut(line, 16);
            r.NumComp.cut(line, 6);
            r.DataExtrato.cut(line, 286);
            // Overwritten by each 02 line, so the last one decides the statement date.
            texts.descricaoCco = r.DescricaoCCO.trimmed();
            texts.dataVencimento = r.DataExtrato.trimmed();
            break;
        case 3:
            r.CodigoAuxiliar.cut(line, 29);
            break;
        case 4:
        case 5:
            return fillCardMember(r, line, recordType(line) == 5, check);
        case 6:
            return fillTransaction(r, line, check);
        default:
            break;
        }
        return true;
    });
    // The statement date names the statement database: without it the writer would pick another
    // statement's database.
    if (error.isEmpty() && !validStatementDate(texts.dataVencimento))
        error = QStringLiteral("O arquivo %1 não tem data de extrato válida (registro 02, colunas 286 a 293, "
                               "DDMMAAAA).")
                    .arg(ExtraiNomeArquivo(path));
    // A table filled halfway must not reach the writer, so an error drops the records and texts
    // already read.
    if (!error.isEmpty()) {
        table.clear();
        texts = TfStatementTexts();
    }
    return error;
}

} // namespace qor::import
