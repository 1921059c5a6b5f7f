/*
 * Does all its work in the constructor: it copies each zip entry into memory, then parses the XML
 * parts into plain values that the accessors hand out. The order matters, because cells store
 * resolved strings and formats, so shared strings and styles are read before the worksheets. The
 * small lookup helpers match names without their namespace prefix and answer a missing node or
 * attribute with an empty result, which lets calls be nested without checks. Failures are recorded
 * in error_ and what was read before them stays, so callers look at ok() first.
 */
#include "tests/support/XlsxReadBack.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace qor::test {

namespace {

QString s(const char* v)
{
    return QString::fromUtf8(v);
}

// Element and attribute names without a namespace prefix.
const char* local(const char* name)
{
    // "x:row" gives "row" and "row" stays as it is. The result points into the given name, so it
    // lives no longer than that.
    const char* c = std::strchr(name, ':');
    return c ? c + 1 : name;
}

// Returns the first direct child that matches, or a null node. A null node has no children itself,
// so child(child(n, "a"), "b") is also null when "a" is missing.
pugi::xml_node child(pugi::xml_node n, const char* name)
{
    for (pugi::xml_node c : n.children())
        if (std::strcmp(local(c.name()), name) == 0)
            return c;
    return {};
}

std::vector<pugi::xml_node> children(pugi::xml_node n, const char* name)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c : n.children())
        if (std::strcmp(local(c.name()), name) == 0)
            out.push_back(c);
    return out;
}

// A missing attribute gives an empty string, which toInt() turns into 0; several callers rely on
// that as their default.
QString attr(pugi::xml_node n, const char* name)
{
    for (pugi::xml_attribute a : n.attributes())
        if (std::strcmp(local(a.name()), name) == 0)
            return s(a.value());
    return {};
}

bool flag(pugi::xml_node n, const char* name)
{
    const QString v = attr(n, name);
    return v == "1" || v == "true";
}

// Text of a string item: <t> or the runs' <t>.
QString itemText(pugi::xml_node si)
{
    QString out;
    // A direct <t> wins and the runs are then not looked at. Without it the runs are joined in
    // order: "AB" and "C" give "ABC".
    if (pugi::xml_node t = child(si, "t"))
        return s(t.text().get());
    for (pugi::xml_node r : children(si, "r"))
        out += s(child(r, "t").text().get());
    return out;
}

QString colour(pugi::xml_node c)
{
    if (!c)
        return {};
    // The first form present decides, in the order rgb, theme, indexed, auto. The prefixes keep a
    // theme number from being mistaken for a palette index: theme="1" gives "theme:1".
    if (QString v = attr(c, "rgb"); !v.isEmpty())
        return v;
    if (QString v = attr(c, "theme"); !v.isEmpty())
        return "theme:" + v;
    if (QString v = attr(c, "indexed"); !v.isEmpty())
        return "indexed:" + v;
    if (flag(c, "auto"))
        return "auto";
    return {};
}

QString edge(pugi::xml_node b, const char* name)
{
    return attr(child(b, name), "style");
}

int columnOf(const QString& ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        // Base 26 with digits 1 to 26 and no zero: for "AB12", A gives 1, then B gives 1 * 26 + 2
        // = 28, and the digit ends the loop. A reference without letters gives 0.
        c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
    }
    return c;
}

int rowOf(const QString& ref)
{
    int i = 0;
    // Skips the column letters: "AB12" leaves "12". Text that is not a number gives 0.
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    return ref.mid(i).toInt();
}

} // namespace

QString XlsxReadBack::builtInFormat(int id)
{
    static const QHash<int, QString> f{{0, "General"},
                                       {1, "0"},
                                       {2, "0.00"},
                                       {3, "#,##0"},
                                       {4, "#,##0.00"},
                                       {9, "0%"},
                                       {10, "0.00%"},
                                       {11, "0.00E+00"},
                                       {12, "# ?/?"},
                                       {13, "# ?\?/?\?"},
                                       {14, "mm-dd-yy"},
                                       {15, "d-mmm-yy"},
                                       {16, "d-mmm"},
                                       {17, "mmm-yy"},
                                       {18, "h:mm AM/PM"},
                                       {19, "h:mm:ss AM/PM"},
                                       {20, "h:mm"},
                                       {21, "h:mm:ss"},
                                       {22, "m/d/yy h:mm"},
                                       {37, "#,##0 ;(#,##0)"},
                                       {38, "#,##0 ;[Red](#,##0)"},
                                       {39, "#,##0.00;(#,##0.00)"},
                                       {40, "#,##0.00;[Red](#,##0.00)"},
                                       {45, "mm:ss"},
                                       {46, "[h]:mm:ss"},
                                       {47, "mmss.0"},
                                       {48, "##0.0E+0"},
                                       {49, "@"}};
    // An id outside the table gives an empty string, not "General".
    return f.value(id);
}

XlsxReadBack::XlsxReadBack(const QString& path)
{
    int err = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z) {
        error_ = QStringLiteral("zip_open %1 failed (%2)").arg(path).arg(err);
        return;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = s(zip_get_name(z, zip_uint64_t(i), 0));
        entries_ << name;
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f) {
            // Leaves the loop rather than the constructor, so that zip_close below still runs.
            error_ = "cannot open entry " + name;
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        // The buffer starts uninitialized, so it is kept only when filled completely. A read error
        // returns -1 and is caught here too.
        if (got != zip_int64_t(st.size)) {
            error_ = "short read of " + name;
            break;
        }
        parts_.insert(name, data);
    }
    zip_close(z);
    if (!error_.isEmpty())
        return;

    // False has two meanings: a missing or empty part leaves error_ alone, while malformed XML
    // sets it. Callers use this to tell an optional part from a required one. load_buffer makes
    // its own copy, so the document may outlive the bytes.
    auto load = [this](const QString& name, pugi::xml_document& doc) {
        const QByteArray b = parts_.value(name);
        if (b.isEmpty())
            return false;
        const auto r = doc.load_buffer(b.constData(), size_t(b.size()));
        if (!r)
            error_ = QStringLiteral("%1: %2").arg(name, s(r.description()));
        return bool(r);
    };

    pugi::xml_document sst;
    if (load("xl/sharedStrings.xml", sst))
        for (pugi::xml_node si : children(child(sst, "sst"), "si"))
            shared_ << itemText(si);

    pugi::xml_document styles;
    if (load("xl/styles.xml", styles)) {
        pugi::xml_node root = child(styles, "styleSheet");
        QHash<int, QString> custom;
        for (pugi::xml_node f : children(child(root, "numFmts"), "numFmt"))
            custom.insert(attr(f, "numFmtId").toInt(), attr(f, "formatCode"));
        // Fonts, fills and borders keep document order because the xf records refer to them by
        // 0-based position.
        QVector<XlsxFont> fonts;
        for (pugi::xml_node f : children(child(root, "fonts"), "font")) {
            XlsxFont x;
            x.name = attr(child(f, "name"), "val");
            x.size = attr(child(f, "sz"), "val").toDouble();
            // The element alone switches bold on; val="0" switches it off again. Italic works the
            // same way.
            x.bold = bool(child(f, "b")) && attr(child(f, "b"), "val") != "0";
            x.italic = bool(child(f, "i")) && attr(child(f, "i"), "val") != "0";
            x.color = colour(child(f, "color"));
            fonts << x;
        }
        QVector<XlsxFill> fills;
        for (pugi::xml_node f : children(child(root, "fills"), "fill")) {
            pugi::xml_node p = child(f, "patternFill");
            fills << XlsxFill{attr(p, "patternType"), colour(child(p, "fgColor"))};
        }
        QVector<XlsxBorder> borders;
        for (pugi::xml_node b : children(child(root, "borders"), "border")) {
            XlsxBorder x;
            x.left = edge(b, "left");
            x.right = edge(b, "right");
            x.top = edge(b, "top");
            x.bottom = edge(b, "bottom");
            x.diagonal = edge(b, "diagonal");
            x.diagonalUp = flag(b, "diagonalUp");
            x.diagonalDown = flag(b, "diagonalDown");
            borders << x;
        }
        for (pugi::xml_node xf : children(child(root, "cellXfs"), "xf")) {
            XlsxFormat f;
            // A missing id reads as 0 and takes the first entry; an id past the end gives a
            // default font, fill or border.
            f.font = fonts.value(attr(xf, "fontId").toInt());
            f.fill = fills.value(attr(xf, "fillId").toInt());
            f.border = borders.value(attr(xf, "borderId").toInt());
            f.numFmtId = attr(xf, "numFmtId").toInt();
            // A format defined in the file goes before the built-in one with the same id.
            f.numFmt = custom.contains(f.numFmtId) ? custom.value(f.numFmtId) : builtInFormat(f.numFmtId);
            if (pugi::xml_node a = child(xf, "alignment")) {
                f.alignment.horizontal = attr(a, "horizontal");
                f.alignment.vertical = attr(a, "vertical");
                f.alignment.wrap = flag(a, "wrapText");
            }
            // The position in formats_ is the number a cell's s attribute refers to, so no xf may
            // be skipped.
            formats_ << f;
        }
    }

    pugi::xml_document book, rels;
    if (!load("xl/workbook.xml", book)) {
        if (error_.isEmpty())
            error_ = "no xl/workbook.xml";
        return;
    }
    // The result is not checked: without relationships the targets stay empty and the first sheet
    // reports its missing part.
    load("xl/_rels/workbook.xml.rels", rels);
    QHash<QString, QString> targets;
    for (pugi::xml_node r : children(child(rels, "Relationships"), "Relationship")) {
        QString t = attr(r, "Target");
        // Zip entry names have no leading slash. "/xl/worksheets/sheet1.xml" loses its slash, and
        // "worksheets/sheet1.xml", relative to the workbook, gains "xl/"; both become the same key
        // of parts_.
        targets.insert(attr(r, "Id"), t.startsWith('/') ? t.mid(1) : "xl/" + t);
    }
    for (pugi::xml_node sh : children(child(child(book, "workbook"), "sheets"), "sheet")) {
        XlsxSheet sheet;
        sheet.name = attr(sh, "name");
        pugi::xml_document doc;
        // "id" finds r:id through its local name; sheetId does not match, since the whole local
        // name is compared.
        if (!load(targets.value(attr(sh, "id")), doc)) {
            if (error_.isEmpty())
                error_ = "missing part for sheet " + sheet.name;
            return;
        }
        pugi::xml_node ws = child(doc, "worksheet");
        // Only the first view counts, and an absent showGridLines means the lines are shown.
        if (pugi::xml_node v = child(child(ws, "sheetViews"), "sheetView"))
            sheet.gridLines = attr(v, "showGridLines") != "0";
        // One col element covers a range: min="2" max="4" stores its width under 2, 3 and 4.
        for (pugi::xml_node c : children(child(ws, "cols"), "col"))
            for (int i = attr(c, "min").toInt(); i <= attr(c, "max").toInt(); ++i)
                sheet.widths.insert(i, attr(c, "width").toDouble());
        for (pugi::xml_node m : children(child(ws, "mergeCells"), "mergeCell"))
            sheet.merges << attr(m, "ref");
        for (pugi::xml_node row : children(child(ws, "sheetData"), "row")) {
            // Kept apart because the cells map sorts by reference text, "A10" before "A2", and
            // loses the file's row order.
            sheet.rowOrder << attr(row, "r");
            for (pugi::xml_node c : children(row, "c")) {
                XlsxCell x;
                x.ref = attr(c, "r");
                x.type = attr(c, "t");
                x.styleIndex = attr(c, "s").toInt();
                x.format = formats_.value(x.styleIndex);
                if (pugi::xml_node f = child(c, "f"))
                    x.formula = s(f.text().get());
                // Inline text sits in <is> instead of <v>, and counts as a value even when empty.
                if (x.type == "inlineStr") {
                    x.value = itemText(child(c, "is"));
                    x.hasValue = true;
                } else if (pugi::xml_node v = child(c, "v")) {
                    x.hasValue = true;
                    x.value = s(v.text().get());
                    // Here <v> holds a 0-based index: 3 means the fourth shared string. An index
                    // out of range gives an empty string.
                    if (x.type == "s")
                        x.value = shared_.value(x.value.toInt());
                }
                // Cells that carry only a style also extend the used area.
                sheet.maxRow = std::max(sheet.maxRow, rowOf(x.ref));
                sheet.maxColumn = std::max(sheet.maxColumn, columnOf(x.ref));
                // A repeated reference replaces the earlier cell.
                sheet.cells.insert(x.ref, x);
            }
        }
        sheets_ << sheet;
    }
}

// The reference must match the stored text exactly, so "b4" does not find "B4". The pointer refers
// into this object's own sheets and must not outlive it.
const XlsxCell* XlsxReadBack::cell(const QString& ref, int sheetIndex) const
{
    if (sheetIndex < 0 || sheetIndex >= sheets_.size())
        return nullptr;
    const auto& cells = sheets_[sheetIndex].cells;
    const auto it = cells.constFind(ref);
    return it == cells.constEnd() ? nullptr : &*it;
}

// The name is the full entry name, such as "xl/workbook.xml". An unknown name and an empty part
// both give an empty string; entries() tells them apart.
QString XlsxReadBack::part(const QString& name) const
{
    return QString::fromUtf8(parts_.value(name));
}

} // namespace qor::test
