/*
 * Turns a JSON report layout into a checked Template, or into a message saying what is wrong and
 * where. LoadTemplate reads the file and hands its bytes to ParseTemplate, which runs a Reader
 * over the root object. The Reader goes from the outside in, from page, default font and
 * parameters to groups, bands, items and text segments, because the later parts look things up in
 * the earlier ones. The first problem throws and ends the reading, and ParseTemplate hands over
 * its result only when the whole template has passed.
 */
#include "platform/report/Template.h"

#include "platform/failure/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>

namespace qor::report {

namespace {

inline const QString kFormat = QStringLiteral("qor-report");
constexpr int kVersion = 1;
// Tolerance in millimetres for the limit checks. Without it, an item with y 0.1 and h 0.2 would
// not fit a band of height 0.3, because the sum as a double comes out slightly above 0.3.
constexpr double kEpsilon = 0.001;

// Thrown inside the reader only; ParseTemplate turns it into its error text.
struct Bad {
    QString text;
};

// Being noreturn lets a function that returns a value end with this call, as placeholder does.
// Code after a check may rely on the check having passed.
[[noreturn]] void bad(const QString& where, const QString& what)
{
    throw Bad{where.isEmpty() ? what : where + ": " + what};
}

QString q(const QString& s)
{
    return '"' + s + '"';
}

// A misspelt key is an error instead of being silently ignored. Only the keys of this one object
// are looked at, so each nested object needs its own call, and a new template key must also be
// added to the list at its call.
void checkKeys(const QJsonObject& o, const QStringList& allowed, const QString& where)
{
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key()))
            bad(where, "chave desconhecida " + q(it.key()));
}

QJsonObject object(const QJsonValue& v, const QString& where)
{
    if (!v.isObject())
        bad(where, "deveria ser um objeto");
    return v.toObject();
}

// The fallback stands in only for an absent key. A JSON null is present but not a string, so it is
// an error. A required key may still hold an empty string, which is why callers that need a name
// test for that themselves.
QString text(const QJsonObject& o, const QString& key, const QString& where, bool required,
             const QString& fallback = {})
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) {
        if (required)
            bad(where, "falta " + q(key));
        return fallback;
    }
    if (!v.isString())
        bad(where, q(key) + " deveria ser um texto");
    return v.toString();
}

// With the default minimum of 0, negative coordinates, sizes and margins are refused here, so the
// callers only test for zero and for upper limits. The minimum applies to values found in the
// JSON; the fallback is returned unchecked.
double number(const QJsonObject& o, const QString& key, const QString& where, bool required, double fallback = 0,
              double min = 0)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) {
        if (required)
            bad(where, "falta " + q(key));
        return fallback;
    }
    if (!v.isDouble())
        bad(where, q(key) + " deveria ser um número");
    const double d = v.toDouble();
    if (d < min)
        bad(where, q(key) + " não pode ser menor que " + QString::number(min));
    return d;
}

bool boolean(const QJsonObject& o, const QString& key, const QString& where, bool fallback = false)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        bad(where, q(key) + " deveria ser true ou false");
    return v.toBool();
}

Format format(const QString& pattern, const QString& where)
{
    Format f;
    const QString err = Format::parse(pattern, &f);
    if (!err.isEmpty())
        bad(where, err);
    return f;
}

bool validName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// Where an item sits decides which sums and counts it may show.
struct BandContext {
    QString where;
    int footerLevel = -1; // 0 report footer, 1-3 group footer, -1 elsewhere
};

// Fills the Template it was given in place, so after a throw that Template is half read.
// Parameters and aggregates are appended, so a Reader needs a fresh Template and a single call to
// read.
class Reader {
public:
    explicit Reader(Template& t) : t_(t) {}

    void read(const QJsonObject& root)
    {
        checkKeys(root, {"format", "version", "title", "page", "font", "query", "parameters", "groups", "bands"}, {});
        if (root.value("format").toString() != kFormat)
            bad({}, "não é um modelo de relatório (\"format\" deveria ser " + q(kFormat) + ")");
        const QJsonValue version = root.value("version");
        // Compared as a double, so 1 and 1.0 pass while 1.5 and the string "1" are refused.
        if (!version.isDouble() || version.toDouble() != kVersion)
            bad({}, "versão " + version.toVariant().toString() + " não suportada (esperada " +
                        QString::number(kVersion) + ")");
        t_.title = text(root, "title", {}, false);
        t_.query = text(root, "query", {}, true).trimmed();
        if (t_.query.isEmpty())
            bad("query", "consulta vazia");
        if (root.contains("page"))
            readPage(object(root.value("page"), "page"));
        // The default font has to be read before any band, since items copy it or use it as the
        // base of their own font. The parameters likewise come before the bands, because an item
        // naming an undeclared one is refused on the spot.
        if (root.contains("font"))
            t_.font = readFont(object(root.value("font"), "font"), FontSpec{}, "font");
        if (root.contains("parameters"))
            readParameters(root.value("parameters"));

        // Groups before the bands: a footer's sums need the number of levels.
        QJsonArray groups;
        if (root.contains("groups")) {
            if (!root.value("groups").isArray())
                bad("groups", "deveria ser uma lista");
            groups = root.value("groups").toArray();
            if (groups.size() > 3)
                bad("groups", "no máximo três níveis de grupo");
        }
        t_.groups.resize(groups.size());
        for (int i = 0; i < groups.size(); ++i) {
            const QString where = QStringLiteral("groups[%1]").arg(i);
            const QJsonObject g = object(groups[i], where);
            checkKeys(g, {"field", "pageBreak", "header", "footer"}, where);
            t_.groups[i].field = text(g, "field", where, true);
            if (t_.groups[i].field.isEmpty())
                bad(where, "\"field\" vazio");
            t_.groups[i].pageBreak = boolean(g, "pageBreak", where);
            if (t_.groups[i].pageBreak && i > 0)
                bad(where, "quebra de página só no nível 1");
        }
        // The first loop has already proved each entry to be an object, so it is converted without
        // a check here. Footer levels count from 1: the footer of groups[0] gets level 1 and that
        // of groups[2] gets level 3.
        for (int i = 0; i < groups.size(); ++i) {
            const QString where = QStringLiteral("groups[%1]").arg(i);
            const QJsonObject g = groups[i].toObject();
            if (g.contains("header"))
                t_.groups[i].header = readBand(g.value("header"), {where + ".header"});
            if (g.contains("footer"))
                t_.groups[i].footer = readBand(g.value("footer"), {where + ".footer", i + 1});
        }

        if (root.contains("bands")) {
            const QJsonObject bands = object(root.value("bands"), "bands");
            checkKeys(bands, {"reportHeader", "pageHeader", "detail", "reportFooter", "pageFooter"}, "bands");
            // A band missing from the JSON keeps its height of 0, which means no band. Only the
            // report footer passes a level, 0, so a sum or count in the other four bands is
            // refused.
            const auto band = [&](const QString& key, Band& out, int footerLevel = -1) {
                if (bands.contains(key))
                    out = readBand(bands.value(key), {"bands." + key, footerLevel});
            };
            band("reportHeader", t_.reportHeader);
            band("pageHeader", t_.pageHeader);
            band("detail", t_.detail);
            band("reportFooter", t_.reportFooter, 0);
            band("pageFooter", t_.pageFooter);
        }
        // Has to come last, as it needs the final page layout and the heights of the page header
        // and footer.
        checkFit();
    }

private:
    Template& t_;
    QSet<QString> aggregateKeys_;

    void readPage(const QJsonObject& p)
    {
        checkKeys(p, {"size", "orientation", "margins"}, "page");
        const QString size = text(p, "size", "page", false, "A4").toLower();
        static const QHash<QString, QPageSize::PageSizeId> sizes = {{"a3", QPageSize::A3},
                                                                    {"a4", QPageSize::A4},
                                                                    {"a5", QPageSize::A5},
                                                                    {"letter", QPageSize::Letter},
                                                                    {"legal", QPageSize::Legal}};
        // The size was lowercased, so "A4" and "a4" both match. The orientation below is compared
        // as written, so "Landscape" is refused.
        if (!sizes.contains(size))
            bad("page", "tamanho de página desconhecido " + q(size));
        t_.pageSize = QPageSize(sizes.value(size));
        const QString orientation = text(p, "orientation", "page", false, "portrait");
        if (orientation == "portrait")
            t_.orientation = QPageLayout::Portrait;
        else if (orientation == "landscape")
            t_.orientation = QPageLayout::Landscape;
        else
            bad("page", "orientação desconhecida " + q(orientation) + " (portrait ou landscape)");
        // A single number sets all four sides. In an object, each side left out becomes 10 mm.
        // With no "margins" key the Template's own default stays.
        const QJsonValue m = p.value("margins");
        if (m.isDouble()) {
            const double v = number(p, "margins", "page", true);
            t_.margins = QMarginsF(v, v, v, v);
        } else if (m.isObject()) {
            const QJsonObject mo = m.toObject();
            checkKeys(mo, {"left", "top", "right", "bottom"}, "page.margins");
            t_.margins = QMarginsF(
                number(mo, "left", "page.margins", false, 10), number(mo, "top", "page.margins", false, 10),
                number(mo, "right", "page.margins", false, 10), number(mo, "bottom", "page.margins", false, 10));
        } else if (!m.isUndefined()) {
            bad("page", "\"margins\" deveria ser um número ou um objeto");
        }
        // Named sizes are portrait, so landscape swaps the sides: A4 turns from 210 x 297 into 297
        // x 210. More than 10 mm must remain between the margins each way, so on portrait A4 a
        // left and right margin adding up to 199 pass and 200 do not.
        const QSizeF paper = t_.pageSize.size(QPageSize::Millimeter);
        const QSizeF sheet = t_.orientation == QPageLayout::Landscape ? paper.transposed() : paper;
        if (t_.margins.left() + t_.margins.right() >= sheet.width() - 10 ||
            t_.margins.top() + t_.margins.bottom() >= sheet.height() - 10)
            bad("page", "margens maiores que a página");
    }

    // Attributes left out are inherited from the base: the built-in defaults for the template's
    // font, the template's font for an item. An item that sets only "bold" therefore keeps the
    // template's family and size.
    FontSpec readFont(const QJsonObject& f, const FontSpec& base, const QString& where)
    {
        checkKeys(f, {"family", "size", "bold", "italic"}, where);
        FontSpec out = base;
        out.family = text(f, "family", where, false, base.family);
        if (out.family.isEmpty())
            bad(where, "\"family\" vazio");
        out.size = number(f, "size", where, false, base.size, 1);
        out.bold = boolean(f, "bold", where, base.bold);
        out.italic = boolean(f, "italic", where, base.italic);
        return out;
    }

    void readParameters(const QJsonValue& v)
    {
        if (!v.isArray())
            bad("parameters", "deveria ser uma lista");
        const QJsonArray list = v.toArray();
        for (int i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("parameters[%1]").arg(i);
            const QJsonObject p = object(list[i], where);
            checkKeys(p, {"name", "default"}, where);
            Parameter par;
            par.name = text(p, "name", where, true);
            if (!validName(par.name))
                bad(where, "nome de parâmetro inválido " + q(par.name));
            // The lookup ignores letter case, so "Mes" and "mes" count as the same parameter. Two
            // such entries would be ambiguous, since the lookup returns the first match.
            if (t_.parameterIndex(par.name) >= 0)
                bad(where, "parâmetro repetido " + q(par.name));
            const QJsonValue d = p.value("default");
            if (d.isUndefined() || d.isNull())
                par.defaultValue = QString();
            else if (d.isString() || d.isDouble() || d.isBool())
                par.defaultValue = d.toVariant();
            else
                bad(where, "\"default\" deveria ser um texto ou um número");
            t_.parameters.push_back(par);
        }
    }

    // A band that is present must have a height above zero, because a height of 0 is how the model
    // says there is no band. A missing "items" gives an empty list, so a band may serve as plain
    // spacing.
    Band readBand(const QJsonValue& v, const BandContext& ctx)
    {
        const QJsonObject b = object(v, ctx.where);
        checkKeys(b, {"height", "items"}, ctx.where);
        Band band;
        band.height = number(b, "height", ctx.where, true);
        if (band.height <= 0)
            bad(ctx.where, "\"height\" deveria ser maior que zero");
        const QJsonValue items = b.value("items");
        if (!items.isUndefined() && !items.isArray())
            bad(ctx.where, "\"items\" deveria ser uma lista");
        const QJsonArray list = items.toArray();
        for (int i = 0; i < list.size(); ++i)
            band.items.push_back(readItem(list[i], band, ctx, QStringLiteral("%1.items[%2]").arg(ctx.where).arg(i)));
        return band;
    }

    // Lines and boxes return early with geometry only. The other types differ just in how they
    // build their segments: they all keep the kind Text and share the reading of rectangle,
    // alignment and font at the end. The allowed keys are settled per type, so a "format" on a
    // plain text item is an error.
    Item readItem(const QJsonValue& v, const Band& band, const BandContext& ctx, const QString& where)
    {
        const QJsonObject o = object(v, where);
        const QString type = text(o, "type", where, true);
        Item it;
        if (type == "line") {
            checkKeys(o, {"type", "x", "y", "x2", "y2", "width"}, where);
            it.kind = Item::Line;
            it.x = number(o, "x", where, true);
            it.y = number(o, "y", where, true);
            it.x2 = number(o, "x2", where, true);
            it.y2 = number(o, "y2", where, true);
            it.lineWidth = number(o, "width", where, false, 0.2);
            // Only the vertical extent is checked here, on the lower of the two ends. The
            // horizontal extent depends on the page width and is left to checkFit.
            if (std::max(it.y, it.y2) > band.height + kEpsilon)
                bad(where, "linha fora da faixa (altura " + QString::number(band.height) + ")");
            return it;
        }
        if (type == "box") {
            checkKeys(o, {"type", "x", "y", "w", "h", "width"}, where);
            it.kind = Item::Box;
            readRect(o, band, where, &it);
            it.lineWidth = number(o, "width", where, false, 0.2);
            return it;
        }

        QStringList keys = {"type", "x", "y", "w", "h", "align", "font"};
        if (type == "text") {
            keys << "text";
            checkKeys(o, keys, where);
            it.segments = parseText(text(o, "text", where, true), where);
        } else if (type == "pageNumber") {
            keys << "text";
            checkKeys(o, keys, where);
            // The same as a text item except that "text" may be left out, so other placeholders
            // work here too.
            it.segments = parseText(text(o, "text", where, false, QStringLiteral("Página {page} de {pages}")), where);
        } else if (type == "field") {
            keys << "field"
                 << "format";
            checkKeys(o, keys, where);
            // The name is taken whole, so this item type can show a column whose name contains a
            // colon or a closing brace, which a placeholder in a text would cut short.
            Segment s{Segment::Field, text(o, "field", where, true), format(text(o, "format", where, false), where)};
            if (s.text.isEmpty())
                bad(where, "\"field\" vazio");
            it.segments = {s};
        } else if (type == "parameter") {
            keys << "name"
                 << "format";
            checkKeys(o, keys, where);
            Segment s{Segment::Parameter, text(o, "name", where, true), format(text(o, "format", where, false), where)};
            checkParameter(s.text, where);
            it.segments = {s};
        } else if (type == "date") {
            keys << "format";
            checkKeys(o, keys, where);
            it.segments = {Segment{
                Segment::Date, {}, format(text(o, "format", where, false, QStringLiteral("dd/mm/yyyy")), where)}};
        } else if (type == "sum" || type == "count") {
            keys << "over"
                 << "level"
                 << "format";
            if (type == "sum")
                keys << "field";
            checkKeys(o, keys, where);
            // A count is an Aggregate with an empty field. That is why a sum with an empty field
            // is refused below: it would turn into a count without notice.
            Aggregate a;
            if (type == "sum") {
                a.field = text(o, "field", where, true);
                if (a.field.isEmpty())
                    bad(where, "\"field\" vazio");
            }
            a.level = aggregateLevel(o, ctx, where);
            Segment s{Segment::Aggregate, {}, format(text(o, "format", where, false), where)};
            s.aggregate = aggregateIndex(a);
            it.segments = {s};
        } else {
            bad(where, "tipo de item desconhecido " + q(type));
        }
        readRect(o, band, where, &it);
        const QString align = text(o, "align", where, false, "left");
        if (align == "left")
            it.align = Qt::AlignLeft;
        else if (align == "center")
            it.align = Qt::AlignHCenter;
        else if (align == "right")
            it.align = Qt::AlignRight;
        else
            bad(where, "alinhamento desconhecido " + q(align) + " (left, center ou right)");
        it.font =
            o.contains("font") ? readFont(object(o.value("font"), where + ".font"), t_.font, where + ".font") : t_.font;
        return it;
    }

    // The bottom edge must lie within the band: at height 5, an item with y 1 and h 4 passes and
    // one with h 4.1 does not. The right edge is checked in checkFit.
    void readRect(const QJsonObject& o, const Band& band, const QString& where, Item* it)
    {
        it->x = number(o, "x", where, true);
        it->y = number(o, "y", where, true);
        it->w = number(o, "w", where, true);
        it->h = number(o, "h", where, true);
        if (it->w <= 0 || it->h <= 0)
            bad(where, "\"w\" e \"h\" deveriam ser maiores que zero");
        if (it->y + it->h > band.height + kEpsilon)
            bad(where, "item fora da faixa (altura " + QString::number(band.height) + ")");
    }

    // Without "over", a group footer totals its own group and the report footer the whole report.
    // A group footer may also name an enclosing level: in a level 2 footer, "level" can be 1 or 2,
    // while 3 is refused, being a group nested inside it. The result 0 stands for the report.
    int aggregateLevel(const QJsonObject& o, const BandContext& ctx, const QString& where)
    {
        if (ctx.footerLevel < 0)
            bad(where, "soma e contagem só em rodapé de grupo ou do relatório");
        const QString over = text(o, "over", where, false, ctx.footerLevel > 0 ? "group" : "report");
        if (over == "report") {
            if (o.contains("level"))
                bad(where, "\"level\" só com \"over\": \"group\"");
            return 0;
        }
        if (over != "group")
            bad(where, "\"over\" deveria ser \"group\" ou \"report\"");
        if (ctx.footerLevel == 0)
            bad(where, "no rodapé do relatório só há totais do relatório");
        const double level = number(o, "level", where, false, ctx.footerLevel);
        // Comparing with the truncated value refuses fractions such as 1.5.
        if (level != int(level) || level < 1 || level > ctx.footerLevel)
            bad(where, QStringLiteral("\"level\" deveria estar entre 1 e %1").arg(ctx.footerLevel));
        return int(level);
    }

    // Items showing the same total share one entry: sums of "Valor" and "valor" at level 1 get the
    // same index, and so do all counts of one level. Entries are only appended, so the indexes
    // already stored in segments stay valid.
    int aggregateIndex(const Aggregate& a)
    {
        for (int i = 0; i < t_.aggregates.size(); ++i)
            if (t_.aggregates[i].level == a.level && t_.aggregates[i].field.compare(a.field, Qt::CaseInsensitive) == 0)
                return i;
        t_.aggregates.push_back(a);
        return int(t_.aggregates.size() - 1);
    }

    void checkParameter(const QString& name, const QString& where)
    {
        if (t_.parameterIndex(name) < 0)
            bad(where, "parâmetro não declarado " + q(name));
    }

    // "Página {page} de {pages}", "{field:NomeGrupo1}: {field:1}", "{param:Titulo}",
    // "{date:dd/mm/yyyy}", "{field:Valor:#,##0.00}"; "{{" and "}}" stand for the braces.
    QVector<Segment> parseText(const QString& s, const QString& where)
    {
        // Literal text gathers until a placeholder or the end flushes it, and empty literals are
        // dropped. "Total: {field:Valor}" gives the literal "Total: " and then a Field segment. An
        // empty text gives no segments.
        QVector<Segment> out;
        QString literal;
        const auto flush = [&] {
            if (!literal.isEmpty())
                out.push_back(Segment{Segment::Literal, literal, {}});
            literal.clear();
        };
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // Doubled braces must be tested before single ones, or "{{" would open a placeholder.
            // "{{{page}}}" comes out as a literal "{", the page number and a literal "}".
            if (c == '{' && i + 1 < s.size() && s[i + 1] == '{') {
                literal += '{';
                ++i;
            } else if (c == '}' && i + 1 < s.size() && s[i + 1] == '}') {
                literal += '}';
                ++i;
            } else if (c == '}') {
                bad(where, "\"}\" sem \"{\" no texto");
            } else if (c == '{') {
                // The placeholder ends at the first closing brace, even a doubled one, so a name
                // or format inside it cannot contain that character.
                const qsizetype end = s.indexOf('}', i + 1);
                if (end < 0)
                    bad(where, "\"{\" sem \"}\" no texto");
                flush();
                out.push_back(placeholder(s.mid(i + 1, end - i - 1), where));
                i = end;
            } else {
                literal += c;
            }
        }
        flush();
        return out;
    }

    // The first colon ends the kind and, for field and param, the second ends the name; later
    // colons belong to the format. "field:Valor:#,##0.00" splits into field, Valor and #,##0.00.
    // As page and pages take no argument, "page:x" falls through to the unknown placeholder error.
    // Field names are not compared with the query's columns here.
    Segment placeholder(const QString& inner, const QString& where)
    {
        const qsizetype colon = inner.indexOf(':');
        const QString kind = colon < 0 ? inner : inner.left(colon);
        const QString rest = colon < 0 ? QString() : inner.mid(colon + 1);
        if (kind == "page" && colon < 0)
            return {Segment::Page, {}, {}};
        if (kind == "pages" && colon < 0)
            return {Segment::Pages, {}, {}};
        if (kind == "date")
            return {Segment::Date, {}, format(colon < 0 ? QStringLiteral("dd/mm/yyyy") : rest, where)};
        if (kind == "field" || kind == "param") {
            const qsizetype c2 = rest.indexOf(':');
            Segment seg{kind == "field" ? Segment::Field : Segment::Parameter, c2 < 0 ? rest : rest.left(c2),
                        format(c2 < 0 ? QString() : rest.mid(c2 + 1), where)};
            if (seg.text.isEmpty())
                bad(where, "nome vazio em {" + inner + "}");
            if (seg.kind == Segment::Parameter)
                checkParameter(seg.text, where);
            return seg;
        }
        bad(where, "marcador desconhecido {" + inner + "} (page, pages, date, field:Nome, param:Nome)");
    }

    // Every band must fit a page between the page header and footer.
    void checkFit()
    {
        // The area inside the margins. For the default A4 page with 10 mm margins it is 190 x 277
        // mm, so a page header of 20 and a page footer of 10 leave a body of 247 mm.
        const QSizeF paint = t_.pageLayout().paintRect(QPageLayout::Millimeter).size();
        const double body = paint.height() - t_.pageHeader.height - t_.pageFooter.height;
        // The extra is added to the band's height before comparing with the body. The page header
        // and footer pass their own height negated, since the body already excludes them; their
        // height then counts as 0 and just the width check of their items matters. An absent band,
        // with height 0 and no items, passes.
        const auto fit = [&](const Band& b, const QString& where, double extra = 0) {
            if (b.height + extra > body + kEpsilon)
                bad(where, QStringLiteral("faixa de %1 mm não cabe na página (%2 mm livres)")
                               .arg(b.height + extra)
                               .arg(std::max(0.0, body)));
            for (int i = 0; i < b.items.size(); ++i) {
                const Item& it = b.items[i];
                const double right = it.kind == Item::Line ? std::max(it.x, it.x2) : it.x + it.w;
                if (right > paint.width() + kEpsilon)
                    bad(QStringLiteral("%1.items[%2]").arg(where).arg(i),
                        QStringLiteral("item além da largura útil da página (%1 mm)").arg(paint.width()));
            }
        };
        if (body <= 0)
            bad("bands", "cabeçalho e rodapé de página não deixam espaço na página");
        fit(t_.reportHeader, "bands.reportHeader");
        fit(t_.pageHeader, "bands.pageHeader", -t_.pageHeader.height);
        fit(t_.pageFooter, "bands.pageFooter", -t_.pageFooter.height);
        fit(t_.detail, "bands.detail");
        fit(t_.reportFooter, "bands.reportFooter");
        for (int i = 0; i < t_.groups.size(); ++i) {
            fit(t_.groups[i].header, QStringLiteral("groups[%1].header").arg(i));
            fit(t_.groups[i].footer, QStringLiteral("groups[%1].footer").arg(i));
        }
    }
};

} // namespace

QPageLayout Template::pageLayout() const
{
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

int Template::parameterIndex(const QString& name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reads into a local Template and moves it out at the end, so on an error the caller's Template is
// left as it was.
QString ParseTemplate(const QByteArray& json, Template* out)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return QStringLiteral("não é JSON válido (posição %1: %2)").arg(pe.offset).arg(pe.errorString());
    if (!doc.isObject())
        return QStringLiteral("não é JSON válido (o modelo deveria ser um objeto)");
    Template t;
    try {
        Reader(t).read(doc.object());
    } catch (const Bad& b) {
        return b.text;
    }
    *out = std::move(t);
    return {};
}

// Messages about opening the file give the full path, those about its content just the file name.
// On failure the caller's Template is not changed.
QString LoadTemplate(const QString& path, Template* out)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.exists())
        return "Modelo de relatório não encontrado: " + path;
    if (!f.open(QIODevice::ReadOnly))
        return "Não foi possível ler o modelo de relatório " + path + ": " + FileErrorText(f);
    // Templates are small; anything far larger is not one.
    if (f.size() > 4 * 1024 * 1024)
        return "Modelo de relatório inválido (" + name + "): arquivo grande demais";
    const QString err = ParseTemplate(f.readAll(), out);
    if (!err.isEmpty())
        return "Modelo de relatório inválido (" + name + "): " + err;
    // Must follow the parse, which replaces the whole Template and would wipe a source set
    // earlier.
    out->source = path;
    return {};
}

} // namespace qor::report
