/*
 * Builds fixed-width text records in memory and writes them one after another. Each record starts
 * as a run of blanks with its layout digit in column 1; put() lays the fields over it, digits()
 * and card() make the padded numbers, and the finished line goes out with CR LF. Card and cost
 * centre follow from the loop indexes alone, so layout-1 and layout-2 records agree and equal
 * arguments give an equal file. Both cards and costCentres must be above zero, since they are
 * divisors.
 */
#pragma once
// A large LW4410 file for the benchmarks: a header, layout-1 records spread over the cards and
// cost centres, one layout-2 record per card (a tenth of the cards in both currencies), 20
// layout-3 and 2 layout-4 records. Cycle number 5 throughout; file date 15 March 2024.
#include <QString>
#include <cstdio>
#include <string>

namespace qor::bench::lw {

// Columns count from 1, so column 3 starts at offset 2; column 0 would wrap round to a huge
// offset. Text is laid over what stands there without being cut to a field, so a text that is too
// long runs into the next columns.
inline void put(std::string& l, int column, const std::string& text)
{
    const size_t end = size_t(column - 1) + text.size();
    if (l.size() < end)
        l.resize(end, ' ');
    // The resize above makes sure the replaced stretch exists, so the line's length stays as it is
    // here.
    l.replace(size_t(column - 1), text.size(), text);
}

// Pads with zeros but never cuts: digits(42, 6) is "000042", while a value wider than the width
// keeps all its digits and would spill over in put().
inline std::string digits(long long v, int width)
{
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", width, v);
    return b;
}

// Sixteen characters up to i = 999999: card(12) is "3766100005000012".
inline std::string card(int i)
{
    return "376610000" + std::string("5") + digits(i, 6);
}

// Tallies by layout; writeLwFile adds to them without resetting them, and the header line is not
// counted.
struct Counts {
    long long layout1 = 0, layout2 = 0, layout3 = 0, layout4 = 0;
};

// Writes the file; false when it cannot be written.
inline bool writeLwFile(const QString& path, int records, int cards, int costCentres, Counts* counts)
{
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    // Appends the line end to the caller's string itself, so l must be assigned anew before the
    // next record is laid out.
    const auto writeLine = [&](std::string& l) {
        l += "\r\n";
        std::fwrite(l.data(), 1, l.size(), f);
    };
    std::string l(100, ' ');
    l[0] = '0';
    put(l, 3, "123456789");
    put(l, 43, "20240315");
    put(l, 86, "D");
    writeLine(l);
    static const char* descriptions[] = {"COMPRA SUPERMERCADO", "RESTAURANTE CENTRAL",
                                         "PAGAMENTO RECEBIDO",  "POSTO DE GASOLINA",
                                         "HOTEL PRAIA",         "X23 CREDITO REFERENTE A ESTORNO",
                                         "PASSAGEM AEREA",      "PAGAMENTO ATRAVES DE DEBITO"};
    for (int i = 0; i < records; ++i) {
        const int c = i % cards;
        // Picks the description and, with it, the sign: kinds 2, 5 and 7 are the payments and the
        // reversal, written with "-".
        const int kind = i % 8;
        l.assign(1098, ' ');
        l[0] = '1';
        put(l, 2, "1234567890123456789");
        put(l, 21, "EMPRESA DE TESTE S A");
        put(l, 56, "CC" + digits(c % costCentres, 4));
        put(l, 75, "CENTRO DE CUSTO " + std::to_string(c % costCentres));
        put(l, 114, card(c));
        put(l, 133, "PORTADOR NUMERO " + std::to_string(c));
        put(l, 159, digits(c, 10));
        put(l, 215, "000000000123456789");
        put(l, 245, kind == 2 || kind == 5 || kind == 7 ? "-" : "+");
        put(l, 246, digits(1000 + i % 50000, 15));
        put(l, 276, i % 10 == 9 ? "840" : "986");
        put(l, 375, "T" + digits(i, 12));
        put(l, 390, "202403" + digits(1 + i % 28, 2));
        put(l, 431, digits(i % 20, 2));
        put(l, 446, descriptions[kind]);
        put(l, 488, "CIDADE " + std::to_string(i % 100));
        put(l, 840, "ESTABELECIMENTO " + std::to_string(i % 1000));
        writeLine(l);
        ++counts->layout1;
    }
    for (int c = 0; c < cards; ++c) {
        // Cards 0, 10, 20 and so on get a second record: 25 cards give 28 layout-2 records.
        for (int pass = 0; pass < (c % 10 == 0 ? 2 : 1); ++pass) {
            l.assign(1932, ' ');
            l[0] = '2';
            put(l, 2, "CC" + digits(c % costCentres, 4));
            put(l, 21, card(c));
            put(l, 40, "+");
            put(l, 41, digits(5000 + c, 15));
            put(l, 90, "+");
            put(l, 91, digits(7000 + c, 15));
            put(l, 106, "+");
            put(l, 126, "PORTADOR NUMERO " + std::to_string(c));
            put(l, 151, digits(c, 10));
            put(l, 171, "+");
            put(l, 172, digits(100 + c, 15));
            put(l, 195, "-");
            put(l, 196, digits(50 + c, 15));
            // Four signed amounts, 17 columns apart: one for the sign, 15 digits and a blank, so
            // the signs stand at 219, 236, 253 and 270.
            for (int b = 0; b < 4; ++b) {
                put(l, 219 + 17 * b, "+");
                put(l, 220 + 17 * b, digits(b * 10 + c % 7, 15));
            }
            put(l, 287, "AT");
            put(l, 289, "00");
            put(l, 714, pass == 0 ? "986" : "840");
            put(l, 717, digits(pass == 0 ? 0 : 52000, 13));
            put(l, 730, digits(pass == 0 ? 0 : 9000 + c, 15));
            writeLine(l);
            ++counts->layout2;
        }
    }
    for (int a = 0; a < 20; ++a) {
        l.assign(400, ' ');
        l[0] = '3';
        put(l, 2, "CC" + digits(a % costCentres, 4));
        put(l, 21, card(0));
        put(l, 40, "+");
        put(l, 41, digits(100000 + a, 15));
        put(l, 92, "CONTA DE CONTROLE " + std::to_string(a));
        put(l, 343, a % 2 ? "840" : "986");
        writeLine(l);
        ++counts->layout3;
    }
    for (int r = 0; r < 2; ++r) {
        l.assign(420, ' ');
        l[0] = '4';
        put(l, 40, "+");
        put(l, 41, digits(999999, 15));
        put(l, 90, "20240315");
        put(l, 122, "RCA" + digits(r, 6));
        put(l, 141, "CONTA REQUISITANTE " + std::to_string(r));
        put(l, 408, r ? "840" : "986");
        writeLine(l);
        ++counts->layout4;
    }
    return std::fclose(f) == 0;
}

} // namespace qor::bench::lw
