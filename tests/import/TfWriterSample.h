#pragma once
// Lines of a TF transaction file, each field placed at its columns, for the TF writer, import run
// and wizard tests.
#include "import/Cp1252.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <utility>

namespace qor::test::tf {

// A line of blanks with each text at its 1-based column.
inline QByteArray at(std::initializer_list<std::pair<int, QString>> fields)
{
    QString l;
    for (const auto& [column, text] : fields) {
        const int end = column - 1 + int(text.size());
        if (l.size() < end)
            l = l.leftJustified(end, ' ');
        l.replace(column - 1, text.size(), text);
    }
    return import::cp1252::encode(l);
}

struct Account {
    QString company = "0000000456", centre = "0000012345", description = "CENTRO DE CUSTO NORTE";
    QString name = "CONSTRUTORA D'OURO LTDA", date = "31012025";
    QByteArray line01() const { return at({{1, "01"}, {16, name}}); }
    QByteArray line02() const { return at({{1, "02"}, {6, company}, {16, centre}, {29, description}, {286, date}}); }
};

struct Holder {
    QString type = "04", company = "0000000456", centre = "0000012345", card = "376699887766554";
    QString name = "JOSE D'AVILA", registration = "0000055555", cancellation = "000000";
    QByteArray line() const
    {
        return at(
            {{1, type}, {6, company}, {16, centre}, {29, card}, {44, name}, {75, registration}, {265, cancellation}});
    }
};

struct Spend {
    QString company = "0000000456", centre = "0000012345", card = "376699887766554", date = "20250110";
    QString d1 = "HOTEL", d2 = "DIARIA", d3 = "", d4 = "FIM", currency = "0", amount = "0000000012399";
    QString category = "24", establishment = "HOTEL CENTRAL";
    QByteArray line() const
    {
        return at({{1, "06"},
                   {6, company},
                   {16, centre},
                   {29, card},
                   {44, date},
                   {52, d1},
                   {82, d2},
                   {112, d3},
                   {142, d4},
                   {182, currency},
                   {185, "0000000001111"},
                   {200, "0000000002222"},
                   {215, amount},
                   {231, category},
                   {233, establishment}});
    }
};

// A TF file of the given lines, CR LF ended.
inline QString writeTf(const QString& path, const QList<QByteArray>& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    for (const QByteArray& l : lines)
        f.write(l + "\r\n");
    return path;
}

// Header records and the given card members and transactions.
inline QString writeTf(const QString& path, const Account& a, const QList<QByteArray>& body)
{
    QList<QByteArray> lines{a.line01(), a.line02(), at({{1, "03"}, {29, "AB"}})};
    lines << body;
    return writeTf(path, lines);
}

} // namespace qor::test::tf
