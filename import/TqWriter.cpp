#include "import/TqWriter.h"

#include "import/CardRegister.h"
#include "import/Renaming.h"
#include "import/StatementNames.h"
#include "import/TqConversions.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QElapsedTimer>
#include <algorithm>
#include <optional>

namespace qor::import {

namespace {

// The card register refuses a card: the whole statement is refused.
struct Refusal {};

// The wizard's progress bar, a few updates a second.
class Progress {
public:
    explicit Progress(const std::function<void(int, int)>& fn) : fn_(fn) { timer_.start(); }
    void section(int maximum)
    {
        maximum_ = maximum;
        show(0);
    }
    void at(int value)
    {
        if ((++calls_ & 255) == 0 && timer_.elapsed() >= 100)
            show(value);
    }
    void show(int value)
    {
        if (fn_)
            fn_(value, maximum_);
        ui::DoEvents();
        timer_.restart();
    }

private:
    const std::function<void(int, int)>& fn_;
    QElapsedTimer timer_;
    int maximum_ = 0;
    unsigned calls_ = 0;
};

// A line with nothing in its data fields (a header or a blank line) is no transaction.
bool isBlankTransaction(const GaTransactionLine& t)
{
    return t.TRA_NumCartaoGasto.isBlank() && t.TRA_CodMoeda.isBlank() && t.TRA_DtTransa.isBlank() &&
           t.TRA_SinalTransa.isBlank() && t.TRA_ValTransa.isBlank() && t.TRA_IndGasto.isBlank() &&
           t.TRA_DescTransa.isBlank();
}

// Writes the statement through one connection: the new statement database as main, the index
// database attached. Element 0 of each table is the file's header line; element i is line i + 1.
class Writer {
public:
    Writer(db::Database& conn, const ImportTables& t, const ImportFiles& files, const TqSaveOptions& options)
        : t_(t), progress_(options.progress), register_(conn, StatementWrite::kIndexSchema),
          emFile_(ExtraiNomeArquivo(files.empresa)), cuFile_(ExtraiNomeArquivo(files.centroCusto)),
          meFile_(ExtraiNomeArquivo(files.cardMember)), gaFile_(ExtraiNomeArquivo(files.transacoes)),
          cardMember_(conn.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto,"
                                   " CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc,"
                                   " CMR_DtRenovacao, CMR_DtCancelamento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          company_(conn.prepare(
              "INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_TipoFatur, EMP_DebDirCC,"
              " EMP_MensExtraR, EMP_MensExtraUSD, EMP_DtVenc, EMP_TxConvUSDpR, EMP_SinalSaldoConvR, EMP_SaldoUSDConvR,"
              " EMP_SinalSaldoAntR, EMP_SaldoAntR, EMP_SinalSaldoPagarR, EMP_SaldoPagarR, EMP_SinalSaldoAntUSD,"
              " EMP_SaldoAntUSD, EMP_SinalSaldoPagarUSD, EMP_SaldoPagarUSD, EMP_SaldoAtrasoR)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          rate_(conn.prepare("INSERT INTO TAX_Juros (TAX_DavoniaExtratoCorrente, TAX_DavoniaExtratoProximo,"
                             " TAX_EncargosExtratoCorrente, TAX_EncargosExtratoProximo, TAX_EncargosAtrasoMedia,"
                             " TAX_EncargosAtrasoRemenuracao) VALUES (?, ?, ?, ?, ?, ?)")),
          transaction_(conn.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                                    " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_DataArq,"
                                    " TRA_Export) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)")),
          costCentre_(conn.prepare("INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc, CCO_CentroDeCusto,"
                                   " CCO_DescricaoCCO) VALUES (?, ?, ?, ?)"))
    {
    }

    // Where a failure happened: file name and line.
    const QString* file = nullptr;
    int line = 0;

    void run()
    {
        // Each company once, in list order; a company split by the rate line comes twice in the list.
        std::vector<std::string_view> companies;
        for (const EmCompanyListEntry& e : t_.companies)
            if (std::find(companies.begin(), companies.end(), e.EMP_NumComp.raw()) == companies.end())
                companies.push_back(e.EMP_NumComp.raw());
        perCard_ = companies.size() > 1;
        if (perCard_) {
            byCard_.reserve(t_.ga.size());
            for (size_t j = 1; j < t_.ga.size(); ++j)
                if (!isBlankTransaction(t_.ga[j]))
                    byCard_.push_back(int(j));
            std::stable_sort(byCard_.begin(), byCard_.end(), [this](int a, int b) {
                return t_.ga[a].TRA_NumCartaoGasto.raw() < t_.ga[b].TRA_NumCartaoGasto.raw();
            });
            stored_.assign(t_.ga.size(), false);
        }
        for (std::string_view company : companies) {
            cardMembers(company);
            companyRows(company);
            if (t_.rate.temTaxa)
                rate_.execute({t_.rate.TAX_DavoniaExtratoCorrente.text(), t_.rate.TAX_DavoniaExtratoProximo.text(),
                               t_.rate.TAX_EncargosExtratoCorrente.text(), t_.rate.TAX_EncargosExtratoProximo.text(),
                               t_.rate.TAX_EncargosAtrasoMedia.text(), t_.rate.TAX_EncargosAtrasoRemenuracao.text()});
            if (!perCard_)
                allTransactions();
            costCentres(company);
        }
        if (perCard_)
            collectUnmatched();
    }

    int transactions = 0;
    int unmatched = 0;
    QString notice;

private:
    void at(const QString& f, size_t element)
    {
        file = &f;
        line = int(element) + 1;
    }

    // One section: the lines of `table` whose company number is `company`, in file order.
    template <class Rec, class Write>
    void eachOfCompany(const std::vector<Rec>& table, Fixed<6> Rec::*numComp, std::string_view company,
                       const QString& fileName, Write write)
    {
        progress_.section(int(table.size()));
        for (size_t i = 1; i < table.size(); ++i) {
            if ((table[i].*numComp).raw() != company)
                continue;
            at(fileName, i);
            write(table[i]);
            progress_.at(int(i));
        }
    }

    void cardMembers(std::string_view company)
    {
        eachOfCompany(t_.me, &MeCardMemberLine::CMR_NumComp, company, meFile_, [this](const MeCardMemberLine& m) {
            CardMemberRow c;
            c.numComp = tq::numero(m.CMR_NumComp.raw());
            c.numCartaoPrinc = tq::numero(m.CMR_NumCartaoPrinc.raw());
            c.centroDeCusto = tq::numeroTexto(m.CMR_CentroDeCusto.raw());
            c.numCartaoGasto = tq::numero(m.CMR_NumCartaoGasto.raw());
            c.contaCliente = tq::contaCliente(m.CMR_NumCartaoGasto.raw());
            c.nomePortador = m.CMR_NomePortador.text();
            c.regFunc = tq::numeroTexto(m.CMR_RegFunc.raw());
            c.dtRenovacao = tq::data(m.CMR_DtRenovacao.raw());
            c.dtCancelamento = tq::data(m.CMR_DtCancelamento.raw());
            if (!register_.record(c))
                throw Refusal{};
            bindCardMember(cardMember_, c);
            cardMember_.step();
            cardMember_.reset();
            if (perCard_)
                transactionsOfCard(m.CMR_NumCartaoGasto.raw());
        });
    }

    void companyRows(std::string_view company)
    {
        eachOfCompany(t_.em, &EmCompanyLine::EMP_NumComp, company, emFile_, [this](const EmCompanyLine& e) {
            const tq::SaldoConvertido conv =
                tq::saldoConvertido(e.EMP_TxConvUSDpR.raw(), e.EMP_SinalSaldoPagarUSD.raw(), e.EMP_SaldoPagarUSD.raw());
            company_.execute({tq::numero(e.EMP_NumComp.raw()),
                              tq::numero(e.EMP_NumCartaoPrinc.raw()),
                              e.EMP_NomeComp.text(),
                              tq::numero(e.EMP_TipoFatur.raw()),
                              tq::numero(e.EMP_DebDirCC.raw()),
                              tq::numero(e.EMP_MensExtraR.raw()),
                              tq::numero(e.EMP_MensExtraUSD.raw()),
                              tq::dateValue(tq::data(e.EMP_DtVenc.raw())),
                              tq::numero(e.EMP_TxConvUSDpR.raw()),
                              conv.sinal,
                              conv.centavos,
                              e.EMP_SinalSaldoAntR.text(),
                              tq::numero(e.EMP_SaldoAntR.raw()),
                              e.EMP_SinalSaldoPagarR.text(),
                              tq::numero(e.EMP_SaldoPagarR.raw()),
                              e.EMP_SinalSaldoAntUSD.text(),
                              tq::numero(e.EMP_SaldoAntUSD.raw()),
                              e.EMP_SinalSaldoPagarUSD.text(),
                              tq::numero(e.EMP_SaldoPagarUSD.raw()),
                              tq::numero(e.EMP_SaldoAtrasoR.raw())});
        });
    }

    // The hot loop: values bound typed, texts as UTF-8 straight from the field's bytes.
    // `dataArq` empty is Null.
    void writeTransaction(size_t j, std::string_view dataArq)
    {
        const GaTransactionLine& g = t_.ga[j];
        at(gaFile_, j);
        transaction_.bindInt64(1, tq::numero(g.TRA_NumCartaoGasto.raw()));
        transaction_.bindInt64(2, tq::numero(g.TRA_CodMoeda.raw()));
        if (tq::dataIso(g.TRA_DtTransa.raw(), date_))
            transaction_.bindUtf8(3, std::string_view(date_, sizeof date_));
        else
            transaction_.bindNull(3);
        cp1252::toUtf8(g.TRA_SinalTransa.b, g.TRA_SinalTransa.width, sign_);
        transaction_.bindUtf8(4, sign_);
        transaction_.bindInt64(5, tq::numero(g.TRA_ValTransa.raw()));
        transaction_.bindInt64(6, tq::numero(g.TRA_IndGasto.raw()));
        cp1252::toUtf8(g.TRA_DescTransa.b, g.TRA_DescTransa.width, description_);
        transaction_.bindUtf8(7, description_);
        if (dataArq.empty())
            transaction_.bindNull(8);
        else
            transaction_.bindUtf8(8, dataArq);
        transaction_.step();
        transaction_.reset();
        ++transactions;
    }

    void allTransactions()
    {
        progress_.section(int(t_.ga.size()));
        for (size_t j = 1; j < t_.ga.size(); ++j) {
            if (isBlankTransaction(t_.ga[j]))
                continue;
            writeTransaction(j, {});
            progress_.at(int(j));
        }
    }

    // Several companies: the card's transactions not stored yet, with the file's reference date.
    void transactionsOfCard(std::string_view card)
    {
        auto range = std::equal_range(byCard_.begin(), byCard_.end(), card, Less{this});
        for (auto it = range.first; it != range.second; ++it) {
            if (stored_[*it])
                continue;
            if (!dataArq_) {
                at(gaFile_, 0);
                char iso[19];
                dataArq_ =
                    tq::dataIso(t_.ga[0].DataReferencia.raw(), iso) ? std::string(iso, sizeof iso) : std::string();
            }
            writeTransaction(size_t(*it), *dataArq_);
            stored_[*it] = true;
        }
    }

    // The first few are named by line and card, in file order.
    void collectUnmatched()
    {
        QStringList named;
        for (size_t j = 1; j < t_.ga.size(); ++j) {
            if (stored_[j] || isBlankTransaction(t_.ga[j]))
                continue;
            if (++unmatched <= 10)
                named << QStringLiteral("linha %1 (cartão %2)").arg(j + 1).arg(t_.ga[j].TRA_NumCartaoGasto.trimmed());
        }
        if (unmatched == 0)
            return;
        notice = QStringLiteral("%1 transação(ões) do arquivo %2 não foi(ram) gravada(s): o cartão não consta entre os "
                                "card members das empresas do extrato. %3%4")
                     .arg(unmatched)
                     .arg(gaFile_, named.join(QStringLiteral("; ")), unmatched > 10 ? QStringLiteral("; ...") : "");
    }

    void costCentres(std::string_view company)
    {
        eachOfCompany(t_.cu, &CuCostCentreLine::CCO_NumComp, company, cuFile_, [this](const CuCostCentreLine& c) {
            costCentre_.execute({tq::numero(c.CCO_NumComp.raw()), tq::numero(c.CCO_NumCartaoPrinc.raw()),
                                 tq::numeroTexto(c.CCO_CentroDeCusto.raw()), c.CCO_DescricaoCCO.text()});
        });
        progress_.show(int(t_.cu.size()));
    }

    struct Less {
        Writer* w;
        bool operator()(int a, std::string_view card) const { return w->t_.ga[a].TRA_NumCartaoGasto.raw() < card; }
        bool operator()(std::string_view card, int b) const { return card < w->t_.ga[b].TRA_NumCartaoGasto.raw(); }
    };

    const ImportTables& t_;
    Progress progress_;
    CardRegister register_;
    const QString emFile_, cuFile_, meFile_, gaFile_;
    db::Statement cardMember_, company_, rate_, transaction_, costCentre_;
    bool perCard_ = false;
    std::vector<int> byCard_;            // data lines of the transaction file, by card
    std::vector<bool> stored_;           // per element
    std::optional<std::string> dataArq_; // the reference date, once read; empty for none
    // Bound in place until the row is written.
    char date_[19];
    std::string sign_, description_;
};

} // namespace

TqSaveResult SaveDataCorporate(const ImportTables& tables, const ImportFiles& files, const TqSaveOptions& options)
{
    TqSaveResult result;
    result.error = kErroDesconhecidoArquivo;
    const QDateTime momento = options.momento.isValid() ? options.momento : Clock::now();
    std::optional<StatementWrite> write;
    std::optional<Writer> writer;
    // Where a failure happened: before the writer runs, the companies file.
    QString failedFile = ExtraiNomeArquivo(files.empresa);
    int failedLine = 0;
    bool inDatabase = false;
    const auto notePosition = [&] {
        if (!inDatabase && writer && writer->file) {
            failedFile = *writer->file;
            failedLine = writer->line;
        }
    };

    try {
        write.emplace(options.postCommit);
        if (tables.companies.empty())
            throw Failure(9, QStringLiteral("O arquivo de empresas não tem nenhuma empresa."));

        // Named by the due date of the first company.
        for (size_t i = 1; i < tables.em.size(); ++i)
            if (tables.em[i].EMP_NumComp.raw() == tables.companies.front().EMP_NumComp.raw()) {
                failedLine = int(i) + 1;
                break;
            }
        const QString due = tq::data(tables.companies.front().EMP_DtVenc.raw());
        if (due.isNull())
            throw tq::FieldError(QStringLiteral("Empresa sem data de vencimento (000000)."));

        StatementName name;
        name.kind = StatementKind::TQ;
        name.sequence = nextStatementSequence(write->importDir());
        name.imported = Clock::now();
        name.due = QDate::fromString(due.left(10), Qt::ISODate);
        write->create(buildStatementName(name));
        db::Database& conn = write->begin();

        // The transaction table's indexes are built once after its rows rather than row by row.
        db::RecordSet indexes = conn.query("SELECT name, sql FROM main.sqlite_master WHERE type = 'index'"
                                           " AND tbl_name = 'TRA_Transacao' AND sql IS NOT NULL");
        for (indexes.moveFirst(); !indexes.eof(); indexes.moveNext())
            conn.exec("DROP INDEX main." + db::quoteIdentifier(indexes.text("name")));
        writer.emplace(conn, tables, files, options);
        writer->run();
        // From here on a failure is the database's, not a line's.
        notePosition();
        inDatabase = true;
        write->reached(WriteStage::RowsWritten);
        for (indexes.moveFirst(); !indexes.eof(); indexes.moveNext())
            conn.execScript(indexes.text("sql") + ";");
        write->reached(WriteStage::IndexesBuilt);
        result.key = tables.key;
        write->registerImport(result.key, momento);
        CancelaCartaoMenor(conn, StatementWrite::kIndexSchema);
        result.transactions = writer->transactions;
        result.unmatched = writer->unmatched;
        result.notice = writer->notice;
        writer.reset();
        write->commit();
    } catch (const Refusal&) {
        writer.reset();
        write.reset();
        result.error = kCartaoMaisVelho;
        return result;
    } catch (const std::exception& e) {
        notePosition();
        result.failed = true;
        result.failedFile = inDatabase ? write->finalName() : failedFile;
        result.failedLine = inDatabase ? 0 : failedLine;
        result.failedInDatabase = inDatabase;
        writer.reset();
        const bool committed = write && write->committed();
        write.reset();
        if (FailureNumber(e) != 9)
            ui::MsgBox(FormatFailure(e, FailureLayout::TextNumber));
        ui::MsgBox("Verifique se o arquivo informado está correto ou se existe no diretório [" +
                       paths::app("\\IMPORTADOS") + "].\r\n\r\n" + FormatFailure(e, FailureLayout::NumberText),
                   ui::Critical);
        if (!committed) {
            result.transactions = result.unmatched = 0;
            result.notice.clear();
        }
        return result;
    }

    result.databasePath = write->databasePath();
    AtualizaCadastros(write->finalName());
    result.error.clear();
    return result;
}

} // namespace qor::import
