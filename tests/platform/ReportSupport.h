#pragma once
// A tiny report database and PDF read-back for the report layer's tests.
#include "platform/db/Database.h"
#include "platform/report/Renderer.h"
#include "platform/report/Template.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qor::test {

struct ReportRow {
    QString empresa, centro, portador;
    QVariant valor; // pt-BR text, integer or real, as report tables hold amounts
    QString data;
};

// An unkeyed report database with one table `Gastos`; rows keep the order given (column `Seq`).
inline QString makeReportDb(const QString& path, const QVector<ReportRow>& rows)
{
    db::Database d = db::Database::open(path, db::Key(), db::Mode::Create);
    d.exec("CREATE TABLE Gastos (Seq INTEGER, Empresa TEXT, Centro TEXT, Portador TEXT, Valor, Data TEXT)");
    db::Transaction tx(d);
    db::Statement ins = d.prepare("INSERT INTO Gastos VALUES (?, ?, ?, ?, ?, ?)");
    int seq = 0;
    for (const ReportRow& r : rows)
        ins.execute({++seq, r.empresa, r.centro, r.portador, r.valor, r.data});
    tx.commit();
    return path;
}

inline report::Template parseTemplate(const QByteArray& json)
{
    report::Template t;
    const QString err = report::ParseTemplate(json, &t);
    EXPECT_EQ(err, "") << json.constData();
    return t;
}

// The text of each page, read back with pdftotext keeping the layout.
inline QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString() << ": " << p.readAllStandardError().constData();
        return {};
    }
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Lines of a page with runs of blanks squeezed to one, so columns read as "a b c".
inline QStringList squeezedLines(const QString& page)
{
    QStringList out;
    for (const QString& line : page.split('\n')) {
        const QString s = line.simplified();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

inline report::RenderOptions fixedDate()
{
    report::RenderOptions o;
    o.now = QDateTime(QDate(2024, 7, 15), QTime(9, 30));
    return o;
}

} // namespace qor::test
