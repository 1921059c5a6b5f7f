// .xlsx cells through libzip and pugixml.
#include "platform/sheet/SheetReadSupport.h"

#include <QHash>
#include <QSet>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>

namespace qor::sheet::detail {

namespace {

constexpr unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

// Names compare without their namespace prefix ("x:row" is "row").
const char* local(const char* name)
{
    const char* c = std::strchr(name, ':');
    return c ? c + 1 : name;
}

bool is(pugi::xml_node n, const char* name)
{
    return std::strcmp(local(n.name()), name) == 0;
}

pugi::xml_node child(pugi::xml_node n, const char* name)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (is(c, name))
            return c;
    return {};
}

const char* attr(pugi::xml_node n, const char* name)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(local(a.name()), name) == 0)
            return a.value();
    return "";
}

// The relationship id of a <sheet>: the prefixed "id" (r:id), not "sheetId".
const char* relId(pugi::xml_node n)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strchr(a.name(), ':') && std::strcmp(local(a.name()), "id") == 0)
            return a.value();
    return "";
}

bool typeEnds(const char* type, const char* tail)
{
    const size_t a = std::strlen(type), b = std::strlen(tail);
    return a >= b && std::strcmp(type + a - b, tail) == 0;
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Text of a string item: its <t>, or the <t> of its runs (phonetic runs left out).
QString itemText(pugi::xml_node si)
{
    if (pugi::xml_node t = child(si, "t"))
        return u(t.text().get());
    QString out;
    for (pugi::xml_node r = si.first_child(); r; r = r.next_sibling())
        if (is(r, "r"))
            out += u(child(r, "t").text().get());
    return out;
}

// Date formats: built-in ids, or a format text with day, month, year, hour or second codes
// outside quotes, escapes and [colour] or [$-locale] brackets.
bool isDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    const QString section = code.section(';', 0, 0);
    bool quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is literal, or a padding character
        } else if (c == '[') {
            const qsizetype end = section.indexOf(']', i);
            const QString inside = section.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's'))
                return true; // elapsed time
            if (end < 0)
                break;
            i = end;
        } else {
            switch (c.toLower().unicode()) {
            case 'd':
            case 'm':
            case 'y':
            case 'h':
            case 's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

// "AB12" -> column 28, row 12; false when it is not a cell address.
bool parseRef(const char* ref, qint32* row, int* col)
{
    qint64 c = 0, r = 0;
    const char* p = ref;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        c = c * 26 + ((*p | 0x20) - 'a' + 1);
        if (c > 0xFFFF)
            return false;
        ++p;
    }
    if (p == ref)
        return false;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        if (r > 0x7FFFFFFF)
            return false;
        ++p;
    }
    if (*p || p == digits)
        return false;
    *row = qint32(r);
    *col = int(c);
    return true;
}

QString partFolder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf('/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target relative to the part that names it.
QString resolveTarget(const QString& from, const QString& target)
{
    if (target.startsWith('/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(partFolder(from) + target);
}

QString relsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf('/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

class XlsxSource : public Workbook::Source {
public:
    XlsxSource(const QString& path, const ReadLimits& limits) : path_(path), limits_(limits) {}
    ~XlsxSource() override
    {
        if (zip_)
            zip_discard(zip_);
    }

    QString open()
    {
        int err = 0;
        zip_ = zip_open(QFile::encodeName(path_).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!zip_) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const QString why = u(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            return corrupt(path_, why);
        }
        QString book = QStringLiteral("xl/workbook.xml");
        pugi::xml_document rels;
        QByteArray relsData;
        if (exists("_rels/.rels")) {
            if (QString e = load("_rels/.rels", &relsData, &rels); !e.isEmpty())
                return e;
            for (pugi::xml_node r = child(rels, "Relationships").first_child(); r; r = r.next_sibling())
                if (is(r, "Relationship") && typeEnds(attr(r, "Type"), "/officeDocument"))
                    book = resolveTarget(QString(), u(attr(r, "Target")));
        }
        pugi::xml_document wb, wbRels;
        QByteArray wbData, wbRelsData;
        if (QString e = load(book, &wbData, &wb); !e.isEmpty())
            return e;
        if (QString e = load(relsOf(book), &wbRelsData, &wbRels); !e.isEmpty())
            return e;
        QHash<QString, QString> worksheets;
        QString stylesPart;
        for (pugi::xml_node r = child(wbRels, "Relationships").first_child(); r; r = r.next_sibling()) {
            if (!is(r, "Relationship"))
                continue;
            const char* type = attr(r, "Type");
            const QString target = resolveTarget(book, u(attr(r, "Target")));
            if (typeEnds(type, "/worksheet"))
                worksheets.insert(u(attr(r, "Id")), target);
            else if (typeEnds(type, "/sharedStrings"))
                sharedPart_ = target;
            else if (typeEnds(type, "/styles"))
                stylesPart = target;
        }
        pugi::xml_node root = child(wb, "workbook");
        const QString d1904 = u(attr(child(root, "workbookPr"), "date1904"));
        date1904_ = d1904 == "1" || d1904 == "true";
        for (pugi::xml_node s = child(child(root, "sheets"), "sheet"); s; s = s.next_sibling()) {
            if (!is(s, "sheet"))
                continue;
            // Chart sheets and the like are not worksheets and take no position.
            const QString part = worksheets.value(u(relId(s)));
            if (part.isEmpty())
                continue;
            names << u(attr(s, "name"));
            parts_ << part;
        }
        if (!stylesPart.isEmpty() && exists(stylesPart))
            if (QString e = loadStyles(stylesPart); !e.isEmpty())
                return e;
        return {};
    }

    QString read(int index, Sheet* out) override
    {
        if (!sharedLoaded_ && !sharedPart_.isEmpty() && exists(sharedPart_))
            if (QString e = loadShared(); !e.isEmpty())
                return e;
        sharedLoaded_ = true;
        const QString& sheetName = names[index - 1];
        QByteArray data;
        pugi::xml_document doc;
        if (QString e = load(parts_[index - 1], &data, &doc); !e.isEmpty())
            return e;
        pugi::xml_node sheetData = child(child(doc, "worksheet"), "sheetData");
        qint32 lastRow = 0;
        qint64 cells = 0;
        for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
            if (!is(row, "row"))
                continue;
            const char* rAttr = attr(row, "r");
            qint64 r = *rAttr ? QByteArray(rAttr).toLongLong() : qint64(lastRow) + 1;
            if (r < 1)
                return corrupt(path_, QStringLiteral("linha inválida na planilha \"%1\".").arg(sheetName));
            if (r > limits_.rows)
                return tooManyRows(path_, sheetName, limits_.rows);
            lastRow = qint32(r);
            int lastCol = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!is(c, "c"))
                    continue;
                qint32 cr = lastRow;
                int cc = lastCol + 1;
                if (const char* ref = attr(c, "r"); *ref && !parseRef(ref, &cr, &cc))
                    return corrupt(path_, QStringLiteral("endereço de célula inválido \"%1\".").arg(u(ref)));
                if (cr > limits_.rows)
                    return tooManyRows(path_, sheetName, limits_.rows);
                lastCol = cc;
                Cell cell;
                if (QString e = value(c, &cell); !e.isEmpty())
                    return e;
                if (cell.type == CellType::Empty)
                    continue;
                if (++cells > limits_.cells)
                    return tooManyCells(path_, sheetName, limits_.cells);
                out->add(cr, cc, std::move(cell));
            }
        }
        return {};
    }

private:
    bool exists(const QString& part) const
    {
        return zip_name_locate(zip_, part.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS) >= 0;
    }

    // Reads a part within the limits and parses it in place.
    QString load(const QString& part, QByteArray* data, pugi::xml_document* doc)
    {
        const zip_int64_t at = zip_name_locate(zip_, part.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
        if (at < 0)
            return corrupt(path_, QStringLiteral("falta a parte \"%1\".").arg(part));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(at), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return corrupt(path_, u(zip_strerror(zip_)));
        if (st.size > zip_uint64_t(limits_.partBytes) || qint64(st.size) + total_ > limits_.totalBytes)
            return tooLarge(path_, st.size > zip_uint64_t(limits_.partBytes) ? limits_.partBytes : limits_.totalBytes);
        total_ += qint64(st.size);
        zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(at), 0);
        if (!f)
            return corrupt(path_, u(zip_strerror(zip_)));
        data->resize(qsizetype(st.size));
        const zip_int64_t got = st.size ? zip_fread(f, data->data(), st.size) : 0;
        const QString why = got < 0 ? u(zip_file_strerror(f)) : QString();
        zip_fclose(f);
        if (got != zip_int64_t(st.size))
            return corrupt(path_, why.isEmpty() ? QStringLiteral("a parte \"%1\" está incompleta.").arg(part) : why);
        const pugi::xml_parse_result r = doc->load_buffer_inplace(data->data(), size_t(data->size()), kParse);
        if (!r)
            return corrupt(path_, QStringLiteral("XML inválido em \"%1\" (%2).").arg(part, u(r.description())));
        return {};
    }

    QString loadStyles(const QString& part)
    {
        QByteArray data;
        pugi::xml_document doc;
        if (QString e = load(part, &data, &doc); !e.isEmpty())
            return e;
        pugi::xml_node root = child(doc, "styleSheet");
        QHash<int, QString> codes;
        for (pugi::xml_node f = child(root, "numFmts").first_child(); f; f = f.next_sibling())
            if (is(f, "numFmt"))
                codes.insert(QByteArray(attr(f, "numFmtId")).toInt(), u(attr(f, "formatCode")));
        for (pugi::xml_node xf = child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
            if (!is(xf, "xf"))
                continue;
            const int id = QByteArray(attr(xf, "numFmtId")).toInt();
            dateStyles_.push_back(isDateFormat(id, codes.value(id)));
        }
        return {};
    }

    QString loadShared()
    {
        QByteArray data;
        pugi::xml_document doc;
        if (QString e = load(sharedPart_, &data, &doc); !e.isEmpty())
            return e;
        pugi::xml_node sst = child(doc, "sst");
        if (QByteArray(attr(sst, "uniqueCount")).toLongLong() > limits_.sharedStrings)
            return tooManyStrings(path_, limits_.sharedStrings);
        for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling()) {
            if (!is(si, "si"))
                continue;
            if (shared_.size() >= limits_.sharedStrings)
                return tooManyStrings(path_, limits_.sharedStrings);
            shared_ << itemText(si);
        }
        return {};
    }

    QString value(pugi::xml_node c, Cell* cell) const
    {
        const char* t = attr(c, "t");
        pugi::xml_node v = child(c, "v");
        if (std::strcmp(t, "inlineStr") == 0) {
            cell->text = itemText(child(c, "is"));
        } else if (!v) {
            return {}; // a formatted blank
        } else if (std::strcmp(t, "s") == 0) {
            bool ok = false;
            const qint64 i = QByteArray(v.text().get()).trimmed().toLongLong(&ok);
            if (!ok || i < 0 || i >= shared_.size())
                return corrupt(path_, QStringLiteral("texto compartilhado inexistente (%1).").arg(u(v.text().get())));
            cell->text = shared_[qsizetype(i)];
        } else if (std::strcmp(t, "str") == 0 || std::strcmp(t, "e") == 0) {
            cell->text = u(v.text().get());
        } else if (std::strcmp(t, "d") == 0) {
            const QDateTime dt = QDateTime::fromString(u(v.text().get()).trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid())
                return corrupt(path_, QStringLiteral("data inválida \"%1\".").arg(u(v.text().get())));
            cell->type = CellType::Date;
            cell->number = serialOf(dt.date(), dt.time());
            return {};
        } else {
            bool ok = false;
            const double n = QByteArray(v.text().get()).trimmed().toDouble(&ok);
            if (!ok)
                return corrupt(path_, QStringLiteral("número inválido \"%1\".").arg(u(v.text().get())));
            cell->type = CellType::Number;
            cell->number = n;
            const qsizetype s = QByteArray(attr(c, "s")).toLongLong();
            if (std::strcmp(t, "b") != 0 && s >= 0 && size_t(s) < dateStyles_.size() && dateStyles_[size_t(s)]) {
                cell->type = CellType::Date;
                if (date1904_)
                    cell->number += 1462;
            }
            return {};
        }
        cell->type = cell->text.isEmpty() ? CellType::Empty : CellType::Text;
        return {};
    }

    QString path_;
    ReadLimits limits_;
    zip_t* zip_ = nullptr;
    qint64 total_ = 0;
    bool date1904_ = false;
    QStringList parts_;
    QString sharedPart_;
    bool sharedLoaded_ = false;
    QStringList shared_;
    std::vector<bool> dateStyles_;
};

} // namespace

std::unique_ptr<Workbook::Source> openXlsx(const QString& path, const ReadLimits& limits, QString* error)
{
    auto s = std::make_unique<XlsxSource>(path, limits);
    *error = s->open();
    return s;
}

} // namespace qor::sheet::detail
