/*
 * Writes an LW4410 file into the statement database: cards, companies, cost centres and
 * transactions. SaveDataLW4410 drives the main path: Layout1Row::prepare turns a record's bytes
 * into stored values and fingerprints, and Layout1Writer, fed those rows in turn, decides between
 * update, insert and skip. Cost centres are gathered on the way and written after the last record,
 * followed by the transactions' card index. The per-card sums gathered meanwhile are handed back
 * when they can stand for the stored rows. The remaining functions add master rows that the detail
 * records did not bring, and clear an earlier import of the same month from the index database.
 */
#include "import/LwWriter.h"

#include "core/TextHelpers.h"
#include "import/TqConversions.h"
#include "platform/ui/Ui.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>

namespace qor::import {

void LwWriteContext::show(int value, int maximum) const
{
    // The progress function is optional; the events are processed with or without it.
    if (progress)
        progress(value, maximum);
    ui::DoEvents();
}

namespace {

// Takes a copy, so the caller's text stays as it was: "D'AVILA" gives "DAVILA". Layout1Row::put
// drops the same character, so names stored from either record layout agree.
QString withoutApostrophes(QString s)
{
    return s.remove(QLatin1Char('\''));
}

// The texts the sums test, as the LIKE patterns (without their "*") match them, letter case aside.
const char* const kX23Credito = "X23 CREDITO REFERENTE";
const char* const kTransferencia = "TRANSFERENCIA DE SALDO CREDOR";
const char* const kDebitoAlocacao = "DEBITO REFERENTE A ALOCACAO DE PAGAMENTOS";
const char* const kCreditoAlocacao = "CREDITO REFERENTE A ALOCACAO DE PAGAMENTOS";
const char* const kPagamentoRecebido = "PAGAMENTO RECEBIDO";
const char* const kPagamentoDebito = "PAGAMENTO ATRAVES DE DEBITO";
// The two spaces before DE matter: kTransferencia has one there, so it does not match this text. A
// "-" row with this text therefore counts in both creditos and pagamentos.
const char* const kCreditoTransferencia = "CREDITO POR TRANSFERENCIA  DE SALDO CREDOR";

// The description in capitals, once per row and without a heap allocation: the writers call it
// for every transaction.
class Matcher {
public:
    explicit Matcher(std::string_view description)
    {
        upper_.resize(qsizetype(description.size()));
        // Only a to z are raised; other bytes, such as those of accented letters in UTF-8, stay as
        // they are and do not match the plain letters of the patterns.
        for (qsizetype i = 0; i < upper_.size(); ++i) {
            const char c = description[size_t(i)];
            upper_[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
    }
    bool has(const char* pattern) const
    {
        return std::string_view(upper_.constData(), size_t(upper_.size())).find(pattern) != std::string_view::npos;
    }

private:
    QVarLengthArray<char, 256> upper_;
};

} // namespace

// Adds one transaction to the running sums. "+" rows go to the debits by currency; "-" rows are
// subtracted from creditos, pagamentos, both or neither, whatever their currency. For example, "-"
// 5000 with PAGAMENTO RECEBIDO leaves creditos alone and takes pagamentos to -5000, while "-" 300
// with a text no pattern matches takes only creditos to -300.
void SomaTransacaoLW(LwSums& sums, std::string_view sign, qint64 currency, qint64 amount, std::string_view description)
{
    const bool plus = sign == "+", minus = sign == "-";
    // A blank or unknown sign adds nothing, and returning here also spares the capitals copy of
    // the description.
    if (!plus && !minus)
        return;
    const Matcher m(description);
    const bool creditText = m.has(kX23Credito) || m.has(kTransferencia) || m.has(kDebitoAlocacao) ||
                            m.has(kCreditoAlocacao) || m.has(kPagamentoRecebido);
    if (plus) {
        // A currency other than 0 or 1 goes to neither sum.
        if (!creditText && currency == 0)
            sums.debitosReais += amount;
        else if (!creditText && currency == 1)
            sums.debitosDolares += amount;
        return;
    }
    // Tested for "-" rows only: a "+" row with this text is still a debit.
    const bool debitPayment = m.has(kPagamentoDebito);
    if (!creditText && !debitPayment)
        sums.creditos -= amount;
    // Independent of the test above. The X23 text is in creditText but not in this list, so a "-"
    // row that has it and no other pattern changes neither sum.
    if (m.has(kCreditoTransferencia) || m.has(kDebitoAlocacao) || m.has(kCreditoAlocacao) ||
        m.has(kPagamentoRecebido) || debitPayment)
        sums.pagamentos -= amount;
}

// Reads a numeric field or throws a ConversionError that names the line, the columns and the text
// found. `start` is the field's first column and serves the message alone: a field of 15 bytes at
// 246 is reported as columns 246 to 260.
qint64 NumeroLW(std::string_view field, const QString& fileName, int line, int start, const char* what)
{
    qint64 v = 0;
    if (!lw::numero(field, &v))
        throw ConversionError(lw::lineText(fileName, line,
                                           QStringLiteral("%1 (colunas %2 a %3) grande demais: \"%4\".")
                                               .arg(QString::fromUtf8(what))
                                               .arg(start)
                                               .arg(start + int(field.size()) - 1)
                                               .arg(cp1252::decode(field.data(), qsizetype(field.size())))));
    return v;
}

// May be called repeatedly, since an index that exists is left alone. The transactions' index must
// keep the name that Layout1Writer drops, or the drop would miss it and the rows would be indexed
// one by one.
void GarantirIndicesLW(db::Database& conn)
{
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.TRA_Transacao_NumCartaoGasto ON TRA_Transacao "
                             "(TRA_NumCartaoGasto)"));
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.CMR_CardMember_NumCartaoGasto ON CMR_CardMember "
                             "(CMR_NumCartaoGasto)"));
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.EMP_Empresa_NumCartaoPrinc ON EMP_Empresa "
                             "(EMP_NumCartaoPrinc)"));
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.EMP_Empresa_NumComp ON EMP_Empresa (EMP_NumComp)"));
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.CCO_CentroCusto_CentroDeCusto ON CCO_CentroCusto "
                             "(CCO_CentroDeCusto)"));
}

QString DataArquivoLW(const LwFile& file)
{
    return core::IsoDay(file.dataArquivoDate);
}

QString DataVencimentoLW(const LwFile& file)
{
    return core::IsoDay(file.dataVencimento);
}

namespace {

// Strips spaces only, no tabs or other blanks. The result is a view into the caller's bytes and
// lives no longer than they do; a field of nothing but spaces gives an empty view.
std::string_view trimmedBytes(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// 64-bit FNV-1a over byte runs, each closed by a separator.
class Fingerprint {
public:
    Fingerprint& operator<<(std::string_view bytes)
    {
        for (char c : bytes)
            mix(static_cast<unsigned char>(c));
        // The separator keeps the run's end in the hash: without it "AB" then "C" would give the
        // same value as "A" then "BC".
        mix(0x1F);
        return *this;
    }
    Fingerprint& operator<<(qint64 v)
    {
        // A fixed eight bytes, lowest first, so numbers need no separator and the result does not
        // depend on the machine's byte order. The unsigned cast makes the shift of a negative
        // value well defined.
        for (int i = 0; i < 8; ++i)
            mix(static_cast<unsigned char>(quint64(v) >> (8 * i)));
        return *this;
    }
    quint64 value() const { return h_; }

private:
    void mix(unsigned char c)
    {
        h_ ^= c;
        h_ *= 1099511628211ull;
    }
    quint64 h_ = 14695981039346656037ull;
};

// A layout-1 record with its values worked out on the feed's thread: texts as UTF-8 without
// apostrophes in a buffer of its own, numbers read, fingerprints taken. A conversion that failed
// is kept and thrown when the record is written.
struct Layout1Row : LwLayout1Record {
    // A place in utf8 given as offset and length, not as a pointer, so it still holds when the
    // whole row is copied.
    struct Span {
        quint16 at = 0, size = 0;
    };
    lw::Layout1Values v;
    std::exception_ptr fault;
    qint64 amount = 0, currency = 0, industry = 0;
    Span centre, holder, companyName, centreText, sign, text, establishment, number, regFunc;
    quint64 cardPrint = 0, companyPrint = 0, centreKey = 0, key = 0;
    LwSums sum; // what the transaction adds to its card's sums
    // Room for every text put below at three bytes a character (the centre's description and the
    // transaction's text are cut to 20 and 120), and the registration's digits.
    char utf8[3 * (decltype(CentroDeCusto)::width + decltype(NomePortador)::width + decltype(NomeComp)::width + 20 +
                   decltype(SinalTransa)::width + 120 + decltype(NomeEstab)::width +
                   decltype(Transaction_Number)::width) +
              24];
    quint16 used = 0;

    std::string_view operator[](Span s) const { return {utf8 + s.at, s.size}; }

    // The bytes without apostrophes, as UTF-8.
    Span put(std::string_view bytes)
    {
        // Copies the stretches between apostrophes one after another: "D'AVILA" is put as "D" and
        // "AVILA" and yields one span of 6 bytes. An empty text runs the loop once and yields an
        // empty span.
        const Span s{used, 0};
        size_t from = 0;
        while (from <= bytes.size()) {
            size_t to = bytes.find('\'', from);
            if (to == std::string_view::npos)
                to = bytes.size();
            used += quint16(cp1252::toUtf8(bytes.data() + from, qsizetype(to - from), utf8 + used));
            from = to + 1;
        }
        return {s.at, quint16(used - s.at)};
    }
    Span putAscii(std::string_view ascii)
    {
        const Span s{used, quint16(ascii.size())};
        std::memcpy(utf8 + used, ascii.data(), ascii.size());
        used += s.size;
        return s;
    }

    // Works out what the writer needs, without touching the database. Nothing is thrown from here:
    // a failure waits in `fault` until Layout1Writer::write reaches the row, so the rows before it
    // are written first and the error comes with its own line in the context.
    void prepare(const QString& fileName)
    {
        // The fields are set back so that the same row object can be prepared again; without this
        // the texts would pile up past the end of utf8.
        used = 0;
        fault = nullptr;
        sum = LwSums();
        try {
            v = lw::convert(*this, fileName);
            const std::string_view centreBytes = trimmedBytes(CentroDeCusto.raw());
            centre = put(centreBytes);
            holder = put(trimmedBytes(NomePortador.raw()));
            qint64 registration = 0;
            lw::numero(RegFunc.raw(), &registration);
            // Room for any 64-bit number: at most 19 digits and a sign. Writing the number back
            // gives it without leading zeros.
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits, registration);
            regFunc = putAscii(std::string_view(digits, size_t(written.ptr - digits)));
            // Covers the values that may differ between two records of one card. The card number
            // is left out because it is the key under which the writer keeps the print.
            cardPrint = (Fingerprint() << v.company << (*this)[centre] << (*this)[holder] << (*this)[regFunc]).value();
            companyName = put(trimmedBytes(NomeComp.raw()));
            companyPrint = (Fingerprint() << v.company << (*this)[companyName]).value();
            // Trimmed twice: the first trim decides where the 20 bytes start, the second removes
            // spaces that the cut may leave at the end.
            centreText = put(trimmedBytes(trimmedBytes(DescricaoCCO.raw()).substr(0, 20)));
            centreKey = (Fingerprint() << centreBytes).value();
            // Past this point the transaction's fields are filled. For a record without one they
            // may hold old values, and write() returns before reading them.
            if (!v.hasTransaction)
                return;
            sign = put(trimmedBytes(SinalTransa.raw()));
            amount = NumeroLW(ValTransa.raw(), fileName, line, 246, "valor da transação");
            // Code 986 becomes currency 0; anything else, a blank code included, becomes 1.
            // SomaTransacaoLW picks the debit sum by this number.
            currency = trimmedBytes(CodMoeda.raw()) == "986" ? 0 : 1;
            industry = NumeroLW(IndGasto.raw(), fileName, line, 431, "tipo de gasto");
            // Four parts of up to 42 bytes and the three spaces between them, 171 bytes in all.
            char description[4 * 42 + 3];
            size_t n = 0;
            for (const auto* part : {&Descricao1, &Descricao2, &Descricao3, &Descricao4}) {
                // The space is added even when a part is empty, so an empty second part leaves two
                // spaces in a row between the first and the third.
                if (part != &Descricao1)
                    description[n++] = ' ';
                const std::string_view t = trimmedBytes(part->raw());
                std::memcpy(description + n, t.data(), t.size());
                n += t.size();
            }
            // Cut at 120 bytes before the apostrophes go, which is the size utf8 has reserved for
            // it; a text with apostrophes therefore ends up shorter than 120.
            text = put(std::string_view(description, std::min<size_t>(n, 120)));
            establishment = put(trimmedBytes(NomeEstab.raw()));
            number = put(trimmedBytes(Transaction_Number.raw()));
            // Made from the same six values that the transaction UPDATE searches by. The two must
            // change together, or a repeated transaction would be inserted twice in a created
            // database.
            key = (Fingerprint() << v.card << currency << v.dateText() << (*this)[sign] << amount << (*this)[number])
                      .value();
            SomaTransacaoLW(sum, (*this)[sign], currency, amount, (*this)[text]);
        } catch (...) {
            fault = std::current_exception();
        }
    }
};

// Writes the records one by one. A master row that this file already wrote with the same values
// is not written again, and in a database this import created nothing is looked up that this file
// did not write: the database ends as if every record had been written in full.
class Layout1Writer {
public:
    // `conn` and `file` are kept by reference and must outlive the writer. `sums` is ignored
    // unless the database was created by this import, since rows already stored would be missing
    // from them.
    Layout1Writer(db::Database& conn, const LwFile& file, bool created, LwCardSums* sums)
        : conn_(conn), file_(file), created_(created), sums_(created ? sums : nullptr),
          dataArq_(DataArquivoLW(file).toStdString()), dtVenc_(DataVencimentoLW(file).toStdString()),
          cardUpdate_(conn.prepare("UPDATE CMR_CardMember SET CMR_NumComp = ?, CMR_NumCartaoPrinc = ?,"
                                   " CMR_CentroDeCusto = ?, CMR_NumCartaoGasto = ?, CMR_ContaCliente = ?,"
                                   " CMR_NomePortador = ?, CMR_RegFunc = ? WHERE CMR_NumCartaoGasto = ?")),
          cardInsert_(conn.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto,"
                                   " CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?)")),
          companyUpdate_(conn.prepare("UPDATE EMP_Empresa SET EMP_NumComp = ?, EMP_NumCartaoPrinc = ?,"
                                      " EMP_NomeComp = ?, EMP_DtVenc = ? WHERE EMP_NumCartaoPrinc = ?")),
          companyInsert_(conn.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp,"
                                      " EMP_DtVenc) VALUES (?, ?, ?, ?)")),
          // By the card index: a company's placeholders have card 0, its cards are many.
          placeholderDelete_(conn.prepare("DELETE FROM EMP_Empresa WHERE EMP_NumCartaoPrinc = 0 AND +EMP_NumComp = ?")),
          centreUpdate_(conn.prepare("UPDATE CCO_CentroCusto SET CCO_NumComp = ?, CCO_NumCartaoPrinc = ?,"
                                     " CCO_CentroDeCusto = ?, CCO_DescricaoCCO = ? WHERE CCO_CentroDeCusto = ?")),
          centreInsert_(conn.prepare("INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc,"
                                     " CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES (?, ?, ?, ?)")),
          transactionUpdate_(conn.prepare(
              "UPDATE TRA_Transacao SET TRA_NumCartaoGasto = ?1, TRA_CodMoeda = ?2, TRA_DtTransa = ?3,"
              " TRA_SinalTransa = ?4, TRA_ValTransa = ?5, TRA_IndGasto = ?6, TRA_DescTransa = ?7,"
              " TRA_NomeEstab = ?8, TRA_DataArq = ?9 WHERE TRA_NumCartaoGasto = ?1 AND TRA_DtTransa = ?3 AND"
              " TRA_CodMoeda = ?2 AND TRA_ValTransa = ?5 AND TRA_SinalTransa = ?4 AND Transaction_Number = ?10")),
          transactionInsert_(conn.prepare(
              "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
              " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_NomeEstab, TRA_DataArq, Transaction_Number,"
              " TraDataVencimento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
    {
        // The due dates are turned into text once per cycle here, not once per transaction.
        for (auto it = file.vencimentoCiclo.begin(); it != file.vencimentoCiclo.end(); ++it)
            due_.insert(it.key(), it.value().toStdString());
        if (created_) {
            transactions_.reserve(file.qtdRegistros);
            // From here until buildCardIndex runs the transactions have no card index, so the
            // caller has to call it after the last record.
            conn_.exec(QStringLiteral("DROP INDEX IF EXISTS main.TRA_Transacao_NumCartaoGasto"));
            cardIndexPending_ = true;
        }
    }

    // In a database this import created, the transactions' card index is built once after the
    // rows rather than row by row; a repeated transaction, looked up by it, has it built at once.
    void buildCardIndex()
    {
        if (!cardIndexPending_)
            return;
        // Cleared first, so the index is built at most once per writer, whether a repeated
        // transaction or the end of the records asks for it.
        cardIndexPending_ = false;
        GarantirIndicesLW(conn_);
    }

    // Writes a prepared row: card member, company, a note of the cost centre, then the
    // transaction. Each table follows the same pattern: update, and insert if no row was changed.
    // In a created database the first sight of a key goes straight to the insert.
    void write(const Layout1Row& r)
    {
        if (r.fault)
            std::rethrow_exception(r.fault);
        const lw::Layout1Values& v = r.v;
        const std::string_view centre = r[r.centre], holder = r[r.holder], regFunc = r[r.regFunc];

        // Card member.
        const auto card = cards_.find(v.card);
        if (card == cards_.end() || *card != r.cardPrint) {
            const bool seen = card != cards_.end();
            if (!created_ || seen)
                cardUpdate_.run(v.company, v.card, centre, v.card, qint64(v.conta), holder, regFunc, v.card);
            // changes() tells of the last statement run, so it is read only when the update has
            // just run. Otherwise 0 is taken, which leads to the insert.
            if ((!created_ || seen ? conn_.changes() : 0) == 0)
                cardInsert_.run(v.company, v.card, centre, v.card, qint64(v.conta), holder, regFunc);
            cards_.insert(v.card, r.cardPrint);
        }

        // Company: one row per card; the company's placeholder goes once it has one.
        if (!placeholdersGone_.contains(v.company)) {
            // The placeholder is the card 0 row that InsereEmpresaLW adds. A database created by
            // this import has none yet, so only the note is taken.
            if (!created_)
                placeholderDelete_.run(v.company);
            placeholdersGone_.insert(v.company);
        }
        const std::string_view companyName = r[r.companyName];
        const auto company = companies_.find(v.card);
        if (company == companies_.end() || *company != r.companyPrint) {
            const bool seen = company != companies_.end();
            if (!created_ || seen)
                companyUpdate_.run(v.company, v.card, companyName, std::string_view(dtVenc_), v.card);
            if ((!created_ || seen ? conn_.changes() : 0) == 0)
                companyInsert_.run(v.company, v.card, companyName, std::string_view(dtVenc_));
            companies_.insert(v.card, r.companyPrint);
        }

        // Cost centre: the last record written with it decides its row, which is written once
        // after the records (writeCentres) with the values it would have ended with.
        const auto known = centres_.constFind(r.centreKey);
        // centres_ holds positions, not pointers, because centreRows_ moves its elements as it
        // grows. For the same reason this reference must not be used after another row is added.
        Centre& c = known == centres_.cend() ? centreRows_.emplace_back() : centreRows_[*known];
        if (known == centres_.cend())
            centres_.insert(r.centreKey, centreRows_.size() - 1);
        c.company = v.company;
        c.card = v.card;
        c.centre.assign(centre);
        c.text.assign(r[r.centreText]);
        c.line = r.line;

        if (!v.hasTransaction)
            return;
        const std::string_view sign = r[r.sign], text = r[r.text], establishment = r[r.establishment],
                               number = r[r.number];
        const bool seen = transactions_.contains(r.key);
        // The update below searches by card; without the index it would read the whole table.
        if (seen)
            buildCardIndex();
        if (!created_ || seen)
            transactionUpdate_.run(v.card, r.currency, v.dateText(), sign, r.amount, r.industry, text, establishment,
                                   std::string_view(dataArq_), number);
        if ((!created_ || seen ? conn_.changes() : 0) == 0) {
            // A cycle without a due date in the file stores "//".
            const auto due = due_.find(r.cycle());
            transactionInsert_.run(v.card, r.currency, v.dateText(), sign, r.amount, r.industry, text, establishment,
                                   std::string_view(dataArq_), number,
                                   due == due_.end() ? std::string_view("//") : std::string_view(*due));
            // Filled for created databases only; in others the set stays empty and the update is
            // tried for each transaction.
            if (created_)
                transactions_.insert(r.key);
            // Only inserted rows are added. An updated row adds nothing, and SaveDataLW4410 then
            // discards the sums because `updated` is no longer 0.
            if (sums_) {
                LwSums& s = sums_->byCard[v.card];
                s.debitosReais += r.sum.debitosReais;
                s.debitosDolares += r.sum.debitosDolares;
                s.creditos += r.sum.creditos;
                s.pagamentos += r.sum.pagamentos;
            }
            ++inserted;
        } else {
            ++updated;
        }
    }

    int inserted = 0;
    int updated = 0;

    // The cost centres' rows, in the order the records first named them; `at` is told the line
    // of the record whose values each row takes.
    void writeCentres(const std::function<void(int line)>& at)
    {
        for (const Centre& c : centreRows_) {
            // Told before the statements run, so a failure is laid to the record that gave the
            // values.
            at(c.line);
            // In a created database each centre is written here once, so there is no row to
            // update.
            if (!created_)
                centreUpdate_.run(c.company, c.card, std::string_view(c.centre), std::string_view(c.text),
                                  std::string_view(c.centre));
            if ((!created_ ? conn_.changes() : 0) == 0)
                centreInsert_.run(c.company, c.card, std::string_view(c.centre), std::string_view(c.text));
        }
    }

private:
    struct Centre {
        qint64 company = 0, card = 0;
        std::string centre, text; // UTF-8
        int line = 0;
    };

    db::Database& conn_;
    const LwFile& file_;
    const bool created_;
    LwCardSums* const sums_; // in a database this import created
    bool cardIndexPending_ = false;
    const std::string dataArq_, dtVenc_;
    db::Statement cardUpdate_, cardInsert_, companyUpdate_, companyInsert_, placeholderDelete_, centreUpdate_,
        centreInsert_, transactionUpdate_, transactionInsert_;
    // What this file last wrote for each card and cost centre, as fingerprints of the values.
    QHash<qint64, quint64> cards_, companies_;
    QHash<quint64, size_t> centres_; // by the centre's bytes: its place in centreRows_
    std::vector<Centre> centreRows_;
    QSet<qint64> placeholdersGone_;
    // Transactions this file added to a database it created (a fingerprint may match another
    // transaction: it is then looked up in the database).
    QSet<quint64> transactions_;
    QHash<char, std::string> due_;
};

} // namespace

// The order of the steps matters: records, then the cost centres they gathered, then the index the
// writer dropped, and last the verdict on the sums.
void SaveDataLW4410(db::Database& conn, const LwFile& file, bool created, LwWriteContext& context, LwCardSums* sums)
{
    if (sums)
        *sums = LwCardSums();
    Layout1Writer writer(conn, file, created, sums);
    const int total = file.qtdRegistros;
    int done = 0;
    context.section(total);
    const QString fileName = file.nomeArquivo;
    ForEachLayout1<Layout1Row>(
        file, [&fileName](Layout1Row& r) { r.prepare(fileName); },
        [&](const Layout1Row& r) {
            // Set before the write, which may throw the failure kept by prepare.
            context.line = r.line;
            writer.write(r);
            ++done;
            // Halves round down: with a total of 5 this is after the second record. With a total
            // of 1 it is not reached, as `done` is already 1.
            if (done == total / 2)
                context.reached("rows-midway");
            context.at(done);
        });
    writer.writeCentres([&context](int line) { context.line = line; });
    // No record is at fault if building the index fails.
    context.line = 0;
    writer.buildCardIndex();
    // A row written over again may have changed its text: its card's sums are read back then.
    if (sums && created && writer.updated == 0)
        sums->known = true;
    else if (sums)
        sums->byCard.clear();
    context.reached("rows-written");
}

// Adds the cards of the layout-2 records that have no row yet; existing rows are left untouched.
// Rows added here are found by the next search, so a card repeated in the file is added once. The
// control account serves as cost centre, and the registration is left empty.
void InsereCardMemberLW(db::Database& conn, const LwFile& file, LwWriteContext& context)
{
    const qint64 company = NumeroLW(file.numeroCia.toLatin1().constData(), file.nomeArquivo, 0, 3, "empresa");
    db::Statement find = conn.prepare("SELECT 1 FROM CMR_CardMember WHERE CMR_NumCartaoGasto = ? LIMIT 1");
    db::Statement insert = conn.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc,"
                                        " CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador,"
                                        " CMR_RegFunc) VALUES (?, ?, ?, ?, ?, ?, '')");
    for (const LwLayout2Record& r : file.layout2) {
        context.line = r.line;
        const qint64 card =
            NumeroLW(r.CardMemberAccountNumber.raw(), file.nomeArquivo, r.line, 21, "conta do card member");
        find.reset();
        find.bindInt64(1, card);
        const bool found = find.step();
        // Ends the search before the insert into the same table, and readies the statement for the
        // next card.
        find.reset();
        if (found)
            continue;
        qint32 conta = 0;
        if (!lw::contaCliente(card, &conta))
            throw ConversionError(lw::lineText(file.nomeArquivo, r.line,
                                               QStringLiteral("conta do card member (colunas 21 a 39) sem conta "
                                                              "cliente nos caracteres 6 a 11: \"%1\".")
                                                   .arg(r.CardMemberAccountNumber.text())));
        insert.run(company, card, withoutApostrophes(r.BasicControlAccountNumber.trimmed()), card, qint64(conta),
                   withoutApostrophes(r.CardmemberEmbossedName.trimmed()));
    }
    context.line = 0;
}

// The search uses the account without apostrophes, just as it is stored, so a repeated account is
// found. The account also serves as the description, and the card is that of the first record
// naming it.
void InsereCentroCustoLW(db::Database& conn, const LwFile& file, LwWriteContext& context)
{
    const qint64 company = NumeroLW(file.numeroCia.toLatin1().constData(), file.nomeArquivo, 0, 3, "empresa");
    db::Statement find = conn.prepare("SELECT 1 FROM CCO_CentroCusto WHERE CCO_CentroDeCusto = ? LIMIT 1");
    db::Statement insert = conn.prepare("INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc,"
                                        " CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES (?, ?, ?, ?)");
    for (const LwLayout2Record& r : file.layout2) {
        context.line = r.line;
        const QString account = withoutApostrophes(r.BasicControlAccountNumber.trimmed());
        find.reset();
        find.bindText(1, account);
        const bool found = find.step();
        find.reset();
        if (found)
            continue;
        const qint64 card =
            NumeroLW(r.CardMemberAccountNumber.raw(), file.nomeArquivo, r.line, 21, "conta do card member");
        insert.run(company, card, account, account);
    }
    context.line = 0;
}

// Makes sure the company has a row: if it has none, one is added with card 0 and the company
// number as its name. Layout1Writer removes it once a file brings records of that company.
void InsereEmpresaLW(db::Database& conn, const LwFile& file)
{
    const qint64 company = NumeroLW(file.numeroCia.toLatin1().constData(), file.nomeArquivo, 0, 3, "empresa");
    if (conn.scalar(QStringLiteral("SELECT 1 FROM EMP_Empresa WHERE EMP_NumComp = ? LIMIT 1"), {company}).isValid())
        return;
    conn.exec(QStringLiteral("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc)"
                             " VALUES (?, 0, ?, ?)"),
              {company, withoutApostrophes(file.numeroCia), DataVencimentoLW(file)});
}

// Removes from the index database what was imported for the same company, file type and month, and
// returns the archive names found, each once. The day does not count: a file dated 2024-03-20 also
// removes rows dated 2024-03-05.
QStringList RemoveImportacaoAnterior(db::Database& conn, const QString& schema, const LwFile& file)
{
    const QString table = db::quoteIdentifier(schema) + QStringLiteral(".TB_Account_Transactions_Summary3");
    const QString where = QStringLiteral(" WHERE CompanyNumber = ? AND strftime('%Y-%m', DataImportacaoArquivo) = ?"
                                         " AND FileTypeName = ?");
    const db::Params params{file.numeroCia, file.dataArquivoDate.toString(QStringLiteral("yyyy-MM")),
                            TipoArquivoLWNome(file.tipoArquivo)};
    QStringList archives;
    // The names have to be read before the summary rows are deleted, since those rows are where
    // they come from.
    db::RecordSet rs = conn.query(QStringLiteral("SELECT DISTINCT OriginalFileName FROM ") + table + where, params);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString original = rs.text(QStringLiteral("OriginalFileName"));
        conn.exec(QStringLiteral("DELETE FROM ") + db::quoteIdentifier(schema) +
                      QStringLiteral(".VemlaHistory WHERE NomeArquivo = ?"),
                  {original});
        archives << original;
    }
    conn.exec(QStringLiteral("DELETE FROM ") + table + where, params);
    return archives;
}

} // namespace qor::import
