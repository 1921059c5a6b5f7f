/*
 * Deletes an imported statement or an account-summary group from the index database and the import
 * folder as one change. Both deletions follow the same course: inside a transaction they delete
 * rows and move files aside through FileRemoval, then record the moves and commit, and only after
 * that does finish() delete the files. A failure before the commit passes through failedWith,
 * which brings the files back. Missing files and records that cannot be attributed become notes
 * and do not stop the deletion. The archive name patterns link a text file to its import day or
 * received name where the index does not.
 */
#include "history/HistoryDelete.h"

#include "core/Databases.h"
#include "history/FileRemoval.h"
#include "history/HistoryList.h"
#include "import/StatementNames.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace qor::history {

namespace {
QString isoDay(const QDate& d)
{
    // Year first, so that comparing the texts in SQL orders them as dates.
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A file expected in the folder: moved aside when present, noted when missing.
QString removeExpected(FileRemoval& removal, const QDir& dir, const QString& name, QStringList* notes)
{
    // An empty return means "go on", whether the file was moved, missing or refused; only a move
    // that failed gives an error text.
    if (name.isEmpty())
        return {};
    // Names come from the index database: only plain names of this folder are deleted.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        notes->append(QStringLiteral("O arquivo %1 não está na pasta de importação e não foi excluído.").arg(name));
        return {};
    }
    const QString path = dir.filePath(name);
    // A missing file is no error, so the index rows of a statement whose files are already gone
    // can still be deleted.
    if (!QFileInfo::exists(path)) {
        notes->append(QStringLiteral("Arquivo não encontrado: %1").arg(name));
        return {};
    }
    return removal.setAside(path);
}

// A failure before the commit: the files set aside go back, and those that cannot are told with it.
DeleteResult failedWith(DeleteResult& r, FileRemoval& removal, const QString& error)
{
    r.error = error;
    // The cause stays on the first line, and each file that could not go back adds a line below
    // it.
    const QStringList back = removal.restore();
    if (!back.isEmpty())
        r.error += '\n' + back.join('\n');
    return r;
}

// Statement databases of the folder imported on `day`.
int statementsOfDay(const QDir& dir, const QDate& day)
{
    // The statement being deleted counts as well while its file is in the folder, so the caller
    // must count before setting it aside. Names that do not parse are left out.
    int n = 0;
    for (const QString& f : paths::listFiles(dir.path(), {QStringLiteral("Vemla*.DAT")})) {
        const auto s = import::parseStatementName(f);
        if (s && s->imported.date() == day)
            ++n;
    }
    return n;
}
} // namespace

namespace {
// The day (DDMMYYYY) captured as group 2 of an archive pattern.
bool matchArchive(const QRegularExpression& re, const QString& fileName, QRegularExpressionMatch* m, QDate* importDay)
{
    *m = re.match(fileName);
    if (!m->hasMatch())
        return false;
    // Eight digits need not be a date: "31022024" fits the pattern and is refused here.
    // `importDay` is written only for a valid day.
    const QDate d = QDate::fromString(m->captured(2), QStringLiteral("ddMMyyyy"));
    if (!d.isValid())
        return false;
    if (importDay)
        *importDay = d;
    return true;
}
} // namespace

bool IsTqArchive(const QString& fileName, QDate* importDay)
{
    // "Cu05032024101530tq.txt" gives 5 March 2024. The six digits after the day must be there but
    // are not read.
    static const QRegularExpression re(QStringLiteral("^(Cu|Em|Ga|Me)(\\d{8})\\d{6}tq\\.txt$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m;
    return matchArchive(re, fileName, &m, importDay);
}

bool IsLwArchive(const QString& fileName, QString* receivedName, QDate* importDay)
{
    // At least 15 digits must follow the last underscore: eight for the day, six more and one or
    // more after them. "card_050320241015307.txt" gives the received name "card.txt" and 5 March
    // 2024. The first part is greedy, so underscores within the received name are kept.
    static const QRegularExpression re(QStringLiteral("^(.+)_(\\d{8})\\d{6}\\d+\\.txt$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m;
    if (!matchArchive(re, fileName, &m, importDay))
        return false;
    if (receivedName)
        *receivedName = m.captured(1) + QStringLiteral(".txt");
    return true;
}

QString DeleteQuestion(const HistoryRow& row)
{
    if (row.kind == RowKind::SummaryGroup)
        return QStringLiteral("Exclusão referente á %1.\nConfirma a exclusão ?").arg(row.group.accountName.trimmed());
    const auto f = import::parseStatementName(row.file);
    QString due;
    // A name that does not parse still gets its question, with the due date left blank.
    if (f) {
        // The date is written differently for each kind: 5 March 2024 reads 2024/03/05 for LW,
        // 05/03/24 for TF and 05/03/2024 for the others.
        const QString pattern = f->kind == import::StatementKind::LW   ? QStringLiteral("yyyy/MM/dd")
                                : f->kind == import::StatementKind::TF ? QStringLiteral("dd/MM/yy")
                                                                       : QStringLiteral("dd/MM/yyyy");
        due = f->due.toString(pattern);
    }
    return QStringLiteral("Exclusão do arquivo %1\nreferente a data de vencimento %2.\nConfirma a exclusão ?")
        .arg(row.file, due);
}

// The register rows and archives to delete are found by links in the index where there are any.
// Older imports lack these links and are matched by received name or import day, and the day is
// used only when the folder holds exactly one statement of it.
DeleteResult DeleteStatement(const QString& importDir, const QString& rawName)
{
    DeleteResult r;
    const QString name = rawName.trimmed();
    const QString folder = ImportFolder(importDir, &r.error);
    if (folder.isEmpty())
        return r;
    const QDir dir(folder);
    const QString dbPath = dir.filePath(name);
    // Checked before the index is opened, so a refusal here has changed nothing.
    if (QFileInfo::exists(dbPath) && db::isInUse(dbPath)) {
        r.error =
            QStringLiteral("O arquivo %1 está em uso. Feche as telas que o utilizam e tente novamente.").arg(name);
        return r;
    }
    // The two tests are independent: the LW branch needs only the ending of the name, while the
    // other branch needs a name that parses. A name that passes neither loses just its linked
    // register rows and its own file.
    const auto parsed = import::parseStatementName(name);
    const bool lw = name.toUpper().endsWith(QLatin1String("LW.DAT"));

    try {
        db::Database index = core::openIndex();
        // Declared outside the inner try so that its handler can still bring the files back; by
        // then the transaction object has already gone out of scope.
        FileRemoval removal(index);
        try {
            db::Transaction t(index);

            QStringList archived;
            // Read before any row is deleted, because the LW branch removes these same history
            // rows further down and the archive names would go with them.
            db::RecordSet hist = index.query(
                QStringLiteral("SELECT NomeArquivo FROM VemlaHistory WHERE NomeArquivoGerado = ? ORDER BY rowid"),
                {name});
            for (; !hist.eof(); hist.moveNext())
                archived << hist.text("NomeArquivo").trimmed();

            index.exec(QStringLiteral("DELETE FROM TOV_ArquivosImportados WHERE TOV_ArquivoGerado = ?"), {name});

            if (lw) {
                for (const QString& a : archived) {
                    QString received;
                    if (IsLwArchive(a, &received)) {
                        // Rows registered before the register named the statement database.
                        index.exec(
                            QStringLiteral("DELETE FROM TOV_ArquivosImportados WHERE TOV_NomeArq = ? COLLATE NOCASE "
                                           "AND COALESCE(TOV_ArquivoGerado, '') = ''"),
                            {received});
                    } else if (!a.isEmpty()) {
                        r.notes << QStringLiteral("O arquivo arquivado %1 não segue o padrão de nomes; "
                                                  "seu registro de importação não foi localizado.")
                                       .arg(a);
                    }
                    // Runs for names outside the pattern too: for those only the register rows
                    // cannot be found, while the file itself is known by name.
                    if (const QString e = removeExpected(removal, dir, a, &r.notes); !e.isEmpty())
                        return failedWith(r, removal, e);
                }
                index.exec(QStringLiteral("DELETE FROM VemlaHistory WHERE NomeArquivoGerado = ?"), {name});
            } else if (parsed) {
                const QDate day = parsed->imported.date();
                // A half-open range covers the whole day whether or not a time is stored: for 5
                // March 2024, "2024-03-05 23:59:59" is inside and "2024-03-06" is outside.
                const db::Params dayRange = {isoDay(day), isoDay(day.addDays(1))};
                // The count and the deletion share this condition, so the rows reported are the
                // rows that would be deleted. It takes only rows that name no statement database
                // and have no file type indicator.
                const QString unlinked =
                    QStringLiteral("COALESCE(TOV_ArquivoGerado, '') = '' AND COALESCE(File_type_indicator, '') = '' "
                                   "AND TOV_DataExpurgo >= ? AND TOV_DataExpurgo < ?");
                const int sameDay = statementsOfDay(dir, day);
                const qint64 oldRows =
                    index
                        .scalar(QStringLiteral("SELECT count(*) FROM TOV_ArquivosImportados WHERE ") + unlinked,
                                dayRange)
                        .toLongLong();
                if (oldRows > 0) {
                    // These rows carry nothing but the day to link them to a statement. With
                    // several statements of that day they could belong to another one, so they
                    // stay and a note says so.
                    if (sameDay == 1)
                        index.exec(QStringLiteral("DELETE FROM TOV_ArquivosImportados WHERE ") + unlinked, dayRange);
                    else
                        r.notes << QStringLiteral("Os registros de importação de %1 não foram excluídos: "
                                                  "há mais de um arquivo importado nesse dia.")
                                       .arg(day.toString(QStringLiteral("dd/MM/yyyy")));
                }
                if (parsed->kind == import::StatementKind::TQ) {
                    // Only names of the TQ pattern are removed; other names in the history are
                    // passed over without a note.
                    for (const QString& a : archived)
                        if (const QString e = IsTqArchive(a) ? removeExpected(removal, dir, a, &r.notes) : QString();
                            !e.isEmpty())
                            return failedWith(r, removal, e);
                    if (archived.isEmpty()) {
                        // Statements imported before the history named their archives.
                        if (sameDay == 1) {
                            // Listed once, before any of these files is moved, and searched again
                            // for each prefix.
                            const QStringList txt = paths::listFiles(dir.path(), {QStringLiteral("*.txt")});
                            for (const QString prefix : {"Cu", "Em", "Ga", "Me"}) {
                                for (const QString& f : txt) {
                                    QDate d;
                                    // The first file of this prefix with the statement's import
                                    // day is taken and the search moves to the next prefix, so at
                                    // most four files are set aside. A prefix without a match adds
                                    // no note, since nothing names the file that would be
                                    // expected.
                                    if (f.startsWith(prefix, Qt::CaseInsensitive) && IsTqArchive(f, &d) && d == day) {
                                        if (const QString e = removal.setAside(dir.filePath(f)); !e.isEmpty())
                                            return failedWith(r, removal, e);
                                        break;
                                    }
                                }
                            }
                        } else {
                            r.notes << QStringLiteral("Os arquivos arquivados de %1 não foram excluídos: "
                                                      "há mais de um arquivo importado nesse dia.")
                                           .arg(day.toString(QStringLiteral("dd/MM/yyyy")));
                        }
                    }
                }
            }

            // The statement's own file goes last, after the rows and archives that depend on its
            // name.
            if (const QString e = removeExpected(removal, dir, name, &r.notes); !e.isEmpty())
                return failedWith(r, removal, e);
            // Has to follow the last file set aside and precede the commit: a file moved later
            // would be missing from the record, and the record must commit together with the
            // deleted rows.
            removal.record();
            ReachRemovalStage(RemovalStage::SetAside);
            t.commit();
        } catch (const db::Error& e) {
            // Reached when a statement or the commit itself fails; the files return to their
            // names, matching an index that did not change.
            return failedWith(r, removal, FormatFailure(e, FailureLayout::NumberColonText));
        }
        ReachRemovalStage(RemovalStage::Committed);
        // The rows are already gone for good, so a file that cannot be deleted now is a note and
        // not an error.
        r.notes << removal.finish();
    } catch (const db::Error& e) {
        // Takes what the inner handler does not cover, such as a failure to open the index, when
        // no file has been moved yet.
        r.error = FormatFailure(e, FailureLayout::NumberColonText);
    }
    return r;
}

// A group has no statement database of its own: its files are the original files named by its
// summary rows, and those names also lead to the history rows.
DeleteResult DeleteSummaryGroup(const QString& importDir, const SummaryGroup& group)
{
    DeleteResult r;
    const QString folder = ImportFolder(importDir, &r.error);
    if (folder.isEmpty())
        return r;
    const QDir dir(folder);
    try {
        db::Database index = core::openIndex();
        FileRemoval removal(index);
        try {
            db::Transaction t(index);
            db::Params params;
            // One condition and one set of values serve both the reading and the deletion below,
            // so both address the same group.
            const QString where = GroupCondition(group, &params);
            // DISTINCT brings each file up once however many rows name it; a repeated name would
            // be looked for again after its file had moved and be noted as missing.
            db::RecordSet rs = index.query(
                QStringLiteral("SELECT DISTINCT OriginalFileName FROM TB_Account_Transactions_Summary3 WHERE ") + where,
                params);
            for (; !rs.eof(); rs.moveNext()) {
                const QString original = rs.text("OriginalFileName").trimmed();
                if (original.isEmpty())
                    continue;
                // The history is matched by the imported file's name here, not by the generated
                // one as in DeleteStatement.
                index.exec(QStringLiteral("DELETE FROM VemlaHistory WHERE NomeArquivo = ?"), {original});
                if (const QString e = removeExpected(removal, dir, original, &r.notes); !e.isEmpty())
                    return failedWith(r, removal, e);
            }
            // Comes after the loop because these rows are the source of the file names.
            index.exec(QStringLiteral("DELETE FROM TB_Account_Transactions_Summary3 WHERE ") + where, params);
            removal.record();
            ReachRemovalStage(RemovalStage::SetAside);
            t.commit();
        } catch (const db::Error& e) {
            return failedWith(r, removal, FormatFailure(e, FailureLayout::NumberColonText));
        }
        // The inner block has ended, so the transaction is closed before finish() uses the same
        // connection.
        ReachRemovalStage(RemovalStage::Committed);
        r.notes << removal.finish();
    } catch (const db::Error& e) {
        r.error = FormatFailure(e, FailureLayout::NumberColonText);
    }
    return r;
}

} // namespace qor::history
