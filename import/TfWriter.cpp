/*
 * Saves the records of a TF file to the statement database of its date and registers the file
 * there as imported. SaveDataTransactionFile creates or reuses that database, begins the write and
 * passes the records in file order to a Writer, which turns 04 and 05 records into card members
 * and 06 records into company, cost centre and transaction rows. The order matters, because the
 * Writer carries values per card and counts repeated purchases as it goes. Whatever throws before
 * or during the commit lands in one catch block, which fills in the result; renamings and export
 * follow only a completed commit.
 */
#include "import/TfWriter.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/TextHelpers.h"
#include "import/AutoExport.h"
#include "import/Renaming.h"
#include "import/StatementNames.h"
#include "import/StatementReaders.h"
#include "import/TqConversions.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Ui.h"

#include <QElapsedTimer>
#include <QHash>
#include <optional>

namespace qor::import {

namespace {

// The statement date DDMMYYYY of record 02; invalid when it makes no day.
QDate statementDate(const QString& text)
{
    if (text.size() != 8)
        return {};
    // Keeps out signs and blanks, which toInt() would accept as part of a number.
    for (QChar c : text)
        if (!c.isDigit())
            return {};
    return QDate(text.mid(4, 4).toInt(), text.mid(2, 2).toInt(), text.left(2).toInt());
}

// Strips blanks only and returns a view into the same bytes, so the record must outlive the
// result.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The four description lines, each trimmed, one blank between each two, at most 120 characters.
QString description(const TfRecord& r)
{
    // An empty line in the middle still brings its separator: "A", "", "C", "" gives "A", two
    // blanks and "C". The blank left at the end goes with the last trim.
    const QString joined = r.Descricao1.trimmed() + ' ' + r.Descricao2.trimmed() + ' ' + r.Descricao3.trimmed() + ' ' +
                           r.Descricao4.trimmed();
    // Cut first and trimmed after, so that a cut falling just behind a blank leaves none at the
    // end.
    return joined.left(120).trimmed();
}

// Writes the records through one connection: the statement database as main, the index attached.
class Writer {
public:
    // Prepares each statement once for the whole file. The company name is copied before its
    // apostrophes are removed, which leaves the caller's texts as they were. The connection is
    // only referenced and must outlive the writer.
    Writer(db::Database& conn, const QDate& due, const TfStatementTexts& texts)
        : conn_(conn), nomeEmpresa_(QString(texts.nomeEmpresa).remove('\'')), dtVenc_(core::IsoDay(due)),
          // Trimmed on every write, so that the same file imported again changes nothing.
          descricaoCco_(texts.descricaoCco.left(20).trimmed()),
          cardInsert_(conn.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto,"
                                   " CMR_NumCartaoGasto, CMR_NomePortador, CMR_RegFunc, CMR_DtCancelamento,"
                                   " CMR_ContaCliente, CMR_Cancel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          cardUpdate04_(conn.prepare("UPDATE CMR_CardMember SET CMR_NumComp = ?, CMR_NumCartaoPrinc = ?,"
                                     " CMR_CentroDeCusto = ?, CMR_NumCartaoGasto = ?, CMR_NomePortador = ?,"
                                     " CMR_DtCancelamento = ?, CMR_ContaCliente = ? WHERE CMR_NumCartaoGasto = ?")),
          cardUpdate05_(conn.prepare("UPDATE CMR_CardMember SET CMR_NumComp = ?, CMR_NumCartaoPrinc = ?,"
                                     " CMR_CentroDeCusto = ?, CMR_NumCartaoGasto = ?, CMR_NomePortador = ?,"
                                     " CMR_RegFunc = ?, CMR_Cancel = ?, CMR_DtCancelamento = ?, CMR_ContaCliente = ?"
                                     " WHERE CMR_NumCartaoGasto = ?")),
          companyInsert_(conn.prepare("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp,"
                                      " EMP_DtVenc) VALUES (?, ?, ?, ?)")),
          companyUpdate_(conn.prepare("UPDATE EMP_Empresa SET EMP_NumComp = ?, EMP_NumCartaoPrinc = ?,"
                                      " EMP_NomeComp = ?, EMP_DtVenc = ? WHERE EMP_NumCartaoPrinc = ?")),
          centreInsert_(conn.prepare("INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_NumCartaoPrinc,"
                                     " CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES (?, ?, ?, ?)")),
          centreUpdate_(conn.prepare("UPDATE CCO_CentroCusto SET CCO_NumComp = ?, CCO_NumCartaoPrinc = ?,"
                                     " CCO_CentroDeCusto = ?, CCO_DescricaoCCO = ? WHERE CCO_CentroDeCusto = ?")),
          transactionFind_(conn.prepare("SELECT TRA_Id FROM TRA_Transacao WHERE TRA_NumCartaoGasto = ?"
                                        " AND TRA_DtTransa = ? AND TRA_CodMoeda = ? AND TRA_ValTransa = ?"
                                        " ORDER BY TRA_Id LIMIT 1 OFFSET ?")),
          transactionInsert_(conn.prepare(
              "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
              " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_NomeEstab, TRA_DataArq) VALUES (?, ?, ?, '+', ?, ?,"
              " ?, ?, ?)")),
          transactionUpdate_(conn.prepare(
              "UPDATE TRA_Transacao SET TRA_NumCartaoGasto = ?, TRA_CodMoeda = ?, TRA_DtTransa = ?,"
              " TRA_SinalTransa = '+', TRA_ValTransa = ?, TRA_IndGasto = ?, TRA_DescTransa = ?, TRA_NomeEstab = ?,"
              " TRA_DataArq = ? WHERE TRA_Id = ?"))
    {
    }

    // Both counters are for transactions alone; card member, company and cost centre rows are not
    // counted.
    int inserted = 0;
    int updated = 0;

    // Updates the card's row, or inserts it when there is none. The 04 update leaves the
    // CMR_RegFunc and CMR_Cancel of a stored row alone, while the 05 update sets both and also
    // rewrites the cancellation date with the one carried from the card's 04.
    void cardMember(const TfRecord& r, bool type05)
    {
        const qint64 card = tq::numero(r.NumCartao.raw());
        // A carried value stays with the card it came from: a card without its own 04 (05) record
        // has no date (status), whatever the cards before it had.
        if (!type05)
            cancelamento_.insert(card, r.DtCancelamento.isBlank() ? QString() : tq::data(r.DtCancelamento.raw()));
        else
            status_.insert(card, r.CodCancel.trimmed());
        // A card not in the hash gives a null string, which dateOrNull() stores as Null. An 05
        // with no 04 of the same card before it in the file therefore clears the stored date.
        const QString cancelamento = cancelamento_.value(card);
        const QString status = status_.value(card);
        const qint64 numComp = tq::numero(r.NumComp.raw());
        const QString centre = tq::numeroTexto(r.CentroDeCusto.raw());
        const QString name = r.NomePortador.trimmed();
        // tq::contaCliente() takes characters 6 to 11 by position, so a leading blank would shift
        // them. From "123456789012345" it takes "678901".
        const qint32 conta = tq::contaCliente(trimmed(r.NumCartao.raw()));
        const QString regFunc = tq::numeroTexto(r.RegFunc.raw());
        if (type05)
            cardUpdate05_.run(numComp, card, centre, card, name, regFunc, status, tq::dateOrNull(cancelamento), conta,
                              card);
        else
            cardUpdate04_.run(numComp, card, centre, card, name, tq::dateOrNull(cancelamento), conta, card);
        // SQLite counts a matched row as changed even if the new values equal the old ones, so 0
        // means that the card has no row yet. The count must be read before another statement
        // changes rows.
        if (conn_.changes() == 0)
            cardInsert_.run(numComp, card, centre, card, name, regFunc, tq::dateOrNull(cancelamento), conta, status);
    }

    // Writes the card's company row, then the cost centre's row, then the transaction itself. The
    // date and currency checks come after the first two writes, so a FieldError can leave those
    // two done within the open transaction.
    void transaction(const TfRecord& r)
    {
        const qint64 card = tq::numero(r.NumCartao.raw());
        const qint64 numComp = tq::numero(r.NumComp.raw());

        // The row is looked up by card, so EMP_Empresa gets one row for each card with
        // transactions, all with the same company name and due date.
        companyUpdate_.run(numComp, card, nomeEmpresa_, dtVenc_, card);
        if (conn_.changes() == 0)
            companyInsert_.run(numComp, card, nomeEmpresa_, dtVenc_);

        const QString centre = tq::numeroTexto(r.CentroDeCusto.raw());
        // Looked up by cost centre alone: when several cards share a centre, its row keeps the
        // company and card of the last 06 record.
        centreUpdate_.run(numComp, card, centre, descricaoCco_, centre);
        if (conn_.changes() == 0)
            centreInsert_.run(numComp, card, centre, descricaoCco_);

        // Here the order is YYYYMMDD, unlike the DDMMYYYY of the statement date. The reader
        // checked digits only, so "20240230" gets this far and is refused below.
        const std::string_view d = r.DtTransa.raw();
        const QDate date(QString::fromLatin1(d.substr(0, 4)).toInt(), QString::fromLatin1(d.substr(4, 2)).toInt(),
                         QString::fromLatin1(d.substr(6, 2)).toInt());
        if (!date.isValid())
            throw tq::FieldError(QStringLiteral("Data da transação inválida: \"%1\".").arg(r.DtTransa.text()));
        // Only the first byte of the field counts; '1' is stored as the number 1.
        const char currency = r.CodMoeda.b[0];
        if (currency < '0' || currency > '9')
            throw tq::FieldError(QStringLiteral("Código de moeda inválido: \"%1\".").arg(r.CodMoeda.text()));
        const QString day = core::IsoDay(date);
        const qint64 amount = tq::numero(r.ValTransa.raw());
        const int codMoeda = currency - '0';

        // The k-th line of a key in this file stands for the k-th stored row of that key: a
        // purchase repeated in one file is kept twice, and the same file imported again
        // overwrites the rows it wrote.
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(card).arg(day).arg(codMoeda).arg(amount);
        // A new key starts at 0, and the count is the OFFSET into the rows of that key ordered by
        // TRA_Id. Two equal lines on a first import look at offsets 0 and 1, find nothing and
        // insert two rows; on the next import the same offsets find those two rows and update
        // them.
        const int occurrence = seen_[key]++;
        transactionFind_.bindValues(card, day, codMoeda, amount, occurrence);
        const bool found = transactionFind_.step();
        // The id has to be read before reset(), which gives up the current row. The reset also
        // ends the read of TRA_Transacao before the table is written.
        const qint64 id = found ? transactionFind_.columnInt64(0) : 0;
        transactionFind_.reset();

        const int category = CategoriaTF(r.Categoria.raw());
        const QString text = description(r), establishment = r.NomeEstab.trimmed();
        if (found) {
            // The day is bound twice, as TRA_DtTransa and as TRA_DataArq. The key columns get the
            // values they were found by, so the row keeps its place for later offsets.
            transactionUpdate_.run(card, codMoeda, day, amount, category, text, establishment, day, id);
            ++updated;
        } else {
            transactionInsert_.run(card, codMoeda, day, amount, category, text, establishment, day);
            ++inserted;
        }
    }

private:
    db::Database& conn_;
    const QString nomeEmpresa_, dtVenc_, descricaoCco_;
    // Carried from record to record, per card: the cancellation date of its last 04, the status of
    // its last 05.
    QHash<qint64, QString> cancelamento_, status_;
    // Lines seen so far per card, day, currency and amount. It lives as long as the writer, that
    // is for one file, so each import counts from 0 again.
    QHash<QString, int> seen_;
    db::Statement cardInsert_, cardUpdate04_, cardUpdate05_, companyInsert_, companyUpdate_, centreInsert_,
        centreUpdate_, transactionFind_, transactionInsert_, transactionUpdate_;
};

// Record 02's company number: part of the register key.
QString companyOfAccount(const std::vector<TfRecord>& records)
{
    // The last 02 record wins, as it does for the statement date in the reader, so the register
    // key takes both from the same line. With no 02 the company is empty.
    QString company;
    for (const TfRecord& r : records)
        if (r.TipoRegistro == "02")
            company = r.NumComp.trimmed();
    return company;
}

} // namespace

// The table is built on the first call and then shared. Codes are compared as exact bytes: "44"
// gives 4 and "95" gives 14, but "1" without its zero gives 99.
int CategoriaTF(std::string_view code)
{
    static const QHash<QByteArray, int> map = [] {
        QHash<QByteArray, int> m;
        const std::pair<int, const char*> groups[] = {
            {1, "24 27 74 75"},
            {2, "01 02 03 04 05 06"},
            {3, "22 23 32 33 34 35 36 37 38 39"},
            {4, "10 11 12 13 14 15 44"},
            {14, "94 95"},
            {16, "60 61 62 63 64"},
        };
        for (const auto& [value, codes] : groups)
            for (const QByteArray& c : QByteArray(codes).split(' '))
                m.insert(c, value);
        return m;
    }();
    return map.value(QByteArray(code.data(), qsizetype(code.size())), 99);
}

TfSaveResult SaveDataTransactionFile(const ImportTables& tables, const QString& tfPath, const TfSaveOptions& options)
{
    TfSaveResult result;
    // Set in advance, so that every way out except the last line returns an error text.
    result.error = kErroDesconhecidoArquivo;
    const QDateTime momento = options.momento.isValid() ? options.momento : Clock::now();
    const std::vector<TfRecord>& records = tables.tf;
    const QString tfName = ExtraiNomeArquivo(tfPath);
    // Optional, so that the catch block can tell whether the write was ever opened and can end it
    // early.
    std::optional<StatementWrite> write;
    int line = 0;
    bool inDatabase = false; // every record written: a failure is the database's

    try {
        // Without its statement date the file would be merged into another statement's database.
        const QDate due = statementDate(tables.tfTexts.dataVencimento);
        if (!due.isValid())
            throw Failure(Failure::kTypeMismatch,
                          QStringLiteral("O arquivo %1 não tem data de extrato válida (registro 02, colunas 286 a "
                                         "293, DDMMAAAA).")
                              .arg(tfName));
        result.key = {QStringLiteral("TF") + companyOfAccount(records), due.toString(QStringLiteral("yyyyMMdd")),
                      tfName};

        write.emplace(options.postCommit);
        // A database of the same kind and due date is merged into; only when there is none is a
        // new name built, with the next sequence number.
        const QString existing = findStatementDatabase(write->importDir(), StatementKind::TF, due);
        if (existing.isEmpty()) {
            StatementName name;
            name.kind = StatementKind::TF;
            name.sequence = nextStatementSequence(write->importDir());
            name.imported = Clock::now();
            name.due = due;
            write->create(buildStatementName(name));
        } else {
            write->reuse(existing);
        }
        result.created = write->created();
        result.databasePath = write->databasePath();

        db::Database& conn = write->begin();
        const int total = int(records.size());
        int value = 0;
        {
            // The writer lives in its own block, so its prepared statements are gone before the
            // commit.
            Writer writer(conn, due, tables.tfTexts);
            QElapsedTimer shown;
            shown.start();
            if (options.progress)
                options.progress(0, total);
            // Element i is line i + 1 of the file. Records other than 04, 05 and 06 write nothing
            // here; their texts arrive through tables.tfTexts.
            for (size_t i = 0; i < records.size(); ++i) {
                const TfRecord& r = records[i];
                line = int(i) + 1;
                if (r.TipoRegistro == "04" || r.TipoRegistro == "05") {
                    writer.cardMember(r, r.TipoRegistro == "05");
                } else if (r.TipoRegistro == "06") {
                    writer.transaction(r);
                    ++value;
                    // Refreshes at most about ten times a second, since handling events after each
                    // transaction would slow the import. Events are handled even without a
                    // progress callback.
                    if (shown.elapsed() >= 100) {
                        if (options.progress)
                            options.progress(value, total);
                        ui::DoEvents();
                        shown.restart();
                    }
                }
            }
            // From here on a failure belongs to no line, so the catch block names the database
            // instead of the file.
            line = 0;
            inDatabase = true;
            write->reached(WriteStage::RowsWritten);
            write->registerImport(result.key, momento);
            result.inserted = writer.inserted;
            result.updated = writer.updated;
        }
        write->commit();
        if (options.progress)
            options.progress(value, total);
    } catch (const std::exception& e) {
        // Both are read before write.reset() destroys the object. A failure can still come after
        // the commit, for example from the last progress call.
        const bool committed = write && write->committed();
        const QString database = write ? write->finalName() : QString();
        // Ended before the message box, so that the write is not held open while the user reads.
        write.reset();
        ui::MsgBox(FormatFailure(e, FailureLayout::TextNumber));
        result.failed = true;
        result.failedFile = inDatabase ? database : tfName;
        result.failedLine = inDatabase ? 0 : line;
        result.failedInDatabase = inDatabase;
        // After a commit the rows are stored, so the path and the counts stay in the result even
        // though it is marked as failed.
        if (!committed) {
            result.databasePath.clear();
            result.inserted = result.updated = 0;
        }
        return result;
    }

    AtualizaCadastros(write->finalName());
    ExportAfterImport(write->finalName());
    // Cleared last: an empty error is what tells the caller that the import succeeded.
    result.error.clear();
    return result;
}

} // namespace qor::import
