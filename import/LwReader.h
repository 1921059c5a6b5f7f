#pragma once
// The LW4410 reader: loads the file's lines into the scratch table ImportaTexto of the index
// database, refuses a file the register already holds, works out the statement's due date from
// the billing cycles and keeps the summary records. Layout-1 records are not held: the writer walks
// them again with ForEachLayout1.
#include "import/LineFeed.h"
#include "import/LwRecords.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"

#include <QFileInfo>
#include <QString>
#include <functional>
#include <string_view>
#include <type_traits>

namespace qor::import {

inline const QString kCabecalhoNaoEncontrado = QStringLiteral("Cabeçalho do arquivo não encontrado. Verifique.");
inline const QString kCiclosNaoImportados = QStringLiteral("O arquivo de ciclos não foi importado para o ano de ");

// Named points of an LW import that tests stop at (a kill, a lock taken meanwhile).
using LwStage = std::function<void(const char* stage)>;

// The name an LW file is recorded under by its type letter: "D" "LW4410 - Real e Dólar", "L"
// "LW4410 - Real", any other "LW4410 - Dólar".
QString TipoArquivoLWNome(QChar letter);

namespace lw {

// "Arquivo <name>, linha <n>: <text>".
QString lineText(const QString& fileName, int line, const QString& text);

// Number of a field: blanks skipped, an optional leading sign, reading stops at the first other
// character, no digits give 0. False when the value does not fit 64 bits.
bool numero(std::string_view field, qint64* out);

// Client account: characters 6 to 11 of the card number's digits (no leading zeros), as the
// list fillers read them back. False when they are no number.
bool contaCliente(qint64 card, qint32* out);

// The values of a layout-1 record as the statement stores them.
struct Layout1Values {
    qint64 card = 0;
    qint64 company = 0;
    qint32 conta = 0;
    bool hasTransaction = false; // the date's year is above 0000
    char date[19];               // "yyyy-mm-dd 00:00:00" when hasTransaction
    std::string_view dateText() const { return {date, sizeof date}; }
};
// Converts the fields that can fail; throws ConversionError naming file, line and columns.
Layout1Values convert(const LwLayout1Record& r, const QString& fileName);

} // namespace lw

// Due date yyyy-mm-dd of the billing cycle of `conta` (its 10th character is the cycle number)
// for a file dated `dataArquivo` (YYYYMMDD); empty when Cycles has no row for it. Throws on a
// database failure or a stored date that is no date.
QString BuscaVencimentoCiclo(db::Database& index, std::string_view conta, const QString& dataArquivo);
QString BuscaVencimentoCiclo(const QString& conta, const QString& dataArquivo);

// Reads the LW4410 file at `path` into `file`. Returns an error text, empty on success. The lines
// replace ImportaTexto's in one transaction (stage "lines-loaded" once committed); nothing else is
// written. A failure to open the index database is thrown.
QString LeArquivoLW4410(const QString& path, LwFile& file, const LwStage& stage = {});

namespace lw {
// The failure of a file that is no longer what LeArquivoLW4410 read.
Failure changedFile(const LwFile& file);
} // namespace lw

// Walks the layout-1 records of a file that LeArquivoLW4410 read, in file order. The lines are
// read and cut on a feed thread while `fn` runs; `prepare` (when set) runs there too, on each
// record once cut, so that `fn` finds in `Rec` what can be worked out ahead. Throws a Failure
// when the file is no longer what was read.
template <class Rec>
void ForEachLayout1(const LwFile& file, const std::function<void(Rec&)>& prepare,
                    const std::function<void(const Rec&)>& fn)
{
    static_assert(std::is_base_of_v<LwLayout1Record, Rec>);
    const Failure changed = lw::changedFile(file);
    if (QFileInfo(file.path).size() != file.size)
        throw changed;
    using Feed = LineFeed<Rec>;
    int physical = 0, count = 0;
    Feed feed(file.path, [&](std::string_view l, Rec& r) {
        ++physical;
        if (physical > file.lines)
            return Feed::Take::Stop;
        if (l.empty())
            throw changed;
        if (l[0] != '1')
            return Feed::Take::Skip;
        ++count;
        r.line = physical;
        r.cut(l);
        if (prepare)
            prepare(r);
        return Feed::Take::Record;
    });
    while (const Rec* r = feed.next())
        fn(*r);
    if (count != file.qtdRegistros || physical < file.lines)
        throw changed;
}

inline void ForEachLayout1(const LwFile& file, const std::function<void(const LwLayout1Record&)>& fn)
{
    ForEachLayout1<LwLayout1Record>(file, {}, fn);
}

} // namespace qor::import
