#pragma once
// Reads an .xlsx back for tests (libzip + pugixml): cells with their values, formulas and cached
// results, every part of their format, merges, column widths and grid lines of each worksheet.
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace qor::test {

struct XlsxFont {
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
    QString color; // "FF000000", "theme:1", "" when none
};

struct XlsxFill {
    QString pattern; // "none", "gray125", "solid", ...
    QString fgColor; // ARGB, e.g. "FFCCFFCC"
};

struct XlsxBorder {
    // Line style of each edge: "" when none, otherwise "thin", "medium", ...
    QString left, right, top, bottom, diagonal;
    bool diagonalUp = false;
    bool diagonalDown = false;
};

struct XlsxAlignment {
    QString horizontal; // "" = general
    QString vertical;   // "" = bottom
    bool wrap = false;
};

struct XlsxFormat {
    XlsxFont font;
    XlsxFill fill;
    XlsxBorder border;
    XlsxAlignment alignment;
    int numFmtId = 0;
    QString numFmt; // the format text, built-in ids resolved ("General" for 0)
};

struct XlsxCell {
    QString ref;     // "B4"
    QString type;    // the t attribute: "" (number), "s", "inlineStr", "str", "b", "e"
    QString value;   // a number's digits, or the string itself (shared and inline strings resolved)
    QString formula; // without "="
    bool hasValue = false;
    int styleIndex = 0;
    XlsxFormat format;
    double number() const { return value.toDouble(); }
    bool isString() const { return type == "s" || type == "inlineStr" || type == "str"; }
};

struct XlsxSheet {
    QString name;
    QMap<QString, XlsxCell> cells; // by reference
    QStringList merges;            // "A1:K1"
    QMap<int, double> widths;      // 1-based column -> stored width
    bool gridLines = true;
    int maxRow = 0;
    int maxColumn = 0;
    QStringList rowOrder; // row numbers as they appear, to check order
};

class XlsxReadBack {
public:
    explicit XlsxReadBack(const QString& path);
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QStringList entries() const { return entries_; }
    int sheetCount() const { return sheets_.size(); }
    const XlsxSheet& sheet(int index = 0) const { return sheets_.at(index); }
    // Cell of the first sheet; nullptr when the file has no such cell.
    const XlsxCell* cell(const QString& ref, int sheetIndex = 0) const;
    int sharedStringCount() const { return shared_.size(); }
    int formatCount() const { return formats_.size(); }
    QString part(const QString& name) const; // raw text of one part

    static QString builtInFormat(int id);

private:
    QString error_;
    QStringList entries_;
    QStringList shared_;
    QVector<XlsxFormat> formats_;
    QVector<XlsxSheet> sheets_;
    QHash<QString, QByteArray> parts_;
};

} // namespace qor::test
