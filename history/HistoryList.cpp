/*
 * Builds the rows of the history list from two sources and supplies the texts for sorting them.
 * ListHistory first appends a row for each .DAT file, with due date, sequence and type taken from
 * the file name and the company from the database inside, then a row for each account-summary
 * group of the index. Each half returns an error text, so one can fail without losing the other's
 * rows. GroupCondition turns a listed group back into SQL and must treat NULL and missing dates as
 * the listing query does.
 */
#include "history/HistoryList.h"

#include "core/Databases.h"
#include "import/StatementNames.h"
#include "platform/db/Collation.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace qor::history {

// An unknown column gives every row the same empty text, so sorting by it leaves the order as it
// was.
QString ColumnText(const HistoryRow& row, int column)
{
    switch (column) {
    case ColDue:
        return row.due;
    case ColCompany:
        return row.company;
    case ColSeq:
        return row.seq;
    case ColFile:
        return row.file;
    case ColType:
        return row.type;
    default:
        return {};
    }
}

// The company number is not part of this text, so groups that differ only in it read alike; the
// row key tells them apart. Account " ACME ", month 3, year 2024 and type X give
// "VemlaIndex,ACME,3,2024,X".
QString GroupKey(const SummaryGroup& g)
{
    return QStringLiteral("VemlaIndex,%1,%2,%3,%4")
        .arg(g.accountName.trimmed())
        .arg(g.month)
        .arg(g.year)
        .arg(g.fileTypeName);
}

bool TextLess(const QString& a, const QString& b)
{
    return db::CompareNames(a, b) < 0;
}

void SortRows(QVector<HistoryRow>& rows, int column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const HistoryRow& a, const HistoryRow& b) {
        // Descending order swaps the operands instead of negating the result: a negated test would
        // call equal texts less than each other, which std::stable_sort does not allow.
        return ascending ? TextLess(ColumnText(a, column), ColumnText(b, column))
                         : TextLess(ColumnText(b, column), ColumnText(a, column));
    });
}

QString StatementTypeText(const QString& fileName)
{
    const QString up = fileName.toUpper();
    if (!up.contains(QLatin1String("LW")))
        return QStringLiteral("Vidariziz");
    // A later match replaces an earlier one, so a name holding both "L_LW" and "D_LW" ends as
    // "Real e Dólar".
    QString type = QStringLiteral("LW4410");
    if (up.contains(QLatin1String("L_LW")))
        type = QStringLiteral("LW4410 - Real");
    if (up.contains(QLatin1String("U_LW")))
        type = QStringLiteral("LW4410 - Dólar");
    if (up.contains(QLatin1String("D_LW")))
        type = QStringLiteral("LW4410 - Real e Dólar");
    return type;
}

QString StatementDueText(const QString& fileName)
{
    const auto f = import::parseStatementName(fileName);
    if (!f)
        return {};
    return f->due.toString(f->kind == import::StatementKind::TF ? QStringLiteral("dd/MM/yy")
                                                                : QStringLiteral("dd/MM/yyyy"));
}

QString StatementCompanyName(const QString& path)
{
    try {
        db::Database st = core::openStatement(path, db::Mode::ReadOnly);
        // Blank names are skipped in SQL, so an invalid value here means no usable name, and the
        // summary table is tried next.
        QVariant name =
            st.scalar(QStringLiteral("SELECT EMP_NomeComp FROM EMP_Empresa WHERE ltrim(EMP_NomeComp) <> '' LIMIT 1"));
        if (name.isValid())
            return name.toString();
        if (st.hasTable(QStringLiteral("TB_Overall_File_Summary4"))) {
            name = st.scalar(
                QStringLiteral("SELECT RCAName FROM TB_Overall_File_Summary4 WHERE ltrim(RCAName) <> '' LIMIT 1"));
            if (name.isValid())
                return name.toString().trimmed();
        }
    } catch (const db::Error&) {
        // A foreign or damaged file is listed all the same.
    }
    return kCompanyNotFound;
}

QString GroupCondition(const SummaryGroup& g, db::Params* params)
{
    *params << g.fileTypeName << g.companyNumber << g.accountName;
    *params << (g.year > 0 && g.month > 0 ? QVariant(QStringLiteral("%1-%2")
                                                         .arg(g.year, 4, 10, QLatin1Char('0'))
                                                         .arg(g.month, 2, 10, QLatin1Char('0')))
                                          : QVariant());
    // COALESCE mirrors the listing query, which reads NULL as empty text. The month is bound as
    // "2024-03"; with month or year 0 a null is bound instead, and IS matches it to rows without a
    // usable date, where = would match nothing. The placeholders follow the order in which the
    // parameters were appended.
    return QStringLiteral(
        "COALESCE(FileTypeName, '') = ? AND COALESCE(CompanyNumber, '') = ? AND "
        "COALESCE(BasicControlAccountName, '') = ? AND strftime('%Y-%m', DataImportacaoArquivo) IS ?");
}

// `*error` is written only on failure, so callers test the returned path for emptiness.
QString ImportFolder(const QString& importDir, QString* error)
{
    if (importDir.trimmed().isEmpty()) {
        *error = QStringLiteral("A pasta de importação não está configurada.");
        return {};
    }
    const QString dir = paths::resolveExisting(importDir);
    if (!QFileInfo(dir).isDir()) {
        *error = QStringLiteral("A pasta de importação não foi encontrada: %1").arg(importDir);
        return {};
    }
    return dir;
}

QString ListStatements(const QString& importDir, QVector<HistoryRow>* rows)
{
    QString error;
    const QString dir = ImportFolder(importDir, &error);
    if (dir.isEmpty())
        return error;
    const QDir folder(dir);
    const QStringList names = paths::listFiles(dir, {QStringLiteral("*.DAT")});
    QVector<HistoryRow> listed(names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const auto f = import::parseStatementName(name);
        HistoryRow& row = listed[i];
        row.key = name;
        row.file = name;
        row.due = StatementDueText(name);
        // Sequence 7 shows as "007"; a name that cannot be parsed leaves the column empty but
        // keeps its row.
        row.seq = f ? QStringLiteral("%1").arg(f->sequence, 3, 10, QLatin1Char('0')) : QString();
        row.type = StatementTypeText(name);
    }
    // One database open at a time, each closed before the next.
    for (int i = 0; i < names.size(); ++i)
        listed[i].company = StatementCompanyName(folder.filePath(names[i]));
    rows->append(listed);
    return {};
}

QString ListSummaryGroups(QVector<HistoryRow>* rows)
{
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        // An index without the summary table counts as having no groups, not as an error.
        if (!index.hasTable(QStringLiteral("TB_Account_Transactions_Summary3")))
            return {};
        // Grouping uses the COALESCE results, so NULL and empty values fall into one group. Month
        // sorts before year: 12/2022 comes ahead of 03/2024.
        db::RecordSet rs = index.query(QStringLiteral(
            "SELECT COALESCE(FileTypeName, '') AS FileTypeName, COALESCE(CompanyNumber, '') AS CompanyNumber, "
            "COALESCE(BasicControlAccountName, '') AS BasicControlAccountName, "
            "CAST(strftime('%m', DataImportacaoArquivo) AS INTEGER) AS mes, "
            "CAST(strftime('%Y', DataImportacaoArquivo) AS INTEGER) AS ano "
            "FROM TB_Account_Transactions_Summary3 "
            "GROUP BY 1, 2, 3, mes, ano ORDER BY mes DESC, ano DESC, 1, 2, 3"));
        for (; !rs.eof(); rs.moveNext()) {
            HistoryRow row;
            row.kind = RowKind::SummaryGroup;
            row.group.fileTypeName = rs.text("FileTypeName");
            row.group.companyNumber = rs.text("CompanyNumber");
            row.group.accountName = rs.text("BasicControlAccountName");
            row.group.month = int(rs.integer("mes"));
            row.group.year = int(rs.integer("ano"));
            // The size is taken before the append, so after five statement rows the first group
            // gets "Key5".
            row.key = QStringLiteral("Key%1").arg(rows->size());
            row.due = QStringLiteral("%1/%2").arg(row.group.month, 2, 10, QLatin1Char('0')).arg(row.group.year);
            row.company = row.group.companyNumber + QStringLiteral(" - ") + row.group.accountName.trimmed();
            row.seq = row.group.companyNumber;
            row.file = GroupKey(row.group);
            row.type = row.group.fileTypeName;
            rows->append(row);
        }
    } catch (const db::Error& e) {
        // Rows appended before the failure stay in `rows`.
        return QStringLiteral("Não foi possível ler os resumos de conta do banco de dados de índice: %1").arg(e.text());
    }
    return {};
}

QString ListHistory(const QString& importDir, QVector<HistoryRow>* rows)
{
    QStringList errors;
    QString e = ListStatements(importDir, rows);
    if (!e.isEmpty())
        errors << e;
    e = ListSummaryGroups(rows);
    if (!e.isEmpty())
        errors << e;
    return errors.join('\n');
}

} // namespace qor::history

namespace qor::history {
// `*exported` is set only on success, so the returned text must be checked first. One row with a
// non-zero TRA_Export is enough; NULL does not count.
QString StatementWasExported(const QString& path, bool* exported)
{
    try {
        db::Database st = core::openStatement(path, db::Mode::ReadOnly);
        *exported = st.scalar(QStringLiteral("SELECT 1 FROM TRA_Transacao WHERE TRA_Export <> 0 LIMIT 1")).isValid();
    } catch (const db::Error& e) {
        return FormatFailure(e, FailureLayout::NumberText);
    }
    return {};
}
} // namespace qor::history
