/*
 * Turns the exp_export rows of one template into a Layout, and maps stored format texts to the
 * list indexes that the formatting functions take. ReadLayout takes the settings from the first
 * row by rowid and the fields from the rows, so settings repeated on later rows have no effect.
 * Nothing is written, and the only data kept between calls is constant lists.
 */
#include "export/Layout.h"

#include <QStringList>

namespace qor::exporting {

namespace {

QString text(const QVariant& v)
{
    return v.isValid() ? v.toString() : QString();
}

} // namespace

QString LayoutField::key() const
{
    return QStringLiteral("%key%") + table + u'|' + field + u'|' + text(size) + u'|' + type + u'|' + description +
           u'|' + alias + u'|' + ht;
}

Layout ReadLayout(const db::Database& index, const QString& name)
{
    Layout l;
    l.name = name;
    const db::RecordSet rs = index.query(
        "SELECT exp_type, exp_order, exp_table, exp_field, exp_field_size, exp_field_type, exp_field_description,"
        " exp_field_alias, exp_ht, exp_fl_default, exp_directory, exp_file_name, exp_file_type, exp_date_format,"
        " exp_currency_format FROM exp_export WHERE exp_template = ? ORDER BY rowid",
        {name});
    // An unknown name is no error: the caller gets the name back with `found` still false and
    // empty sections.
    if (rs.count() == 0)
        return l;
    l.found = true;
    const QVector<QVariant>& first = rs.row(0);
    l.isDefault = first[9].isValid() && first[9].toLongLong() != 0;
    l.directory = text(first[10]);
    l.fileName = text(first[11]);
    l.fileType = text(first[12]);
    l.dateFormat = text(first[13]);
    l.currencyFormat = text(first[14]);

    struct Row {
        qint64 order;
        int position;
        LayoutField field;
    };
    QVector<Row> header, transaction, trailer;
    for (int i = 0; i < rs.count(); ++i) {
        const QVector<QVariant>& r = rs.row(i);
        const QString type = text(r[0]);
        QVector<Row>* section = type == QLatin1String("header")        ? &header
                                : type == QLatin1String("transaction") ? &transaction
                                : type == QLatin1String("trailer")     ? &trailer
                                                                       : nullptr;
        // A row with another type gives no field, yet the layout's settings still come from it
        // when it is the first row.
        if (!section)
            continue;
        LayoutField f;
        f.order = r[1].isValid() ? r[1].toInt() : 0;
        f.table = text(r[2]);
        f.field = text(r[3]);
        f.size = r[4];
        f.type = text(r[5]);
        f.description = text(r[6]);
        f.alias = text(r[7]);
        f.ht = text(r[8]);
        section->push_back({r[1].isValid() ? r[1].toLongLong() : 0, i, f});
    }
    auto sorted = [](QVector<Row>& rows) {
        // The sort has to be stable so that rows sharing an order keep their rowid order. A
        // missing order counts as 0 and so comes before 1.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
        QVector<LayoutField> out;
        out.reserve(rows.size());
        for (const Row& r : rows)
            out.push_back(r.field);
        return out;
    };
    l.header = sorted(header);
    l.transaction = sorted(transaction);
    l.trailer = sorted(trailer);
    return l;
}

QString DefaultLayoutName(const db::Database& index)
{
    const QVariant v = index.scalar(
        "SELECT exp_template FROM exp_export WHERE exp_fl_default <> 0 ORDER BY exp_type, exp_order, rowid LIMIT 1");
    return v.isValid() ? v.toString() : QString();
}

int DateFormatIndex(const QString& text)
{
    static const QStringList formats = {"",           "DDMMAAAA", "DDMMAA",     "DD/MM/AAAA", "DD/MM/AA",
                                        "DD-MM-AAAA", "DD-MM-AA", "MM/DD/AAAA", "AAAA-MM-DD"};
    // The comparison is exact, so "dd/mm/aaaa" gives -1. A null text equals the empty first entry
    // and gives 0.
    return formats.indexOf(text);
}

int CurrencyFormatIndex(const QString& text)
{
    // Tested before the list, because "0.00" is no entry there and would otherwise give -1.
    if (text == QLatin1String("0.00"))
        return 3;
    static const QStringList formats = {"", "99,990.00", "9990.00", "99.990.00", "99999,99", "999999999"};
    return formats.indexOf(text);
}

} // namespace qor::exporting
