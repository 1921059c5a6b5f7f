/*
 * Loads fixed-column statement files into tables in two passes: a survey counts the lines, then
 * the table is sized and each line is cut into its record and checked. Transactions, cost centres
 * and card members share readTable, while the company file has its own reader because it mixes
 * company and rate lines and builds a list of companies. LeArquivosImportacao runs the readers in
 * order and stops at the first error text. The company reader also consults the import register,
 * so its success depends on more than the file's contents.
 */
#include "import/StatementReaders.h"

#include "import/ImportRegister.h"
#include "import/ReaderSupport.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

namespace qor::import {

namespace readers {

textfile::AskFn askUser(const QString& prefix)
{
    // The prefix is captured by value, so the returned function stays usable after this call ends.
    return [prefix](const Failure& f) {
        return ui::MsgBox(prefix + FormatFailure(f, FailureLayout::TextNumber), ui::AbortRetryIgnore | ui::Exclamation);
    };
}

} // namespace readers

namespace {

using readers::changedWhileRead;
using readers::fillTable;
using readers::LineCheck;
using readers::trimmedLength;

const QString kAskTq = QStringLiteral("Ocorreu o seguinte erro de importação :");
const QString kSalvando = QStringLiteral("Salvando dados em arquivo de trabalho...");

using readers::kHeaderBelow;

void announce(const QString& status, const QString& path, ImportProgress* progress)
{
    progress::ProgressStatus(status);
    progress::IncrementaProgressBar(1);
    progress::ProgressFile(ExtraiNomeArquivo(path));
    ui::DoEvents();
    if (progress)
        progress->setArquivo(path);
}

// Starts the wizard's display of the second pass.
void startFill(ImportProgress* progress, qint64 lines)
{
    if (progress) {
        progress->setRange(int(lines));
        progress->setDescricao(kSalvando);
    }
}

// Reads a file whose lines are a header or data lines of one layout. `fill` cuts the fields of a
// data line and checks them; data lines reach column `minimum` and end by column `maximum`.
template <class Table, class Fill>
QString readTable(const QString& path, const QString& status, Table& table, ImportProgress* progress, int minimum,
                  int maximum, Fill fill)
{
    // Cleared before anything can fail, so an error in the survey does not leave the previous
    // file's lines behind.
    table.clear();
    announce(status, path, progress);
    const auto ask = readers::askUser(kAskTq);
    qint64 count = 0;
    // The line limit comes from the table's value_type, which is why CheckedLines declares one: it
    // gets the same limit as a vector of transaction lines.
    const QString error = readers::survey(path, ask, readers::maxLines<typename Table::value_type>(), &count);
    if (!error.isEmpty())
        return error;
    if (count == 0)
        return kArquivoSemRegistros;

    table.resize(size_t(count));
    startFill(progress, count);
    readers::Breath breath;
    return fillTable(path, ask, table, progress, [&](auto& r, std::string_view line, LineCheck& check) {
        // Any line shorter than kHeaderBelow counts as a header, wherever it stands, and only its
        // reference date is cut. Other lines must pass the length check before fill cuts columns
        // from them.
        if (trimmedLength(line) < kHeaderBelow)
            r.DataReferencia.cut(line, 1);
        else if (!check.length(line, minimum, maximum) || !fill(r, line, check))
            return false;
        breath();
        return true;
    });
}

const QString kLendoTransacoes = QStringLiteral("Lendo dados do arquivo de transações...");

// The transaction file's lines, each checked in a scratch record; only the first line's is kept.
// The scratch record is never read, so it is not cleared between lines.
struct CheckedLines {
    using value_type = GaTransactionLine;
    GaTransactionLine first, scratch;
    size_t count = 0;
    size_t size() const { return count; }
    // Only the number is stored, so memory use does not grow with the size of the transaction
    // file.
    void resize(size_t n) { count = n; }
    void clear() { count = 0; }
    GaTransactionLine& operator[](size_t i)
    {
        // Asking for index 0 wipes the first record before returning it. Read the member `first`
        // directly once the file is loaded; lines[0] would erase the header's date.
        if (i != 0)
            return scratch;
        first = GaTransactionLine();
        return first;
    }
};

// First six bytes of a line, fewer when it is shorter.
std::string_view firstSix(std::string_view line)
{
    return line.substr(0, std::min<size_t>(6, line.size()));
}

// Before the first line nothing equals the "previous" company number.
constexpr std::string_view kNoCompany = "999999999";

// EM: a company line is over 140 characters once trimmed, a rate line over 7 and under 140.
constexpr int kCompanyOver = 140;
// The last field, EMP_SaldoAtrasoR, starts at column 137 and the line must end at 149. The same
// value is passed as minimum and maximum, so company lines have one exact length.
constexpr int kCompanyEnd = 149;
constexpr int kMaxCompanies = 32767;

bool fillCompany(EmCompanyLine& r, std::string_view l, LineCheck& c)
{
    r.EMP_NumComp.cut(l, 1);
    r.EMP_NumCartaoPrinc.cut(l, 7);
    r.EMP_NomeComp.cutWithoutApostrophes(l, 22);
    r.EMP_TipoFatur.cut(l, 46);
    r.EMP_DebDirCC.cut(l, 48);
    r.EMP_MensExtraR.cut(l, 49);
    r.EMP_MensExtraUSD.cut(l, 51);
    r.EMP_DtVenc.cut(l, 53);
    r.EMP_TxConvUSDpR.cut(l, 59);
    r.SinalSaldoConvRInformado.cut(l, 67);
    r.SaldoUSDConvRInformado.cut(l, 68);
    r.EMP_SinalSaldoAntR.cut(l, 81);
    r.EMP_SaldoAntR.cut(l, 82);
    r.EMP_SinalSaldoPagarR.cut(l, 95);
    r.EMP_SaldoPagarR.cut(l, 96);
    r.EMP_SinalSaldoAntUSD.cut(l, 109);
    r.EMP_SaldoAntUSD.cut(l, 110);
    r.EMP_SinalSaldoPagarUSD.cut(l, 123);
    r.EMP_SaldoPagarUSD.cut(l, 124);
    r.EMP_SaldoAtrasoR.cut(l, 137);
    // The checks stop at the first field that fails, so one error is reported per line. Each
    // column number repeats the one used in the cut above and must change with it.
    return c.digits(r.EMP_NumComp, 1, "número da empresa") && c.digits(r.EMP_NumCartaoPrinc, 7, "cartão principal") &&
           c.digits(r.EMP_DtVenc, 53, "vencimento") && c.digits(r.EMP_TxConvUSDpR, 59, "taxa de conversão") &&
           c.digits(r.EMP_SaldoAntR, 82, "saldo anterior em reais") &&
           c.digits(r.EMP_SaldoPagarR, 96, "saldo a pagar em reais") &&
           c.digits(r.EMP_SaldoAntUSD, 110, "saldo anterior em dólares") &&
           c.digits(r.EMP_SaldoPagarUSD, 124, "saldo a pagar em dólares") &&
           c.digits(r.EMP_SaldoAtrasoR, 137, "saldo em atraso");
}

// Takes the identifying fields from the same columns as fillCompany, which must already have
// accepted the line: nothing is checked here.
void fillCompanyEntry(EmCompanyListEntry& e, std::string_view l)
{
    e.EMP_NumComp.cut(l, 1);
    e.EMP_NumCartaoPrinc.cut(l, 7);
    e.EMP_NomeComp.cutWithoutApostrophes(l, 22);
    e.EMP_TipoFatur.cut(l, 46);
    e.EMP_DtVenc.cut(l, 53);
}

// There is one rate record for the whole file, so a later rate line overwrites an earlier one.
// These fields are cut without a digit check.
void fillRates(EmRateRecord& r, std::string_view l)
{
    r.TAX_DavoniaExtratoCorrente.cut(l, 17);
    r.TAX_DavoniaExtratoProximo.cut(l, 22);
    r.TAX_EncargosExtratoCorrente.cut(l, 27);
    r.TAX_EncargosExtratoProximo.cut(l, 32);
    r.TAX_EncargosAtrasoMedia.cut(l, 37);
    r.TAX_EncargosAtrasoRemenuracao.cut(l, 42);
}

} // namespace

QString ExtraiNomeArquivo(const QString& path)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare file name yields cut + 1 = 0 and
    // comes back whole.
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(cut + 1);
}

bool sameReferenceDate(const ImportTables& t)
{
    if (t.ga.empty() || t.cu.empty() || t.me.empty() || t.em.empty())
        return false;
    // The transaction side keeps its date in the file summary, the other three in their first
    // record. The comparison therefore relies on each file beginning with its header line.
    const auto ref = t.ga.DataReferencia.raw();
    return t.cu.front().DataReferencia == ref && t.me.front().DataReferencia == ref &&
           t.em.front().DataReferencia == ref;
}

QString LeArquivoTransacoes(const QString& path, std::vector<GaTransactionLine>& table, ImportProgress* progress)
{
    return readTable(path, kLendoTransacoes, table, progress, readers::kTransactionMinimum,
                     readers::kTransactionMaximum, readers::fillTransactionFields);
}

QString LeArquivoTransacoes(const QString& path, GaTransactionFile& file, ImportProgress* progress)
{
    CheckedLines lines;
    file.clear();
    const QString error = readTable(path, kLendoTransacoes, lines, progress, readers::kTransactionMinimum,
                                    readers::kTransactionMaximum, readers::fillTransactionFields);
    // The summary is filled only on success; after a failure it stays cleared.
    if (error.isEmpty()) {
        file.path = path;
        file.lines = qint64(lines.size());
        file.DataReferencia = lines.first.DataReferencia;
    }
    return error;
}

QString LeArquivoCentroCusto(const QString& path, std::vector<CuCostCentreLine>& table, ImportProgress* progress)
{
    // Data lines must reach column 21, the end of the main card number. The cost centre at 22 and
    // the description at 32 may be cut short or absent, up to column 51.
    return readTable(path, QStringLiteral("Lendo dados do arquivo de Centro de Custo..."), table, progress, 21, 51,
                     [](CuCostCentreLine& r, std::string_view l, LineCheck& c) {
                         r.CCO_NumComp.cut(l, 1);
                         r.CCO_NumCartaoPrinc.cut(l, 7);
                         r.CCO_CentroDeCusto.cut(l, 22);
                         r.CCO_DescricaoCCO.cutWithoutApostrophes(l, 32);
                         return c.digits(r.CCO_NumComp, 1, "número da empresa") &&
                                c.digits(r.CCO_NumCartaoPrinc, 7, "cartão principal");
                     });
}

QString LeArquivoCardMember(const QString& path, std::vector<MeCardMemberLine>& table, ImportProgress* progress)
{
    // Both limits are 92, so every data line must have the full length, ending with the
    // cancellation date that starts at column 87.
    return readTable(path, QStringLiteral("Lendo dados do arquivo de CardMember..."), table, progress, 92, 92,
                     [](MeCardMemberLine& r, std::string_view l, LineCheck& c) {
                         r.CMR_NumComp.cut(l, 1);
                         r.CMR_NumCartaoPrinc.cut(l, 7);
                         r.CMR_CentroDeCusto.cut(l, 22);
                         r.CMR_NumCartaoGasto.cut(l, 32);
                         r.CMR_NomePortador.cutWithoutApostrophes(l, 47);
                         r.CMR_RegFunc.cut(l, 71);
                         r.CMR_DtRenovacao.cut(l, 81);
                         r.CMR_DtCancelamento.cut(l, 87);
                         return c.digits(r.CMR_NumComp, 1, "número da empresa") &&
                                c.digits(r.CMR_NumCartaoPrinc, 7, "cartão principal") &&
                                c.digits(r.CMR_NumCartaoGasto, 32, "cartão de gasto") &&
                                c.digits(r.CMR_DtRenovacao, 81, "data de renovação") &&
                                c.digits(r.CMR_DtCancelamento, 87, "data de cancelamento");
                     });
}

QString LeArquivoEmpresa(const QString& path, ImportTables& tables, ImportProgress* progress)
{
    std::vector<EmCompanyLine>& table = tables.em;
    std::vector<EmCompanyListEntry>& companies = tables.companies;
    EmRateRecord& rate = tables.rate;
    table.clear();
    companies.clear();
    rate = EmRateRecord();
    tables.key = ImportKey();
    tables.checkedKey.clear();
    announce(QStringLiteral("Lendo dados do arquivo de Empresa..."), path, progress);
    const auto ask = readers::askUser(kAskTq);

    // First pass: lines and company-list entries.
    qint64 count = 0, entries = 0;
    // The start value has nine characters and a slice has at most six, so the first company line
    // always counts as new.
    std::string previous(kNoCompany);
    QString error = readers::survey(path, ask, readers::maxLines<EmCompanyLine>(), &count, [&](std::string_view line) {
        if (trimmedLength(line) > kCompanyOver && firstSix(line) != previous)
            ++entries;
        previous.assign(firstSix(line));
        return true;
    });
    if (!error.isEmpty())
        return error;
    if (count == 0)
        return kArquivoSemRegistros;
    if (entries > kMaxCompanies)
        return QStringLiteral("O arquivo %1 tem mais de %2 empresas.").arg(ExtraiNomeArquivo(path)).arg(kMaxCompanies);

    // One slot per line, rate lines included; a rate line leaves its own slot unfilled because its
    // values go to the shared rate record.
    table.resize(size_t(count));
    companies.resize(size_t(entries));
    startFill(progress, count);
    qint64 k = 0;
    previous.assign(kNoCompany);
    error = fillTable(path, ask, table, progress, [&](EmCompanyLine& r, std::string_view line, LineCheck& check) {
        const int trimmed = trimmedLength(line);
        if (trimmed < kHeaderBelow) {
            r.DataReferencia.cut(line, 1);
        } else if (trimmed > kCompanyOver) {
            if (!check.length(line, kCompanyEnd, kCompanyEnd) || !fillCompany(r, line, check))
                return false;
            if (firstSix(line) != previous) {
                // The list was sized from the first pass, so a further company here means the file
                // changed between the passes. Without this test the write below would run past the
                // end.
                if (k >= entries) {
                    check.error = changedWhileRead(check.fileName);
                    return false;
                }
                fillCompanyEntry(companies[size_t(k++)], line);
            }
        } else if (trimmed > kHeaderBelow && trimmed < kCompanyOver) {
            fillRates(rate, line);
            rate.temTaxa = true;
        } else {
            return check.fail(QStringLiteral("linha de tamanho inesperado (%1 caracteres sem os brancos): não é "
                                             "linha de empresa nem de taxas.")
                                  .arg(trimmed));
        }
        // Must follow the same rule as the first pass, or the two company counts would differ and
        // a good file would be rejected.
        previous.assign(firstSix(line));
        ui::DoEvents();
        return true;
    });
    // Catches the opposite change, fewer companies than the survey counted, which would leave
    // empty entries at the end of the list.
    if (error.isEmpty() && k != entries)
        error = changedWhileRead(ExtraiNomeArquivo(path));
    else if (error.isEmpty() && (count < 2 || entries == 0))
        error = kArquivoSemRegistros;
    if (!error.isEmpty()) {
        table.clear();
        companies.clear();
        rate = EmRateRecord();
        return error;
    }

    // The register is asked about each company in turn. If the third of three is refused, key
    // still names the second and checkedKey reflects the third. The tables stay filled after a
    // refusal, unlike after a read error.
    for (const EmCompanyListEntry& e : companies) {
        const QString refused =
            VerificaArquivoImportado(e.EMP_NumComp.text(), e.EMP_DtVenc.text(), QString(), &tables.checkedKey);
        if (!refused.isEmpty())
            return refused;
        tables.key = {e.EMP_NumComp.text(), e.EMP_DtVenc.text(), ExtraiNomeArquivo(path)};
    }
    return {};
}

QString LeArquivosImportacao(const ImportFiles& files, ImportTables& tables, ImportProgress* progress)
{
    // Everything is reset first, so results of an earlier import cannot mix with this one. If all
    // paths are empty, the call succeeds with empty tables.
    tables = ImportTables();
    if (!files.tf.trimmed().isEmpty())
        return LeArquivoTF(files.tf, tables);

    QString error;
    if (!files.transacoes.isEmpty() && !(error = LeArquivoTransacoes(files.transacoes, tables.ga, progress)).isEmpty())
        return error;
    if (!files.centroCusto.isEmpty() &&
        !(error = LeArquivoCentroCusto(files.centroCusto, tables.cu, progress)).isEmpty())
        return error;
    if (!files.cardMember.isEmpty() && !(error = LeArquivoCardMember(files.cardMember, tables.me, progress)).isEmpty())
        return error;
    // Read last, so the register check happens only after the other chosen files have loaded
    // without error.
    if (!files.empresa.isEmpty())
        error = LeArquivoEmpresa(files.empresa, tables, progress);
    return error;
}

} // namespace qor::import
