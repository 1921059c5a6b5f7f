#pragma once
// The LW statement database's rows of one file: the transaction records (layout 1) with their
// card members, companies and cost centres, the master rows the summaries name, and the removal of
// an earlier import of the same company, month and type. Every function writes on a connection
// whose transaction the caller holds, and throws on failure; `context.line` then names the line
// of the record being written.
#include "import/LwReader.h"
#include "platform/progress/Progress.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

namespace qor::import {

class LwWriteContext {
public:
    // The wizard's progress bar (value, maximum), moved a few times a second.
    std::function<void(int value, int maximum)> progress;
    LwStage stage;
    int line = 0; // line of the record being written; 0 for none

    void section(int maximum) { ticker_.start(maximum); }
    void at(int value) { ticker_.set(value); }
    void reached(const char* name) const
    {
        if (stage)
            stage(name);
    }

private:
    progress::Ticker ticker_{[this](qint64 value, qint64 maximum) { show(int(value), int(maximum)); }};
    void show(int value, int maximum) const;
};

// Sums over a card's transactions of the LW statement database, in cents.
struct LwSums {
    qint64 debitosReais = 0;   // "+" in reais, not a credit or payment text
    qint64 debitosDolares = 0; // "+" in dollars, the same
    qint64 creditos = 0;       // "-", not a credit, payment or debit-payment text (0 or negative)
    qint64 pagamentos = 0;     // "-", a payment text (0 or negative)
};
// Adds one transaction row (as stored: sign, currency code 0 or 1, amount, description) to `sums`.
void SomaTransacaoLW(LwSums& sums, std::string_view sign, qint64 currency, qint64 amount, std::string_view description);

// The sums of every card, worked out while the rows were written, when they are what the statement
// database holds: in a database the import created, with no row written twice.
struct LwCardSums {
    bool known = false;
    QHash<qint64, LwSums> byCard;
};

// Indexes the writers look rows up by, created in an LW statement database made before they
// were shipped.
void GarantirIndicesLW(db::Database& conn);

// Part of the statement: file date "yyyy-mm-dd 00:00:00" of the header, due date likewise.
QString DataArquivoLW(const LwFile& file);
QString DataVencimentoLW(const LwFile& file);

// Writes the layout-1 records of `file` into the LW statement database (main of `conn`), which
// this import `created` or merges into. Stages "rows-midway" and "rows-written". `sums`, when
// given, gets the cards' sums where they can be known without reading the rows back.
void SaveDataLW4410(db::Database& conn, const LwFile& file, bool created, LwWriteContext& context,
                    LwCardSums* sums = nullptr);

// Master rows the layout-2 records name and the statement lacks (inserted only).
void InsereCardMemberLW(db::Database& conn, const LwFile& file, LwWriteContext& context);
void InsereCentroCustoLW(db::Database& conn, const LwFile& file, LwWriteContext& context);
void InsereEmpresaLW(db::Database& conn, const LwFile& file);

// Deletes, in `schema` (the index database on `conn`), the account summaries of the same company,
// month and type as `file` and the history rows of their archived files. Returns the archive
// names, for the caller to delete from the import folder once committed.
QStringList RemoveImportacaoAnterior(db::Database& conn, const QString& schema, const LwFile& file);

// Number of a field that must fit 64 bits; throws ConversionError naming line and columns.
qint64 NumeroLW(std::string_view field, const QString& fileName, int line, int start, const char* what);

} // namespace qor::import
