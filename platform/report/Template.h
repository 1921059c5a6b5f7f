#pragma once
// Report templates: a JSON layout of our own ("format": "qor-report", "version": 1) read into
// this model, checked in full when read so that a bad template never paints half a report.
#include "platform/report/Format.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace qor::report {

// Values of the template's parameters by name (letter case does not matter).
using ParamValues = QVariantMap;

inline const QString kDefaultFontFamily = QStringLiteral("DejaVu Sans");
inline constexpr double kDefaultFontSize = 8.0; // points

struct FontSpec {
    QString family = kDefaultFontFamily;
    double size = kDefaultFontSize;
    bool bold = false;
    bool italic = false;
};

// A piece of an item's text.
struct Segment {
    enum Kind { Literal, Field, Parameter, Page, Pages, Date, Aggregate };
    Kind kind = Literal;
    QString text; // the literal text, or the field or parameter name
    Format format;
    int aggregate = -1; // index into Template::aggregates
};

// A sum of a field (or a count of detail rows when `field` is empty) over the report (level 0)
// or over the current group of a level (1-3).
struct Aggregate {
    QString field;
    int level = 0;
};

struct Item {
    enum Kind { Text, Line, Box };
    Kind kind = Text;
    // Millimetres from the band's top left. Text and boxes: x, y, w, h; lines run from (x, y)
    // to (x2, y2).
    double x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0;
    QVector<Segment> segments;
    Qt::Alignment align = Qt::AlignLeft;
    FontSpec font;
    double lineWidth = 0.2; // mm
};

struct Band {
    double height = 0; // mm; 0 = no band
    QVector<Item> items;
};

struct Group {
    QString field;          // rows with the same value form one group
    bool pageBreak = false; // level 1 only: each group after the first starts a page
    Band header, footer;
};

struct Parameter {
    QString name;
    QVariant defaultValue; // used when the caller gives no value; "" when the template gives none
};

struct Template {
    QString title;
    QString source; // file read, for messages
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    FontSpec font;
    QString query;
    QVector<Parameter> parameters;
    QVector<Group> groups; // level 1 first, at most 3
    Band reportHeader, pageHeader, detail, reportFooter, pageFooter;
    QVector<Aggregate> aggregates;

    QPageLayout pageLayout() const;
    int parameterIndex(const QString& name) const; // case-blind; -1 when absent
};

// Reads a template. Empty text on success; otherwise what is wrong and where, e.g.
// "bands.detail.items[2]: tipo de item desconhecido \"imagem\"".
QString ParseTemplate(const QByteArray& json, Template* out);
// The same from a file; the error names the file.
QString LoadTemplate(const QString& path, Template* out);

} // namespace qor::report
