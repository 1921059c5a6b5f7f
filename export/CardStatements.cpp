/*
 * Writes one fixed-width text file per card from the rows of the account-statement query. The
 * first row is read before a CardWriter exists; the writer then walks the rows, opening a file
 * when holder or card changes, adding the row to the running sums, writing its line and keeping
 * its balances, and closing the file with totals and the balance block when the next row belongs
 * to another card. The rows must therefore come grouped by holder and card, and inside a card by
 * currency. Finished files take their names together at the end, after a failure as well.
 */
#include "export/CardStatements.h"

#include "core/Amount.h"
#include "core/Databases.h"
#include "core/SetupFolders.h"
#include "export/AssistantValues.h"
#include "export/ReportRows.h"
#include "export/TextExportFile.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"

#include "core/TextHelpers.h"

#include <QFileInfo>
#include <string>
#include <string_view>

namespace qor::exporting {

namespace {

// Cuts as well as pads, so that a long text cannot push the fields after it to the right: a name
// of 30 characters in a field of 26 loses its last 4.
QString left(const QString& text, int width)
{
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// Amounts are never cut: a longer one makes the line longer.
QString right(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

// 68 is the width of a transaction line: 9 for the date, 46 for the description and 13 for the
// amount.
const QString kRule = QString(68, QLatin1Char('='));

// Positions in kColumnNames and in CardWriter's c_. An entry added here needs its name at the same
// place there; kColumns stays last because it sizes both arrays.
enum Column {
    kName,
    kCard,
    kCentre,
    kRegistration,
    kDate,
    kDescription,
    kValue,
    kSign,
    kCurrency,
    kIndustry,
    kPreviousR,
    kPreviousUsd,
    kDueR,
    kDueUsd,
    kSignPreviousR,
    kSignPreviousUsd,
    kSignDueR,
    kSignDueUsd,
    kColumns
};
const char* const kColumnNames[kColumns] = {
    "CMR_NomePortador",     "CMR_NumCartaoGasto",   "CMR_CentroDeCusto",     "CMR_RegFunc",       "TRA_DtTransa",
    "TRA_DescTransa",       "TRA_ValTransa",        "TRA_SinalTransa",       "TRA_CodMoeda",      "TRA_IndGasto",
    "EMP_SaldoAntR",        "EMP_SaldoAntUSD",      "EMP_SaldoPagarR",       "EMP_SaldoPagarUSD", "EMP_SinalSaldoAntR",
    "EMP_SinalSaldoAntUSD", "EMP_SinalSaldoPagarR", "EMP_SinalSaldoPagarUSD"};

// A balance field: its digits in cents, "," and "." ignored.
StatementAmount balance(const ReportRows& rows, int column)
{
    // A missing balance counts as zero, and so does a text that is still no number once its marks
    // are removed.
    if (rows.isNull(column))
        return {};
    if (rows.isInteger(column))
        return StatementAmount::of(rows.amount(column));
    // The text "1.234,56" becomes 123456 cents, which StatementAmount keeps as 12345600
    // ten-thousandths. The minus mark of a balance has its own column, read by minusSign().
    QString digits = rows.text(column);
    digits.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 cents = digits.trimmed().toLongLong(&ok);
    return ok ? StatementAmount::of(core::Amount::fromCents(cents)) : StatementAmount();
}

// The rate in thousandths laid out as the amounts are, rounded to two places.
QString rateText(qint64 thousandths)
{
    // 2845 thousandths lose one place and give 285, shown as "2,85"; the conversion itself works
    // with the three places.
    return core::GroupedUnits(core::RoundUnits(thousandths, 1, core::Rounding::HalfAwayFromZero), 2);
}

bool minusSign(const ReportRows& rows, int column)
{
    return !rows.isNull(column) && TrimmedIs(rows.utf8(column), "-");
}

// The text trimmed as QString::trimmed() trims it, as UTF-8 (in `room` when it had to change form).
std::string_view trimmed(std::string_view text, std::string& room)
{
    // QString also trims blanks outside ASCII, so such a text takes the longer way. The result
    // then points into `room` and lasts until `room` is written again; an ASCII result points into
    // the caller's text and lasts as long as that does.
    if (!core::IsAscii(text)) {
        const QByteArray t = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toUtf8();
        room.assign(t.constData(), size_t(t.size()));
        return room;
    }
    return core::TrimmedAscii(text);
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What the closing block of a card needs. Credits, debits and totals grow row by row; the
// balances, their signs and the two derived amounts are replaced by each row, so the card's last
// row decides them.
struct Running {
    StatementAmount creditsR, debitsR, totalR;
    StatementAmount creditsUsd, debitsUsd, totalUsd;
    StatementAmount previousR, dueR, previousUsd, dueUsd;
    bool minusPreviousR = false, minusDueR = false, minusPreviousUsd = false, minusDueUsd = false;
    StatementAmount convertedUsd, totalToPayR;
};

// State of one run: name_, card_ and currency_ tell what is being written, sums_ holds the card's
// amounts, and out_ is the open file until closeCard() hands it to batch_. The request and the
// rows are held by reference and must outlive the writer.
class CardWriter {
public:
    CardWriter(const CardStatementFiles& in, ReportRows& rows, qint64 rate) : in_(in), rows_(rows), rate_(rate)
    {
        for (int i = 0; i < kColumns; ++i)
            c_[i] = rows.column(QString::fromLatin1(kColumnNames[i]));
    }

    // From the first row (already read) to the end. The files finished before a failure take
    // their names too.
    QString run(qint64 total)
    {
        const QString result = writeAll(total);
        out_.discard(); // a file cut short by a failure
        // Run after a failure too, but its own error is returned only when the rows were written
        // without one.
        const QString named = batch_.finish();
        return result.isEmpty() ? named : result;
    }

private:
    QString writeAll(qint64 total)
    {
        ProgressTicker ticker(in_.progress, total);
        // Numbering goes on from the .txt files already present: with 3 of them the first card
        // gets counter 4, as openCard() counts up before it builds the name.
        counter_ = in_.folder.isEmpty() ? 0 : int(paths::listFiles(in_.folder, {QStringLiteral("*.txt")}).size());
        QString error;
        bool have = true;
        bool first = true;
        std::string nameRoom, cardRoom, currencyRoom;
        while (have) {
            ticker.advance();
            // These views point into the current row or into the rooms, so they are copied to
            // name_, card_ and currency_ before rows_.next() moves on.
            const std::string_view name = trimmed(rows_.utf8(c_[kName]), nameRoom);
            const std::string_view card = trimmed(rows_.utf8(c_[kCard]), cardRoom);
            // A row without a currency is listed in the R$ block, while accumulate() leaves it out
            // of the sums.
            const std::string_view currency =
                rows_.isNull(c_[kCurrency]) ? std::string_view("0") : trimmed(rows_.utf8(c_[kCurrency]), currencyRoom);
            // `first` makes the first row open a file even when its holder and card are both empty
            // and so equal the initial name_ and card_.
            if (first || name != name_ || card != card_) {
                name_.assign(name);
                card_.assign(card);
                // openCard() sets target_ before it can fail, so the message names the file
                // concerned; an index error takes precedence.
                if (!openCard(fromUtf8(name_), fromUtf8(card_)))
                    return indexError_.isEmpty() ? WriteFailureText(target_) : indexError_;
                currency_.assign(currency);
                first = false;
            } else if (currency != currency_) {
                // The currency changed inside a card: its total ends the block, with an empty line
                // after reais. sums_ is kept, because the closing block shows both currencies.
                if (!currencyTotal() || (currency_ == "0" && !out_.emptyLine()))
                    return WriteFailureText(target_);
                currency_.assign(currency);
            }
            // The three steps up to takeBalances() read the current row and have to run before
            // rows_.next() replaces it.
            accumulate();
            if (!transactionLine())
                return WriteFailureText(target_);
            takeBalances();

            have = rows_.next(&error);
            // Tested before the new row is looked at. The card under way stays unclosed, and run()
            // discards its file.
            if (!error.isEmpty())
                return error;
            // Looks one row ahead, because closeCard() needs the card's last currency still in
            // currency_ and must know whether another card follows. With no further row, the
            // columns are not read.
            const bool cardEnds = !have || trimmed(rows_.utf8(c_[kName]), nameRoom) != name_ ||
                                  trimmed(rows_.utf8(c_[kCard]), cardRoom) != card_;
            if (cardEnds && !closeCard(have))
                return WriteFailureText(target_);
        }
        return {};
    }

    bool openCard(const QString& name, const QString& card)
    {
        ++counter_;
        sums_ = Running();
        target_ = paths::withSlash(in_.folder) + CardFileName(name, card, counter_);
        // Without a folder nothing is opened; indexError_ stays empty and the caller reports a
        // write failure.
        if (in_.folder.isEmpty() || !batch_.open(out_, target_, &indexError_))
            return false;
        const HeadingTexts& h = in_.headings;
        const QString tabs = QStringLiteral("\t\t\t");
        // The captions are spaced to the fields below them: "Nº do Cartão" and 10 blanks make the
        // card's 22 places, "Nome" and 22 the holder's 26, "CC" and 9 the centre's 11.
        const QStringList lines = {QString(),
                                   tabs + h.line[0],
                                   tabs + h.line[1],
                                   QStringLiteral("Descrição de Despesas") + spaces(3) + h.line[2],
                                   tabs + h.line[3],
                                   QString(),
                                   QStringLiteral("Nº do Cartão") + spaces(10) + QStringLiteral("Nome") + spaces(22) +
                                       QStringLiteral("CC") + spaces(9) + QStringLiteral("Matricula"),
                                   QString(),
                                   left(card, 22) + left(name, 26) + left(rows_.text(c_[kCentre]).trimmed(), 11) +
                                       rows_.text(c_[kRegistration]).trimmed(),
                                   QString(),
                                   QStringLiteral("Data") + spaces(5) + QStringLiteral("Descrição") + spaces(41) +
                                       QStringLiteral("Valor"),
                                   QString()};
        for (const QString& l : lines)
            if (!out_.line(l))
                return false;
        return true;
    }

    // The row's amount: negative for "-", zero for a sign that is neither "-" nor "+"; a row
    // without a sign counts as "+".
    StatementAmount amount() const
    {
        const core::Sign sign = rows_.isNull(c_[kSign]) ? core::Sign::Plus : core::SignOf(rows_.utf8(c_[kSign]));
        return StatementAmount::of(core::Amount::fromSigned(sign, rows_.integer(c_[kValue])));
    }

    // Adds magnitudes to credits and debits and the signed amount to the total: "+" 100,00 and "-"
    // 30,00 in reais give debits 100,00, credits 30,00 and total 70,00. Rows without a currency or
    // an industry code add nothing.
    void accumulate()
    {
        if (rows_.isNull(c_[kCurrency]) || rows_.isNull(c_[kIndustry]))
            return;
        const StatementAmount a = amount().magnitude();
        const bool real = TrimmedIs(rows_.utf8(c_[kCurrency]), "0");
        bool ok = true;
        // The code may be stored as a number or as text; "14" and " 14.0 " both give 14. A text
        // that is no number, or another code, becomes 0, the ordinary case.
        const double code = rows_.isInteger(c_[kIndustry]) ? double(rows_.integer(c_[kIndustry]))
                                                           : rows_.text(c_[kIndustry]).trimmed().toDouble(&ok);
        const int industry = ok && (code == 11 || code == 13 || code == 14) ? int(code) : 0;
        const bool credit = !rows_.isNull(c_[kSign]) && rows_.utf8(c_[kSign]) == "-";
        Running& s = sums_;
        if (industry == 0) {
            if (real) {
                (credit ? s.creditsR : s.debitsR) += a;
                s.totalR += credit ? -a : a;
            } else {
                (credit ? s.creditsUsd : s.debitsUsd) += a;
                s.totalUsd += credit ? -a : a;
            }
        } else if (industry == 14 || (industry == 11 && real)) {
            // Code 14 counts here in any currency, 11 only in reais. The special codes raise the
            // credits whatever their sign and leave the totals alone: 50,00 under 11 in reais adds
            // 50,00 to creditsR and nothing to totalR.
            s.creditsR += a;
        } else {
            // 13 in any currency, 11 in dollars.
            s.creditsUsd += a;
        }
    }

    // Works in two reused buffers: piece_ takes one value at a time, line_ collects them padded to
    // their fields.
    bool transactionLine()
    {
        piece_.clear();
        if (rows_.isNull(c_[kDate]))
            piece_ = "01/01/00";
        else
            AppendShortDate(piece_, rows_.utf8(c_[kDate]), true);
        line_.clear();
        // "dd/mm/yy" fills 8 of the 9 places, which leaves a blank before the description.
        AppendLeft(line_, piece_, 9);
        piece_.clear();
        if (rows_.isNull(c_[kDescription]))
            piece_ = " ";
        else
            AppendCleanDescription(piece_, rows_.utf8(c_[kDescription]));
        // Its first 45 characters in a field of 46.
        if (!core::IsAscii(piece_)) {
            // A cut by bytes could split an accented letter and would count it more than once, so
            // it is made on characters. With 45 of the 46 places used at most, a blank remains
            // before the amount field.
            const QByteArray cut = fromUtf8(piece_).left(45).toUtf8();
            piece_.assign(cut.constData(), size_t(cut.size()));
        } else if (piece_.size() > 45) {
            piece_.resize(45);
        }
        AppendLeft(line_, piece_, 46);
        piece_.clear();
        AppendBrazilianAmount(piece_, amount());
        AppendRight(line_, piece_, 13);
        return out_.utf8Line(line_);
    }

    void takeBalances()
    {
        Running& s = sums_;
        s.previousR = balance(rows_, c_[kPreviousR]);
        s.dueR = balance(rows_, c_[kDueR]);
        s.previousUsd = balance(rows_, c_[kPreviousUsd]);
        s.dueUsd = balance(rows_, c_[kDueUsd]);
        s.minusPreviousR = minusSign(rows_, c_[kSignPreviousR]);
        s.minusDueR = minusSign(rows_, c_[kSignDueR]);
        s.minusPreviousUsd = minusSign(rows_, c_[kSignPreviousUsd]);
        s.minusDueUsd = minusSign(rows_, c_[kSignDueUsd]);
        // With 100,00 dollars due and a rate of 2845 thousandths, 1000000 units times 2,845 give
        // 2845000 units, which is 284,50 reais.
        s.convertedUsd = s.dueUsd.times(rate_, 3);
        // A due balance marked "-" is subtracted: 284,50 converted and 50,00 due give 234,50 with
        // the mark and 334,50 without it.
        s.totalToPayR = s.minusDueR ? s.convertedUsd - s.dueR : s.dueR + s.convertedUsd;
    }

    // 9 + 45 + 2 + 12 places make the same 68 as a transaction line, so the total ends under the
    // amounts.
    bool totalLine(bool real)
    {
        const QString label = real ? QStringLiteral("Total em R$") : QStringLiteral("Total em US$");
        const StatementAmount total = real ? sums_.totalR : sums_.totalUsd;
        return out_.line(spaces(9) + left(label, 45) + spaces(2) + right(BrazilianAmount(total), 12));
    }

    // A currency other than "0" is totalled as dollars, just as accumulate() adds it up.
    bool currencyTotal() { return totalLine(currency_ == "0"); }

    // Must run while currency_ and sums_ still belong to the card that ends. `more` tells whether
    // another card follows and affects only the spacing.
    bool closeCard(bool more)
    {
        const bool real = currency_ == "0";
        if (!totalLine(real))
            return false;
        for (int i = 0, n = real && more ? 3 : 2; i < n; ++i)
            if (!out_.emptyLine())
                return false;
        const Running& s = sums_;
        // The minus is added before the alignment, so it stands directly before the digits and
        // takes one of the 13 places. Five such fields make 65 characters, within the rule of 68.
        auto field = [](bool minus, StatementAmount v) {
            return right((minus ? QStringLiteral("-") : QString()) + BrazilianAmount(v), 13);
        };
        const QStringList lines = {
            kRule,
            QStringLiteral("S. Ant R$") + spaces(9) + QStringLiteral("Cred R$") + spaces(5) +
                QStringLiteral("Deb  R$") + spaces(3) + QStringLiteral("(1)S At.R$") + spaces(3) +
                QStringLiteral("(1+2)Tot Pag R$"),
            field(s.minusPreviousR, s.previousR) + field(false, s.creditsR) + field(false, s.debitsR) +
                field(s.minusDueR, s.dueR) + field(false, s.totalToPayR),
            QString(),
            QStringLiteral("S. Ant US$") + spaces(7) + QStringLiteral("Cred US$") + spaces(5) +
                QStringLiteral("Deb US$") + spaces(3) + QStringLiteral("   S At.US$") + spaces(3) +
                QStringLiteral("(2)US$ Conv R$"),
            field(s.minusPreviousUsd, s.previousUsd) + field(false, s.creditsUsd) + field(false, s.debitsUsd) +
                field(s.minusDueUsd, s.dueUsd) + field(false, s.convertedUsd),
            QString(),
            QStringLiteral("Taxa de Conversão do US$") + spaces(10) + QStringLiteral("R$") + right(rateText(rate_), 15),
            kRule};
        for (const QString& l : lines)
            if (!out_.line(l))
                return false;
        sums_ = Running();
        // Each file flushed once; renamed with the others at the end of the run.
        return batch_.add(out_);
    }

    const CardStatementFiles& in_;
    ReportRows& rows_;
    qint64 rate_; // thousandths
    int c_[kColumns];
    FileBatch batch_;
    TextExportFile out_;
    QString target_, indexError_;
    int counter_ = 0;
    std::string name_, card_, currency_; // trimmed, as UTF-8
    std::string line_, piece_;
    Running sums_;
};

} // namespace

HeadingTexts ReadHeadingTexts()
{
    HeadingTexts h;
    const QString file = paths::app(core::kSetupFileName);
    // Positions start at 0 and keys at 1, so line[0] takes "Linha1".
    for (int i = 0; i < 4; ++i)
        h.line[i] = settings::ReadIniValue(file, QStringLiteral("EXTRATO"), QStringLiteral("Linha%1").arg(i + 1));
    return h;
}

QString WriteCardStatements(const CardStatementFiles& in)
{
    if (in.query.empty())
        return kNoDataToExport;
    ReportRows rows;
    QString error;
    if (!rows.open(in.database, in.key, in.query, in.busyTimeoutMs, &error))
        return error;
    rows.startCount();
    // False means either no row or a failure; the error text tells them apart.
    if (!rows.next(&error))
        return error.isEmpty() ? kNoDataToExport : error;
    // The conversion rate, read once for every card.
    qint64 rate = 0;
    {
        // A second reader in its own scope, gone before the files are written, while `rows` stays
        // on its first row.
        ReportRows rates;
        core::ReportQuery q{QStringLiteral("SELECT EMP_TxConvUSDpR FROM EMP_Empresa"), {}, {}};
        if (!rates.open(in.database, in.key, q, in.busyTimeoutMs, &error))
            return error;
        // Without a row the rate stays 0, and the converted dollars come out as zero.
        if (rates.next(&error))
            rate = rates.integer(0);
        else if (!error.isEmpty())
            return error;
    }
    const qint64 total = rows.count(&error);
    if (total < 0)
        return error;
    CardWriter writer(in, rows, rate);
    return writer.run(total);
}

QString SaveDataEspecialExport(const AssistantRequest& request)
{
    // Both early returns give the same empty text as a success, so the result alone does not show
    // that files were written.
    if (request.statement.trimmed().isEmpty()) {
        NoStatementSelected();
        return {};
    }
    if (!request.selection.ticked.statement)
        return {};
    CardStatementFiles files;
    const core::ReportQuery& q = request.selection.gstrSqlExtrato;
    // The statement the query was built for goes before the one of the request.
    files.database = StatementDatabasePath(q.statement.isEmpty() ? request.statement : q.statement);
    files.key = core::modelKey();
    files.query = q;
    files.folder = request.folder;
    files.headings = ReadHeadingTexts();
    files.progress = request.progress;
    files.busyTimeoutMs = request.busyTimeoutMs;
    return WriteCardStatements(files);
}

} // namespace qor::exporting
