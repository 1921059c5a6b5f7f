/*
 * Turns a fixed-column text file into an LwFile and decides whether it may be imported.
 * LeArquivoLW4410 walks the file once, stores its lines in ImportaTexto and sorts them by their
 * first character: layouts 2 to 4 are cut into records and kept, while layout 1 lines are only
 * counted, checked with lw::convert and searched for billing cycles. After the walk it checks the
 * header, asks whether the file is already registered and finds the due date through
 * BuscaVencimentoCiclo. A refusal comes back as text, and empty text means success.
 */
#include "import/LwReader.h"

#include "core/Amount.h"
#include "core/Databases.h"
#include "import/ImportRegister.h"
#include "import/LineFeed.h"
#include "import/ReaderSupport.h"
#include "import/StatementReaders.h"
#include "platform/ui/Ui.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>
#include <string>

namespace qor::import {

// Start columns count from 1, as the messages in lw::convert() show: DtTransa, cut at 390 and 8
// wide, is reported as columns 390 to 397. The width comes from the field's type. Those messages
// repeat the positions of NumCartao, NumComp and DtTransa as plain numbers, so a change here must
// be made there too.
void LwLayout1Record::cut(std::string_view l)
{
    BasicControlAccountNumber.cut(l, 2);
    NomeComp.cut(l, 21);
    CentroDeCusto.cut(l, 56);
    DescricaoCCO.cut(l, 75);
    NumCartao.cut(l, 114);
    NomePortador.cut(l, 133);
    RegFunc.cut(l, 159);
    NumComp.cut(l, 215);
    SinalTransa.cut(l, 245);
    ValTransa.cut(l, 246);
    CodMoeda.cut(l, 276);
    Transaction_Number.cut(l, 375);
    DtTransa.cut(l, 390);
    IndGasto.cut(l, 431);
    Descricao1.cut(l, 446);
    Descricao2.cut(l, 488);
    Descricao3.cut(l, 530);
    Descricao4.cut(l, 572);
    NomeEstab.cut(l, 840);
}

// Except for SignIndicator12, a sign column stands right before the amount cut after it, as 40
// before 41 or 171 before 172; the numbers in the sign names do not follow the column order.
void LwLayout2Record::cut(std::string_view l)
{
    BasicControlAccountNumber.cut(l, 2);
    CardMemberAccountNumber.cut(l, 21);
    SignIndicator1.cut(l, 40);
    CardMemberDebits.cut(l, 41);
    SignIndicator3.cut(l, 90);
    CardmemberBalance.cut(l, 91);
    SignIndicator12.cut(l, 106);
    CardmemberEmbossedName.cut(l, 126);
    EmployeeID.cut(l, 151);
    SignIndicator5.cut(l, 171);
    AccumulatedCardmemberDebits.cut(l, 172);
    SignIndicator6.cut(l, 195);
    AccumulatedCardmemberCredits.cut(l, 196);
    SignIndicator7.cut(l, 219);
    CardmemberBalanceof30days.cut(l, 220);
    SignIndicator8.cut(l, 236);
    CardmemberBalanceof60days.cut(l, 237);
    SignIndicator9.cut(l, 253);
    CardmemberBalanceof90days.cut(l, 254);
    SignIndicator10.cut(l, 270);
    CardmemberBalanceof120days.cut(l, 271);
    CardmemberStatusCode.cut(l, 287);
    Cancelcodes.cut(l, 289);
    CurrencyIndicator.cut(l, 714);
    DollarBalanceConversionRateCycleCut.cut(l, 717);
    AmountinReaisresultedfromDollarBalanceConversion.cut(l, 730);
}

// Here the decimal places are columns of their own. From column 175 the four balances form equal
// groups of 17 columns, sign, amount and decimal place: they start at 175, 192, 209 and 226, and
// CardsInForce follows at 243.
void LwLayout3Record::cut(std::string_view l)
{
    BasicControlAccountNumber.cut(l, 2);
    Account.cut(l, 21);
    SignIndicator1.cut(l, 40);
    BasicControlAccountDebitAmount.cut(l, 41);
    BasicControlAccountDebitRecordCount.cut(l, 56);
    SignIndicator2.cut(l, 63);
    BasicControlAccountCreditAmount.cut(l, 64);
    BasicControlAccountCreditRecordCount.cut(l, 79);
    DecimalPlacePositionforBasicControlAccountDebitAmount.cut(l, 90);
    DecimalPlacePositionforBasicControlAccountCreditAmount.cut(l, 91);
    BasicControlAccountName.cut(l, 92);
    SignIndicator3.cut(l, 127);
    AccumulatedBasicControlAccountDebitsAmount.cut(l, 128);
    DecimalPlacePositionforAccumulatedBasicControlAccountDebits.cut(l, 143);
    SignIndicator4.cut(l, 151);
    AccumulatedBasicControlAccountCredits.cut(l, 152);
    DecimalPlacePositionforAccumulatedBasicControlAccountCredits.cut(l, 167);
    SignIndicator5.cut(l, 175);
    BasicControlAccountBalanceof30days.cut(l, 176);
    DecimalPlaceNumberforBasicControlAccountBalanceof30days.cut(l, 191);
    SignIndicator6.cut(l, 192);
    BasicControlAccountBalanceof60days.cut(l, 193);
    DecimalPlaceNumberforBasicControlAccountBalanceof60days.cut(l, 208);
    SignIndicator7.cut(l, 209);
    BasicControlAccountBalanceof90days.cut(l, 210);
    DecimalPlaceNumberforBasicControlAccountBalanceof90days.cut(l, 225);
    SignIndicator8.cut(l, 226);
    BasicControlAccountBalanceof120days.cut(l, 227);
    DecimalPlaceNumberforBasicControlAccountBalanceof120days.cut(l, 242);
    CardsInForce.cut(l, 243);
    CurrencyIndicator.cut(l, 343);
}

// The four balance groups have the same 17-column shape as in layout 3 but lie 49 columns further
// right: 224, 241, 258 and 275, with CardsinForce at 292.
void LwLayout4Record::cut(std::string_view l)
{
    SignIndicator1.cut(l, 40);
    TotalDebitAmount.cut(l, 41);
    TotalDebitRecordCount.cut(l, 56);
    SignIndicator2.cut(l, 63);
    TotalCreditAmount.cut(l, 64);
    TotalCreditRecordCount.cut(l, 79);
    DecimalPlacePositionforTotalDebitAmount.cut(l, 86);
    DecimalPlacePositionforTotalCreditAmount.cut(l, 87);
    RunDate.cut(l, 90);
    SignIndicator3.cut(l, 98);
    TotalPaymentAmount.cut(l, 99);
    TotalPaymentRecordCount.cut(l, 114);
    DecimalPlaceNumberofTotalPaymentAmount.cut(l, 121);
    RequestingControlAccountNumber.cut(l, 122);
    RCAName.cut(l, 141);
    SignIndicator4.cut(l, 176);
    AccumulatedRequestingControlAccountDebitsAmount.cut(l, 177);
    DecimalPlaceNumberAccumulatedRequestingControlAccountDebitsCount.cut(l, 192);
    SignIndicator5.cut(l, 200);
    AccumulatedRequestingControlAccountCredits.cut(l, 201);
    DecimalPlaceNumberAccumulatedRequestingControlAccountCredits.cut(l, 216);
    SignIndicator6.cut(l, 224);
    RequestingControlAccountBalanceof30days.cut(l, 225);
    DecimalPlaceNumberforRequestingControlAccountBalanceof30days.cut(l, 240);
    SignIndicator7.cut(l, 241);
    RequestingControlAccountBalanceof60days.cut(l, 242);
    DecimalPlaceNumberforRequestingControlAccountBalanceof60days.cut(l, 257);
    SignIndicator8.cut(l, 258);
    RequestingControlAccountBalanceof90days.cut(l, 259);
    DecimalPlaceNumberforRequestingControlAccountBalanceof90days.cut(l, 274);
    SignIndicator9.cut(l, 275);
    RequestingControlAccountBalanceof120days.cut(l, 276);
    DecimalPlaceNumberforRequestingControlAccountBalanceof120days.cut(l, 291);
    CardsinForce.cut(l, 292);
    CurrencyIndicator.cut(l, 408);
}

QString TipoArquivoLWNome(QChar letter)
{
    if (letter == QLatin1Char('D'))
        return QStringLiteral("LW4410 - Real e Dólar");
    if (letter == QLatin1Char('L'))
        return QStringLiteral("LW4410 - Real");
    return QStringLiteral("LW4410 - Dólar");
}

namespace lw {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QString quoted(std::string_view s)
{
    return '"' + cp1252::decode(s.data(), qsizetype(s.size())) + '"';
}

// Both ends are inclusive: start 114 and width 19 give "colunas 114 a 132". A width of 1 gets the
// singular form.
QString columns(int start, int width)
{
    return width == 1 ? QStringLiteral("coluna %1").arg(start)
                      : QStringLiteral("colunas %1 a %2").arg(start).arg(start + width - 1);
}

} // namespace

QString lineText(const QString& fileName, int line, const QString& text)
{
    return QStringLiteral("Arquivo %1, linha %2: %3").arg(fileName).arg(line).arg(text);
}

bool numero(std::string_view field, qint64* out)
{
    return core::ReadSignedField(field, out);
}

// Takes characters 6 to 11 of the number as printed, not of the field, so leading zeros do not
// count: card 123456789012345 yields 678901. A number printed with fewer than six characters has
// no such part and gives false; a short one such as 1234567 gives just 67. Six digits at most fit
// a qint32 without overflow.
bool contaCliente(qint64 card, qint32* out)
{
    const QByteArray digits = QByteArray::number(card);
    const QByteArray part = digits.mid(5, 6);
    if (part.isEmpty())
        return false;
    qint32 value = 0;
    for (char c : part) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

// Checks card, account, company and date in that order and throws at the first fault, so a line
// with several faults reports one. Both lambdas leave by exception, which is why the code after a
// failed check may rely on its condition. LeArquivoLW4410() calls this for the check alone and
// discards the values.
Layout1Values convert(const LwLayout1Record& r, const QString& fileName)
{
    const auto fail = [&](const QString& text) { throw ConversionError(lineText(fileName, r.line, text)); };
    Layout1Values v;
    if (!numero(r.NumCartao.raw(), &v.card))
        fail(QStringLiteral("número do cartão (%1) grande demais: %2.")
                 .arg(columns(114, 19), quoted(r.NumCartao.raw())));
    if (!contaCliente(v.card, &v.conta))
        fail(QStringLiteral("número do cartão (%1) sem conta cliente nos caracteres 6 a 11: %2.")
                 .arg(columns(114, 19), quoted(r.NumCartao.raw())));
    if (!numero(r.NumComp.raw(), &v.company))
        fail(
            QStringLiteral("número da empresa (%1) grande demais: %2.").arg(columns(215, 19), quoted(r.NumComp.raw())));

    const std::string_view d = r.DtTransa.raw();
    const auto badDate = [&] {
        fail(QStringLiteral("data da transação (%1) inválida: %2.").arg(columns(390, 8), quoted(d)));
    };
    // The year is tested by itself first: a line with year 0000 counts as having no transaction,
    // whatever its month and day columns hold.
    for (int i = 0; i < 4; ++i)
        if (!isDigit(d[size_t(i)]))
            badDate();
    const int year = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    if (year == 0)
        return v; // no transaction
    for (int i = 4; i < 8; ++i)
        if (!isDigit(d[size_t(i)]))
            badDate();
    const int month = (d[4] - '0') * 10 + (d[5] - '0'), day = (d[6] - '0') * 10 + (d[7] - '0');
    if (!QDate::isValid(year, month, day))
        badDate();
    v.hasTransaction = true;
    // The template supplies the dashes and the midnight time, and the digits are laid over it:
    // 20240305 becomes "2024-03-05 00:00:00".
    std::copy_n("YYYY-MM-DD 00:00:00", 19, v.date);
    std::copy_n(d.data(), 4, v.date);
    std::copy_n(d.data() + 4, 2, v.date + 5);
    std::copy_n(d.data() + 6, 2, v.date + 8);
    return v;
}

} // namespace lw

namespace {

const QString kAskLw = QStringLiteral("Ocorreu o seguinte erro de importação (LW4410) :");

// A stored date: its first ten characters yyyy-mm-dd.
QDate storedDate(const QVariant& v)
{
    const QDate d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw ConversionError(QStringLiteral("Data inválida na tabela de ciclos: \"%1\".").arg(v.toString()));
    return d;
}

bool isBlankLine(std::string_view l)
{
    for (char c : l)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

// The tenth character of the account is the cycle, or a space when the account is shorter. The row
// of the file's own month is read first; if the file's day lies after the day of its cut-off date,
// the next month's row decides. For file date 20241220 and a cut-off on day 15, month 12 becomes
// 13, wraps to 1 and the row of January 2025 is read. A day equal to the cut-off stays in the
// month. Empty text means that a needed row is missing.
QString BuscaVencimentoCiclo(db::Database& index, std::string_view conta, const QString& dataArquivo)
{
    const QString cycle = conta.size() >= 10 ? cp1252::decode(conta.data() + 9, 1) : QStringLiteral(" ");
    int year = dataArquivo.left(4).toInt();
    int month = dataArquivo.mid(4, 2).toInt();
    const int day = dataArquivo.mid(6, 2).toInt();
    const auto select = [&](const QString& y, int m) {
        // Year and month are bound as text, the month without a leading zero ("3", not "03"), so
        // the table has to hold them in that form. Of several matching rows the one with the
        // lowest pkey is used.
        return index.query(QStringLiteral("SELECT due_date, cut_off_date FROM Cycles WHERE cycle_year = ? AND "
                                          "cycle_month = ? AND cycle_number = ? ORDER BY pkey LIMIT 1"),
                           {y, QString::number(m), cycle});
    };
    db::RecordSet rs = select(dataArquivo.left(4), month);
    if (rs.count() == 0)
        return {};
    if (day > storedDate(rs.value(QStringLiteral("cut_off_date"))).day()) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
        rs = select(QString::number(year), month);
        if (rs.count() == 0)
            return {};
    }
    return storedDate(rs.value(QStringLiteral("due_date"))).toString(QStringLiteral("yyyy-MM-dd"));
}

QString BuscaVencimentoCiclo(const QString& conta, const QString& dataArquivo)
{
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    // Encoded to one byte per character, so that the tenth character is also the tenth byte. The
    // view points into bytes, which must live through the call.
    const QByteArray bytes = cp1252::encode(conta);
    return BuscaVencimentoCiclo(index, std::string_view(bytes.constData(), size_t(bytes.size())), dataArquivo);
}

// The order of the checks decides which message the user sees: reading faults, missing header,
// header date and type, file already registered, layout 1 fault, missing cycles. A failure to open
// the index is thrown, not returned, and go() in the import handles it.
QString LeArquivoLW4410(const QString& path, LwFile& file, const LwStage& stage)
{
    file = LwFile();
    file.path = path;
    const QString fileName = ExtraiNomeArquivo(path);
    const auto ask = readers::askUser(kAskLw);

    db::Database index = core::openIndex();
    std::string header;
    int headerLine = 0;
    QString refusal;
    QSet<char> cycles;
    // The first faulty layout 1 line is kept back and reported only after the header and
    // registration checks, so an already registered file is refused as such.
    std::optional<QString> layout1Fault;
    {
        db::Transaction tx(index);
        try {
            // The lines of a new file never join an earlier file's.
            index.exec(QStringLiteral("DROP TABLE IF EXISTS ImportaTexto"));
            index.exec(QStringLiteral("CREATE TABLE ImportaTexto (ID INTEGER, DescLine TEXT)"));
        } catch (const db::Error& e) {
            return QStringLiteral("Não foi possível esvaziar a tabela ImportaTexto: ") +
                   FormatFailure(e, FailureLayout::TextNumber);
        }
        db::Statement insert = index.prepare(QStringLiteral("INSERT INTO ImportaTexto (ID, DescLine) VALUES (?, ?)"));
        std::string utf8;
        int physical = 0, emptyLine = 0;
        bool firstFour = true;
        readers::Breath breath;
        const QString error = readers::walk(path, ask, [&](std::string_view l) {
            // Empty lines are counted too, so the ID in ImportaTexto equals the line number in the
            // messages.
            ++physical;
            breath();
            if (emptyLine) {
                // Empty lines may end the file; anything after them would be lost.
                if (isBlankLine(l))
                    return true;
                refusal = lw::lineText(
                    fileName, emptyLine,
                    QStringLiteral("linha vazia antes do fim do arquivo (a linha %1 tem dados).").arg(physical));
                return false;
            }
            if (l.empty()) {
                emptyLine = physical;
                return true;
            }
            file.lines = physical;
            cp1252::toUtf8(l.data(), qsizetype(l.size()), utf8);
            insert.bindInt64(1, physical);
            insert.bindUtf8(2, utf8);
            insert.step();
            insert.reset();
            // Reading l[0] needs the return for empty lines above. Lines starting with another
            // character are stored but not cut.
            switch (l[0]) {
            case '0':
                if (header.empty()) {
                    header.assign(l);
                    headerLine = physical;
                }
                break;
            // The record lives for this line alone, so memory does not grow with the transactions.
            // After the first fault the conversions stop, but counting and the gathering of cycles
            // go on.
            case '1': {
                ++file.qtdRegistros;
                LwLayout1Record r;
                r.line = physical;
                r.cut(l);
                cycles.insert(r.cycle());
                if (!layout1Fault) {
                    try {
                        lw::convert(r, fileName);
                    } catch (const ConversionError& e) {
                        layout1Fault = e.text();
                    }
                }
                break;
            }
            case '2':
                file.layout2.emplace_back();
                file.layout2.back().line = physical;
                file.layout2.back().cut(l);
                break;
            case '3':
                file.layout3.emplace_back();
                file.layout3.back().line = physical;
                file.layout3.back().cut(l);
                break;
            case '4':
                if (firstFour) {
                    Fixed<35> name;
                    name.cut(l, 141);
                    file.contaRequisitante = name.text();
                    firstFour = false;
                }
                file.layout4.emplace_back();
                file.layout4.back().line = physical;
                file.layout4.back().cut(l);
                break;
            default:
                break;
            }
            return true;
        });
        // Both returns leave before tx.commit(), so the lines of a file that could not be walked
        // to its end are not committed. Refusals further down come after the commit and leave the
        // lines in ImportaTexto.
        if (!error.isEmpty())
            return error;
        if (!refusal.isEmpty())
            return refusal;
        tx.commit();
    }
    file.size = QFileInfo(path).size();
    file.qtdLayout2 = int(file.layout2.size());
    file.qtdLayout3 = int(file.layout3.size());
    file.qtdLayout4 = int(file.layout4.size());
    if (stage)
        stage("lines-loaded");

    if (header.empty())
        return kCabecalhoNaoEncontrado;
    Fixed<9> numero;
    Fixed<8> data;
    Fixed<1> tipo;
    numero.cut(header, 3);
    data.cut(header, 43);
    tipo.cut(header, 86);
    file.numeroCia = numero.trimmed();
    file.dataArquivo = data.text();
    file.nomeArquivo = fileName;
    file.dataArquivoDate = QDate::fromString(file.dataArquivo, QStringLiteral("yyyyMMdd"));
    // Eight digits and a real calendar day are both required, because BuscaVencimentoCiclo() later
    // cuts year, month and day out of the text by position.
    bool digits = true;
    for (char c : data.b)
        digits = digits && c >= '0' && c <= '9';
    if (!digits || !file.dataArquivoDate.isValid())
        return lw::lineText(fileName, headerLine,
                            QStringLiteral("data do arquivo (colunas 43 a 50) inválida: \"%1\".").arg(data.text()));
    const char letter = tipo.b[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return lw::lineText(fileName, headerLine,
                            QStringLiteral("tipo do arquivo (coluna 86) inválido: \"%1\".").arg(tipo.text()));
    file.tipoArquivo = QLatin1Char(letter);

    const QString registered = VerificaArquivoImportado(file.numeroCia, file.dataArquivo, QString(file.tipoArquivo));
    if (!registered.isEmpty())
        return registered;
    if (layout1Fault)
        return *layout1Fault;

    try {
        // The first layout-2 account decides; else the last layout-3 one.
        QString due;
        // False means an account whose cycle is missing, which refuses the file; a blank account
        // gives true and leaves due as it was. The layout 2 loop therefore stops after the first
        // account that is not blank, while the layout 3 loop goes through its whole list and
        // overwrites due as it goes.
        const auto lookUp = [&](const Fixed<19>& account) {
            if (account.isBlank())
                return true;
            due = BuscaVencimentoCiclo(index, account.raw(), file.dataArquivo);
            return !due.isEmpty();
        };
        for (const LwLayout2Record& r : file.layout2) {
            if (!due.isEmpty())
                break;
            if (!lookUp(r.CardMemberAccountNumber))
                return kCiclosNaoImportados + file.dataArquivo.left(4);
        }
        if (due.isEmpty())
            for (const LwLayout3Record& r : file.layout3)
                if (!lookUp(r.Account))
                    return kCiclosNaoImportados + file.dataArquivo.left(4);
        // When neither layout had an account, due is empty and the date comes out invalid; that is
        // no refusal, and the import then writes to the index alone.
        file.dataVencimento = QDate::fromString(due, QStringLiteral("yyyy-MM-dd"));

        // Each billing cycle of the transactions is looked up once.
        for (char c : cycles) {
            // Nine spaces put the cycle at the position where the lookup reads it. The date is
            // turned around, 2025-01-08 into 08/01/2025. Unlike above, a missing cycle does not
            // refuse the file but is stored as "//".
            char account[10] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', c};
            const QString d = BuscaVencimentoCiclo(index, std::string_view(account, 10), file.dataArquivo);
            file.vencimentoCiclo.insert(c, d.isEmpty() ? QStringLiteral("//")
                                                       : d.mid(8, 2) + '/' + d.mid(5, 2) + '/' + d.left(4));
        }
    } catch (const std::exception& e) {
        return FormatFailure(e, FailureLayout::TextNumber);
    }
    // The layout 4 records are dropped without a due date, but qtdLayout4 and contaRequisitante
    // keep what was read.
    if (!file.temVencimento())
        file.layout4.clear();
    return {};
}

Failure lw::changedFile(const LwFile& file)
{
    return Failure(75, readers::changedWhileRead(ExtraiNomeArquivo(file.path)));
}

} // namespace qor::import
