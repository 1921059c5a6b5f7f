#pragma once
// Large one-company TQ statements for the import benchmark: the four files, each line built field
// by field at its columns.
#include "import/Cp1252.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace qor::bench::tq {

// A field cut or padded with blanks to its width.
inline QString fit(const QString& text, int width)
{
    return text.leftJustified(width, ' ', true);
}

inline QByteArray bytes(const QString& line)
{
    return import::cp1252::encode(line);
}

inline QByteArray companyLine(const QString& numComp, const QString& due)
{
    return bytes(fit(numComp, 6) + "376600000000001" + fit("EMPRESA EXEMPLO LTDA", 24) + "01" + "1" + "02" + "03" +
                 fit(due, 6) + "00002345" + "+0000000999999" + "+0000000010000" + "-0000000020000" + "+0000000000500" +
                 "+0000000123456" + "0000000000777");
}

// Six rates at columns 17-46; columns 1-16 are not read.
inline QByteArray rateLine()
{
    return bytes(fit("TAXAS", 16) + "01234" + "02345" + "03456" + "04567" + "05678" + "06789");
}

inline QByteArray costCentreLine(const QString& numComp, const QString& centre)
{
    return bytes(fit(numComp, 6) + "376600000000001" + fit(centre, 10) + fit("CENTRO DE CUSTO", 20));
}

inline QByteArray cardMemberLine(const QString& numComp, const QString& centre, const QString& card,
                                 const QString& name)
{
    return bytes(fit(numComp, 6) + "376600000000001" + fit(centre, 10) + fit(card, 15) + fit(name, 24) + "0000098765" +
                 "250101" + "000000");
}

inline QByteArray transactionLine(const QString& card, const QString& date, const QString& sign, const QString& amount,
                                  const QString& industry, const QString& description)
{
    return bytes(fit(card, 15) + "0" + fit(date, 6) + fit(sign, 1) + fit(amount, 13) + fit(industry, 2) +
                 fit(description, 120));
}

// Spending card of card member i: its own account (characters 5-11), first renewal.
inline QString cardNumber(int i)
{
    return "3766" + QString::number(i).rightJustified(7, '0') + "1001";
}

struct Paths {
    QString em, cu, me, ga;
};

// `cards` card members and `transactions` transactions spread over them, in `dir`; each file
// starts with its header line (the reference date) and every line ends with CR LF.
inline Paths writeLargeStatement(const QString& dir, int transactions, int cards, const QString& numComp = "000777",
                                 const QString& due = "251215")
{
    QDir().mkpath(dir);
    const Paths p{dir + "/EM___TQ.TXT", dir + "/CU___TQ.TXT", dir + "/ME___TQ.TXT", dir + "/GA___TQ.TXT"};
    const QByteArray header = "251201\r\n";
    auto write = [&](const QString& path, const auto& lines) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(header);
        QByteArray chunk;
        lines([&](const QByteArray& line) {
            chunk += line + "\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        });
        f.write(chunk);
    };
    write(p.em, [&](auto add) {
        add(companyLine(numComp, due));
        add(rateLine());
    });
    write(p.cu, [&](auto add) {
        for (int i = 0; i < 20; ++i)
            add(costCentreLine(numComp, QString::number(1000 + i).rightJustified(10, '0')));
    });
    write(p.me, [&](auto add) {
        for (int i = 0; i < cards; ++i)
            add(cardMemberLine(numComp, QString::number(1000 + i % 20).rightJustified(10, '0'), cardNumber(i),
                               "PORTADOR " + QString::number(i)));
    });
    write(p.ga, [&](auto add) {
        for (int i = 0; i < transactions; ++i)
            add(transactionLine(cardNumber(i % cards), QString("2511%1").arg(1 + i % 28, 2, 10, QChar('0')),
                                i % 17 == 0 ? "-" : "+",
                                QString::number(100 + (i * 37) % 100000).rightJustified(13, '0'),
                                QString::number(i % 30).rightJustified(2, '0'),
                                "ESTABELECIMENTO " + QString::number(i % 5000) + " SAO PAULO"));
    });
    return p;
}

} // namespace qor::bench::tq
