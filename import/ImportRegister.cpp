/*
 * Records imported files and the import history in the index database, and answers whether a file
 * is already registered. The functions in registry work on a connection the caller holds and let
 * db::Error through, so they can join a larger transaction. The outer functions open the index
 * themselves, call their registry counterpart and turn a db::Error into a message box and a
 * returned text. Lookup and insert build the register key with the same helper, so both must keep
 * using it.
 */
#include "import/ImportRegister.h"

#include "core/Databases.h"
#include "platform/ui/Ui.h"

namespace qor::import {

namespace {

// Dates are stored as ISO date-times; a day is kept at midnight.
QVariant day(const QDate& d)
{
    // An invalid date is bound as a null value, so the row is still written, without that date.
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

QString key(const QString& numero, const QString& data)
{
    // The parts are trimmed separately and joined without a separator: " 123 " and "240315 " give
    // "123240315". Rows already stored depend on this form, so changing it would make them
    // impossible to find.
    return numero.trimmed() + data.trimmed();
}

QString table(const QString& schema, const char* name)
{
    // Only the schema is quoted; the table name is concatenated as it stands and must therefore be
    // a constant of this code, not outside input.
    return db::quoteIdentifier(schema) + '.' + QString::fromLatin1(name);
}

QString shown(const db::Error& e)
{
    // The same text is displayed and handed back, so a caller that gets a non-empty result need
    // not show it again.
    const QString text = FormatFailure(e, FailureLayout::TextNumber);
    ui::MsgBox(text, ui::OKOnly);
    return text;
}

} // namespace

namespace registry {

QString lookup(db::Database& index, const QString& numero, const QString& data, const QString& tipoArquivo,
               const QString& schema)
{
    QString sql =
        "SELECT TOV_NomeArq, TOV_Data FROM " + table(schema, "TOV_ArquivosImportados") + " WHERE TOV_NrCia = ?";
    db::Params params{key(numero, data)};
    // An empty file type drops the condition, so a row of whatever type with this key counts as a
    // match.
    if (!tipoArquivo.isEmpty()) {
        sql += " AND File_type_indicator = ?";
        params << tipoArquivo;
    }
    // When several rows share the key, the one with the lowest rowid supplies the name and moment
    // in the message.
    db::RecordSet rs = index.query(sql + " ORDER BY rowid LIMIT 1", params);
    if (rs.count() == 0)
        return {};
    return "O arquivo " + rs.text("TOV_NomeArq").toUpper() + " Já foi importado em: " + rs.text("TOV_Data");
}

void add(db::Database& index, const QString& numero, const QString& data, const QString& nomeArquivo,
         const QDateTime& momento, const QDate& dataExpurgo, const QString& tipoArquivo, const QString& arquivoGerado,
         const QString& schema)
{
    // Inserts without looking the key up first; a caller that must not register a file twice
    // checks with lookup() beforehand. The moment is stored as display text, which lookup() puts
    // into its message unchanged, and apostrophes are dropped from the file name.
    index.exec("INSERT INTO " + table(schema, "TOV_ArquivosImportados") +
                   " (TOV_NrCia, TOV_Data, TOV_NomeArq, TOV_DataExpurgo, File_type_indicator, TOV_ArquivoGerado)"
                   " VALUES (?, ?, ?, ?, ?, ?)",
               {key(numero, data), momento.toString("dd/MM/yyyy HH:mm:ss"), QString(nomeArquivo).remove('\''),
                day(dataExpurgo), tipoArquivo, arquivoGerado});
}

QVector<std::pair<QString, QVariant>> historyValues(const QString& nomeArquivo, const QString& arquivoGerado,
                                                    const QDate& vencimento, const QDateTime& momento,
                                                    int quantidadeRegistros, bool semRegistros,
                                                    const QString& tipoArquivo)
{
    // Column names are paired with their values here, so addHistory() can build its statement from
    // this list alone and another writer can store the same row. A new column needs only a new
    // pair.
    return {{"NomeArquivo", nomeArquivo},
            {"NomeArquivoGerado", arquivoGerado},
            {"DateVencimento", day(vencimento)},
            {"DataImportacao", day(momento.date())},
            {"QuantidadeRegistros", quantidadeRegistros},
            {"ArquivoSemRegistros", semRegistros ? 1 : 0},
            {"TipoArquivo", tipoArquivo}};
}

void addHistory(db::Database& index, const QString& nomeArquivo, const QString& arquivoGerado, const QDate& vencimento,
                const QDateTime& momento, int quantidadeRegistros, bool semRegistros, const QString& tipoArquivo,
                const QString& schema)
{
    QStringList columns, marks;
    db::Params params;
    // Column, placeholder and parameter are appended together in each pass, which keeps the three
    // lists the same length and in the same order.
    for (const auto& [column, value] : historyValues(nomeArquivo, arquivoGerado, vencimento, momento,
                                                     quantidadeRegistros, semRegistros, tipoArquivo)) {
        columns << column;
        marks << QStringLiteral("?");
        params << value;
    }
    index.exec("INSERT INTO " + table(schema, "VemlaHistory") + " (" + columns.join(", ") + ") VALUES (" +
                   marks.join(", ") + ")",
               params);
}

} // namespace registry

QString VerificaArquivoImportado(const QString& numero, const QString& data, const QString& tipoArquivo,
                                 QString* checkedKey)
{
    // Set before the index is opened, so the caller has the key even when the check fails. Unlike
    // the key searched for, this one is not trimmed.
    if (checkedKey)
        *checkedKey = numero + data;
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        return registry::lookup(index, numero, data, tipoArquivo);
    } catch (const db::Error& e) {
        // The text is not empty, so a caller testing for an empty result does not take an
        // unreadable register for an unregistered file.
        return "Não foi possível consultar o registro de arquivos importados: " + shown(e);
    }
}

QString GravaArquivoImportado(const QString& numero, const QString& data, const QString& nomeArquivo,
                              const QDateTime& momento, const QString& arquivoGerado)
{
    // With no file type given, the purge date is simply the day of the import.
    return GravaArquivoImportadoTipo(numero, data, nomeArquivo, momento, momento.date(), QString(), arquivoGerado);
}

QString GravaArquivoImportadoTipo(const QString& numero, const QString& data, const QString& nomeArquivo,
                                  const QDateTime& momento, const QDate& dataExpurgo, const QString& tipoArquivo,
                                  const QString& arquivoGerado)
{
    try {
        db::Database index = core::openIndex();
        registry::add(index, numero, data, nomeArquivo, momento, dataExpurgo, tipoArquivo, arquivoGerado);
        return {};
    } catch (const db::Error& e) {
        return shown(e);
    }
}

QString GravaHistorico(const QString& nomeArquivo, const QString& arquivoGerado, const QDate& vencimento,
                       const QDateTime& momento, int quantidadeRegistros, bool semRegistros, const QString& tipoArquivo)
{
    try {
        db::Database index = core::openIndex();
        registry::addHistory(index, nomeArquivo, arquivoGerado, vencimento, momento, quantidadeRegistros, semRegistros,
                             tipoArquivo);
        return {};
    } catch (const db::Error& e) {
        return shown(e);
    }
}

} // namespace qor::import
