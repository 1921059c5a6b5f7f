#pragma once
// Export layouts as stored in exp_export: one row per field of the header, transaction and
// trailer sections, each row repeating the layout's settings.
#include "platform/db/Database.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace qor::exporting {

inline const QString kRunTimeTable = QStringLiteral("CalcRunTime");
inline const QString kFreeTable = QStringLiteral("FixedValue");
inline const QString kOldFreeTable = QStringLiteral("MyFieldsFree");

struct LayoutField {
    int order = 0;
    QString table; // statement table, "CalcRunTime" or "FixedValue"/"MyFieldsFree"
    QString field; // column, run-time name or the free field's content
    QVariant size; // as stored (digits); converted when the section is built
    QString type;  // "número", "texto", "data", "moeda"
    QString description;
    QString alias; // "(CFG) " in front when the field has substitutions
    QString ht;    // "HT" or empty

    bool isRunTime() const { return table == kRunTimeTable; }
    bool isFree() const { return table == kFreeTable || table == kOldFreeTable; }
    // "%key%" + the seven parts joined by "|", as the layout window keys its items.
    QString key() const;
};

struct Layout {
    QString name;
    bool found = false; // the layout has at least one row
    bool isDefault = false;
    QString directory;
    QString fileName;
    QString fileType;   // "Texto" writes text; anything else a workbook
    QString dateFormat; // text of the date format list
    QString currencyFormat;
    QVector<LayoutField> header, transaction, trailer;
};

// The layout of that name (compared without regard to case). Database failures are thrown.
Layout ReadLayout(const db::Database& index, const QString& name);
// Name of the default layout (the first of its rows by section and order); empty when none.
QString DefaultLayoutName(const db::Database& index);

// List index of a stored date format text ("" is 0, "DDMMAAAA" 1 ... "AAAA-MM-DD" 8), -1 when
// the text is no entry; the same for currency formats ("" 0, "99,990.00" 1 ... "999999999" 5,
// "0.00" also 3).
int DateFormatIndex(const QString& text);
int CurrencyFormatIndex(const QString& text);

} // namespace qor::exporting
