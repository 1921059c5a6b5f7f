#include "import/TqWriter.h"

#include "core/SetupFolders.h"
#include "import/CardRegister.h"
#include "import/LineFeed.h"
#include "import/ReaderSupport.h"
#include "import/Renaming.h"
#include "import/StatementNames.h"
#include "import/TqConversions.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <type_traits>

namespace qor::import {

namespace {

// The card register refuses a card: the whole statement is refused.
struct Refusal {};

// The wizard's progress bar: each section from 0 to its line count.
class Progress {
public:
    explicit Progress(const std::function<void(int, int)>& fn)
        : ticker_([&fn](qint64 value, qint64 maximum) {
              if (fn)
                  fn(int(value), int(maximum));
              ui::DoEvents();
          })
    {
    }
    void section(int maximum) { ticker_.start(maximum); }
    void at(int value) { ticker_.set(value); }
    void show(int value)
    {
        ticker_.set(value);
        ticker_.finish();
    }

private:
    progress::Ticker ticker_;
};

// A line with nothing in its data fields (a header or a blank line) is no transaction.
bool isBlankTransaction(const GaTransactionLine& t)
{
    return t.TRA_NumCartaoGasto.isBlank() && t.TRA_CodMoeda.isBlank() && t.TRA_DtTransa.isBlank() &&
           t.TRA_SinalTransa.isBlank() && t.TRA_ValTransa.isBlank() && t.TRA_IndGasto.isBlank() &&
           t.TRA_DescTransa.isBlank();
}

// A transaction line as the insert binds it: numbers, the ISO date, texts as UTF-8. The texts lie
// in the record itself, so that a batch the feed's thread filled is read by the writer as one
// stretch of memory.
struct BoundTransaction {
    bool none = true; // the header, or a line with nothing in its data fields
    bool hasDate = false;
    quint8 signSize = 0;
    quint16 descriptionSize = 0;
    qint64 card = 0, currency = 0, amount = 0, industry = 0;
    char date[19];
    char sign[3 * decltype(GaTransactionLine::TRA_SinalTransa)::width];
    char description[3 * decltype(GaTransactionLine::TRA_DescTransa)::width];
    std::string_view signText() const { return {sign, signSize}; }
    std::string_view descriptionText() const { return {description, descriptionSize}; }
};

// Converts line `element` (0 the header) of the transaction file; throws what a field that does
// not convert throws.
void bind(const GaTransactionLine& g, size_t element, BoundTransaction& b)
{
    b.none = element == 0 || isBlankTransaction(g);
    if (b.none)
        return;
    b.card = tq::numero(g.TRA_NumCartaoGasto.raw());
    b.currency = tq::numero(g.TRA_CodMoeda.raw());
    b.hasDate = tq::dataIso(g.TRA_DtTransa.raw(), b.date);
    b.signSize = quint8(cp1252::toUtf8(g.TRA_SinalTransa.b, g.TRA_SinalTransa.width, b.sign));
    b.amount = tq::numero(g.TRA_ValTransa.raw());
    b.industry = tq::numero(g.TRA_IndGasto.raw());
    b.descriptionSize = quint16(cp1252::toUtf8(g.TRA_DescTransa.b, g.TRA_DescTransa.width, b.description));
}

// The transaction file read again, each line checked as its reader checked it, as records
// (GaTransactionLine) or converted for the insert (BoundTransaction) on the feed's thread. A line
// that no longer passes, or a count that differs, is a file changed since it was read.
template <class Rec> class TransactionFeed {
public:
    explicit TransactionFeed(const GaTransactionFile& file)
        : check_(ExtraiNomeArquivo(file.path)), lines_(file.lines),
          feed_(file.path, [this](std::string_view line, Rec& r) {
              GaTransactionLine& g = lineOf(r);
              g = GaTransactionLine();
              if (++check_.line > lines_ || !readers::fillTransaction(g, line, check_))
                  throw changed();
              if constexpr (std::is_same_v<Rec, BoundTransaction>)
                  bind(g, size_t(check_.line - 1), r);
              return Feed::Take::Record;
          })
    {
    }
    // The next line's record, in file order; nullptr after the last.
    const Rec* next()
    {
        const Rec* r = feed_.next();
        if (!r && check_.line != lines_)
            throw changed();
        return r;
    }

private:
    using Feed = LineFeed<Rec>;
    Failure changed() const { return Failure(Failure::kPathFileAccess, readers::changedWhileRead(check_.fileName)); }
    GaTransactionLine& lineOf(GaTransactionLine& r) { return r; }
    GaTransactionLine& lineOf(BoundTransaction&) { return scratch_; }

    // The feed's thread alone, until the end.
    readers::LineCheck check_;
    GaTransactionLine scratch_;
    const qint64 lines_;
    Feed feed_;
};

// Writes the statement through one connection: the new statement database as main, the index
// database attached. Element 0 of each table is the file's header line; element i is line i + 1.
class Writer {
public:
    Writer(db::Database& conn, const ImportTables& t, const ImportFiles& files, const TqSaveOptions& options)
        : conn_(conn), t_(t), progress_(options.progress),
          register_(conn, StatementWrite::kIndexSchema, QStringLiteral("main.CMR_CardMember")),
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
        // One company: the transaction file is read again meanwhile the card members are written.
        if (!perCard_)
            feed_ = std::make_unique<TransactionFeed<BoundTransaction>>(t_.ga);
        if (perCard_) {
            // Several companies take the transactions card by card: the whole file is held.
            at(gaFile_, 0);
            ga_.reserve(t_.ga.size());
            TransactionFeed<GaTransactionLine> lines(t_.ga);
            while (const GaTransactionLine* g = lines.next())
                ga_.push_back(*g);
            byCard_.reserve(ga_.size());
            for (size_t j = 1; j < ga_.size(); ++j)
                if (!isBlankTransaction(ga_[j]))
                    byCard_.push_back(int(j));
            std::stable_sort(byCard_.begin(), byCard_.end(), [this](int a, int b) {
                return ga_[a].TRA_NumCartaoGasto.raw() < ga_[b].TRA_NumCartaoGasto.raw();
            });
            stored_.assign(ga_.size(), false);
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
            // Converted in the columns' order, so that of two bad fields the first is named.
            const qint64 numComp = tq::numero(m.CMR_NumComp.raw());
            const qint64 numCartaoPrinc = tq::numero(m.CMR_NumCartaoPrinc.raw());
            const qint64 centroDeCusto = tq::numero(m.CMR_CentroDeCusto.raw());
            const qint64 numCartaoGasto = tq::numero(m.CMR_NumCartaoGasto.raw());
            const qint32 contaCliente = tq::contaCliente(m.CMR_NumCartaoGasto.raw());
            const qint64 regFunc = tq::numero(m.CMR_RegFunc.raw());
            char renovacao[19], cancelamento[19];
            const bool hasRenovacao = tq::dataIso(m.CMR_DtRenovacao.raw(), renovacao);
            const bool hasCancelamento = tq::dataIso(m.CMR_DtCancelamento.raw(), cancelamento);
            // A card new to the register is copied from its card member row with the others
            // once the section is written; one it holds is looked up and checked.
            const bool copied = register_.isNew(numCartaoGasto);
            if (!copied) {
                CardMemberRow c;
                c.numComp = numComp;
                c.numCartaoPrinc = numCartaoPrinc;
                c.centroDeCusto = QString::number(centroDeCusto);
                c.numCartaoGasto = numCartaoGasto;
                c.contaCliente = contaCliente;
                c.nomePortador = m.CMR_NomePortador.text();
                c.regFunc = QString::number(regFunc);
                c.dtRenovacao = hasRenovacao ? QString::fromLatin1(renovacao, 19) : QString();
                c.dtCancelamento = hasCancelamento ? QString::fromLatin1(cancelamento, 19) : QString();
                if (!register_.record(c))
                    throw Refusal{};
            }
            // Texts as UTF-8 in place, as the row above would bind them.
            char costCentre[20], registration[20];
            char holder[3 * decltype(MeCardMemberLine::CMR_NomePortador)::width];
            const auto date = [](bool has, const char(&iso)[19]) {
                return has ? std::optional<std::string_view>(std::string_view(iso, 19)) : std::nullopt;
            };
            cardMember_.bindValues(
                numComp, numCartaoPrinc, decimal(centroDeCusto, costCentre), numCartaoGasto, qint64(contaCliente),
                std::string_view(holder, cp1252::toUtf8(m.CMR_NomePortador.b, m.CMR_NomePortador.width, holder)),
                decimal(regFunc, registration), date(hasRenovacao, renovacao), date(hasCancelamento, cancelamento));
            cardMember_.step();
            cardMember_.rewind(); // every parameter is bound again for the next row
            if (copied)
                register_.addFromCardMember(numCartaoGasto, conn_.lastInsertId());
            if (perCard_)
                transactionsOfCard(m.CMR_NumCartaoGasto.raw());
        });
        register_.flush();
    }

    // `value` in decimal digits, as QString::number() writes it, into `out`.
    static std::string_view decimal(qint64 value, char (&out)[20])
    {
        return std::string_view(out, size_t(std::to_chars(out, out + sizeof out, value).ptr - out));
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
    void writeTransaction(size_t j, const BoundTransaction& b, std::string_view dataArq)
    {
        at(gaFile_, j);
        transaction_.bindInt64(1, b.card);
        transaction_.bindInt64(2, b.currency);
        if (b.hasDate)
            transaction_.bindUtf8(3, std::string_view(b.date, sizeof b.date));
        else
            transaction_.bindNull(3);
        transaction_.bindUtf8(4, b.signText());
        transaction_.bindInt64(5, b.amount);
        transaction_.bindInt64(6, b.industry);
        transaction_.bindUtf8(7, b.descriptionText());
        if (dataArq.empty())
            transaction_.bindNull(8);
        else
            transaction_.bindUtf8(8, dataArq);
        transaction_.step();
        transaction_.rewind(); // every parameter is bound again for the next row
        ++transactions;
    }

    void allTransactions()
    {
        progress_.section(int(t_.ga.size()));
        // Element 0 is the header.
        at(gaFile_, 0);
        size_t j = 0;
        // A line that does not convert is thrown by next() once the lines before it are written.
        for (const BoundTransaction* b = feed_->next(); b; b = feed_->next(), ++j) {
            if (b->none) {
                at(gaFile_, j + 1);
                continue;
            }
            writeTransaction(j, *b, {});
            progress_.at(int(j));
            at(gaFile_, j + 1); // a failure of the read names the next line
        }
        feed_.reset();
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
                dataArq_ = tq::dataIso(ga_[0].DataReferencia.raw(), iso) ? std::string(iso, sizeof iso) : std::string();
            }
            at(gaFile_, size_t(*it));
            bind(ga_[size_t(*it)], size_t(*it), bound_);
            writeTransaction(size_t(*it), bound_, *dataArq_);
            stored_[*it] = true;
        }
    }

    // The first few are named by line and card, in file order.
    void collectUnmatched()
    {
        QStringList named;
        for (size_t j = 1; j < ga_.size(); ++j) {
            if (stored_[j] || isBlankTransaction(ga_[j]))
                continue;
            if (++unmatched <= 10)
                named << QStringLiteral("linha %1 (cartão %2)").arg(j + 1).arg(ga_[j].TRA_NumCartaoGasto.trimmed());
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
        bool operator()(int a, std::string_view card) const { return w->ga_[a].TRA_NumCartaoGasto.raw() < card; }
        bool operator()(std::string_view card, int b) const { return card < w->ga_[b].TRA_NumCartaoGasto.raw(); }
    };

    db::Database& conn_;
    const ImportTables& t_;
    Progress progress_;
    CardRegister register_;
    const QString emFile_, cuFile_, meFile_, gaFile_;
    db::Statement cardMember_, company_, rate_, transaction_, costCentre_;
    bool perCard_ = false;
    std::unique_ptr<TransactionFeed<BoundTransaction>> feed_; // one company
    BoundTransaction bound_;                                  // several: the row being written
    std::vector<GaTransactionLine> ga_;                       // several companies: the transaction file's lines
    std::vector<int> byCard_;                                 // data lines of the transaction file, by card
    std::vector<bool> stored_;                                // per element
    std::optional<std::string> dataArq_;                      // the reference date, once read; empty for none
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

        // The transaction and card member tables' indexes are built once after their rows rather
        // than row by row; nothing reads them meanwhile.
        db::RecordSet indexes = conn.query("SELECT name, sql FROM main.sqlite_master WHERE type = 'index'"
                                           " AND tbl_name IN ('TRA_Transacao', 'CMR_CardMember') AND sql IS NOT NULL");
        for (indexes.moveFirst(); !indexes.eof(); indexes.moveNext())
            conn.exec("DROP INDEX main." + db::quoteIdentifier(indexes.text("name")));
        writer.emplace(conn, tables, files, options);
        writer->run();
        // From here on a failure is the database's, not a line's.
        notePosition();
        inDatabase = true;
        result.transactions = writer->transactions;
        result.unmatched = writer->unmatched;
        result.notice = writer->notice;
        // Its card sets (one entry per card) are not needed by the steps that remain.
        writer.reset();
        write->reached(WriteStage::RowsWritten);
        // An index build sorts its keys in memory runs as large as the main cache, on top of the
        // cache itself; it reads each page once, so a quarter of the rows' cache serves it as well
        // and its runs no longer add 64 MiB to the import's peak.
        conn.exec("PRAGMA main.cache_size = -16384");
        for (indexes.moveFirst(); !indexes.eof(); indexes.moveNext())
            conn.execScript(indexes.text("sql") + ";");
        write->reached(WriteStage::IndexesBuilt);
        result.key = tables.key;
        write->registerImport(result.key, momento);
        CancelaCartaoMenor(conn, StatementWrite::kIndexSchema);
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
                       core::importadosFolder() + "].\r\n\r\n" + FormatFailure(e, FailureLayout::NumberText),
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
