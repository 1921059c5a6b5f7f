#pragma once
// Lines of the four TQ statement files, built field by field at their columns, and a generator of
// large statements for the reliability tests.
#include "import/Cp1252.h"
#include "platform/db/Database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace qor::test::tq {

// The rows of a query as text (fields joined by ",", rows by "|"), to compare states.
inline QString rowsText(db::Database& d, const QString& sql)
{
    QStringList out;
    db::RecordSet rs = d.query(sql);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fields().size(); ++i)
            row << rs.value(i).toString();
        out << row.join(',');
    }
    return out.join('|');
}

// A field cut or padded with blanks to its width.
inline QString fit(const QString& text, int width)
{
    return text.leftJustified(width, ' ', true);
}

inline QByteArray bytes(const QString& line)
{
    return import::cp1252::encode(line);
}

struct Company {
    QString numComp = "000123", mainCard = "376600000000001", name = "EMPRESA EXEMPLO LTDA";
    QString tipoFatur = "01", debDir = "1", mensR = "02", mensUsd = "03", due = "251215", rate = "00002345";
    QString convSign = "+", conv = "0000000999999"; // stands in the file; never stored
    QString antRSign = "+", antR = "0000000010000", pagarRSign = "-", pagarR = "0000000020000";
    QString antUsdSign = "+", antUsd = "0000000000500", pagarUsdSign = "+", pagarUsd = "0000000123456";
    QString atrasoR = "0000000000777";

    QByteArray line() const
    {
        return bytes(fit(numComp, 6) + fit(mainCard, 15) + fit(name, 24) + fit(tipoFatur, 2) + fit(debDir, 1) +
                     fit(mensR, 2) + fit(mensUsd, 2) + fit(due, 6) + fit(rate, 8) + fit(convSign, 1) + fit(conv, 13) +
                     fit(antRSign, 1) + fit(antR, 13) + fit(pagarRSign, 1) + fit(pagarR, 13) + fit(antUsdSign, 1) +
                     fit(antUsd, 13) + fit(pagarUsdSign, 1) + fit(pagarUsd, 13) + fit(atrasoR, 13));
    }
};

// Six rates at columns 17-46; columns 1-16 are not read.
inline QByteArray rateLine(const QStringList& rates = {"01234", "02345", "03456", "04567", "05678", "06789"})
{
    QString l = fit("TAXAS", 16);
    for (const QString& r : rates)
        l += fit(r, 5);
    return bytes(l);
}

struct CostCentre {
    QString numComp = "000123", mainCard = "376600000000001", centre = "0000004567", description = "CENTRO DE CUSTO";
    QByteArray line() const
    {
        return bytes(fit(numComp, 6) + fit(mainCard, 15) + fit(centre, 10) + fit(description, 20));
    }
};

struct CardMember {
    QString numComp = "000123", mainCard = "376600000000001", centre = "0000004567", card = "376612345678901";
    QString name = "JOSE DA SILVA", regFunc = "0000098765", renewal = "250101", cancellation = "000000";
    QByteArray line() const
    {
        return bytes(fit(numComp, 6) + fit(mainCard, 15) + fit(centre, 10) + fit(card, 15) + fit(name, 24) +
                     fit(regFunc, 10) + fit(renewal, 6) + fit(cancellation, 6));
    }
};

struct Transaction {
    QString card = "376612345678901", currency = "0", date = "251120", sign = "+", amount = "0000000004599";
    QString industry = "07", description = "POSTO IPIRANGA";
    QByteArray line() const
    {
        return bytes(fit(card, 15) + fit(currency, 1) + fit(date, 6) + fit(sign, 1) + fit(amount, 13) +
                     fit(industry, 2) + fit(description, 120));
    }
};

// A file of a header line (the reference date) and the given lines, CR LF ended.
inline QString writeTqFile(const QString& path, const QString& header, const QList<QByteArray>& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(header.toLatin1() + "\r\n");
    for (const QByteArray& l : lines)
        f.write(l + "\r\n");
    return path;
}

// Spending card of card member i of a large statement: its own account (characters 5-11), first
// renewal.
inline QString cardNumber(int i)
{
    return "3766" + QString::number(i).rightJustified(7, '0') + "1001";
}

// A large one-company statement in `dir`: `cards` card members and `transactions` transactions
// spread over them, written line by line. The four paths come back in `em`, `cu`, `me`, `ga`.
struct Paths {
    QString em, cu, me, ga;
};
inline Paths writeLargeStatement(const QString& dir, int transactions, int cards, const QString& numComp = "000777",
                                 const QString& due = "251215")
{
    QDir().mkpath(dir);
    Paths p{dir + "/EM___TQ.TXT", dir + "/CU___TQ.TXT", dir + "/ME___TQ.TXT", dir + "/GA___TQ.TXT"};
    const QString header = "251201";
    Company c;
    c.numComp = numComp;
    c.due = due;
    writeTqFile(p.em, header, {c.line(), rateLine()});
    QList<QByteArray> centres;
    for (int i = 0; i < 20; ++i) {
        CostCentre cc;
        cc.numComp = numComp;
        cc.centre = QString::number(1000 + i).rightJustified(10, '0');
        centres << cc.line();
    }
    writeTqFile(p.cu, header, centres);

    {
        QFile f(p.me);
        f.open(QIODevice::WriteOnly);
        f.write(header.toLatin1() + "\r\n");
        CardMember m;
        m.numComp = numComp;
        for (int i = 0; i < cards; ++i) {
            m.card = cardNumber(i);
            m.name = "PORTADOR " + QString::number(i);
            m.centre = QString::number(1000 + i % 20).rightJustified(10, '0');
            f.write(m.line() + "\r\n");
        }
    }
    {
        QFile f(p.ga);
        f.open(QIODevice::WriteOnly);
        f.write(header.toLatin1() + "\r\n");
        Transaction t;
        QByteArray chunk;
        for (int i = 0; i < transactions; ++i) {
            t.card = cardNumber(i % cards);
            t.date = QString("2511%1").arg(1 + i % 28, 2, 10, QChar('0'));
            t.amount = QString::number(100 + (i * 37) % 100000).rightJustified(13, '0');
            t.sign = i % 17 == 0 ? "-" : "+";
            t.industry = QString::number(i % 30).rightJustified(2, '0');
            t.description = "ESTABELECIMENTO " + QString::number(i % 5000) + " SAO PAULO";
            chunk += t.line() + "\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    return p;
}

} // namespace qor::test::tq
