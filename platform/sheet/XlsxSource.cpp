// .xlsx cells through libzip and pugixml.
#include "platform/failure/Failure.h"
#include "platform/sheet/SheetReadSupport.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <atomic>
#include <functional>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>

namespace qor::sheet {
namespace {
std::atomic<qint64> gPartBytesRead{0};
}

qint64 testing::partBytesRead()
{
    return gPartBytesRead.load();
}
} // namespace qor::sheet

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

// Why libzip failed, in Portuguese: the system's reason for a failed file call, else its own code.
QString zipWhy(const zip_error_t* e)
{
    const int system = zip_error_system_type(e) == ZIP_ET_SYS ? zip_error_code_system(e) : 0;
    if (system != 0)
        return SystemErrorText(system) + '.';
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("não é um arquivo compactado (zip).");
    case ZIP_ER_INCONS:
        return QStringLiteral("estrutura do arquivo compactado inconsistente.");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
        return QStringLiteral("conteúdo compactado danificado.");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("método de compactação não suportado.");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("o conteúdo está criptografado.");
    case ZIP_ER_MEMORY:
        return QStringLiteral("memória insuficiente.");
    case ZIP_ER_NOENT:
        return QStringLiteral("parte não encontrada no arquivo.");
    default:
        return QStringLiteral("erro %1 da biblioteca zip.").arg(zip_error_code_zip(e));
    }
}

// Texts carry characters XML cannot hold as "_xHHHH_" (a literal "_x" as "_x005F_x").
void decodeEscapes(QString& text)
{
    if (!text.contains(u"_x"))
        return;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    text = out;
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
            const QString why = zipWhy(&ze);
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
        qint32 lastRow = 0;
        int lastCol = 0;
        qint64 cells = 0, rowElements = 0;
        QString failure;
        // One cell as it is gathered.
        QString v, inlineText;
        QString* collect = nullptr; // text of the element being read, which may come in pieces
        bool hasV = false, hasF = false, inCell = false, inInline = false;
        int phonetic = 0;
        qint32 cr = 0;
        int cc = 0;
        QString tAttr, sAttr;
        auto handle = [&](QXmlStreamReader& x) -> bool {
            switch (x.tokenType()) {
            case QXmlStreamReader::StartElement: {
                const QStringView name = x.name();
                if (name == u"row") {
                    const QStringView r = x.attributes().value(QStringLiteral("r"));
                    bool ok = true;
                    const qint64 n = r.isEmpty() ? qint64(lastRow) + 1 : r.toLongLong(&ok);
                    if (!ok || n < 1) {
                        failure = corrupt(path_, QStringLiteral("linha inválida na planilha \"%1\".").arg(sheetName));
                        return false;
                    }
                    // Every row element counts, stored or not: a file of empty ones is refused as fast.
                    if (n > limits_.rows || ++rowElements > limits_.rows) {
                        failure = tooManyRows(path_, sheetName, limits_.rows);
                        return false;
                    }
                    lastRow = qint32(n);
                    lastCol = 0;
                } else if (name == u"c") {
                    // Every cell element counts against the limit, an empty one too.
                    if (++cells > limits_.cells) {
                        failure = tooManyCells(path_, sheetName, limits_.cells);
                        return false;
                    }
                    const QXmlStreamAttributes a = x.attributes();
                    cr = lastRow;
                    cc = lastCol + 1;
                    const QStringView ref = a.value(QStringLiteral("r"));
                    if (!ref.isEmpty() && !parseRef(ref.toLatin1().constData(), &cr, &cc)) {
                        failure = corrupt(path_, QStringLiteral("endereço de célula inválido \"%1\".").arg(ref));
                        return false;
                    }
                    if (cr > limits_.rows) {
                        failure = tooManyRows(path_, sheetName, limits_.rows);
                        return false;
                    }
                    lastCol = cc;
                    tAttr = a.value(QStringLiteral("t")).toString();
                    sAttr = a.value(QStringLiteral("s")).toString();
                    v.clear();
                    inlineText.clear();
                    hasV = hasF = false;
                    inCell = true;
                } else if (inCell && name == u"f") {
                    hasF = true;
                } else if (inCell && name == u"v") {
                    hasV = true;
                    collect = &v;
                } else if (inCell && name == u"is") {
                    inInline = true;
                } else if (inInline && name == u"rPh") {
                    ++phonetic;
                } else if (inInline && !phonetic && name == u"t") {
                    collect = &inlineText;
                }
                break;
            }
            case QXmlStreamReader::Characters:
                if (collect)
                    collect->append(x.text());
                break;
            case QXmlStreamReader::EndElement: {
                const QStringView name = x.name();
                collect = nullptr;
                if (name == u"rPh") {
                    --phonetic;
                } else if (name == u"is") {
                    inInline = false;
                } else if (name == u"c" && inCell) {
                    inCell = false;
                    // An empty value is a result only as an empty text; a writer that calculates
                    // nothing leaves one for every formula.
                    if (hasF && (!hasV || (v.trimmed().isEmpty() && tAttr != u"str"))) {
                        failure = formulaWithoutResult(path_, sheetName, cr, cc);
                        return false;
                    }
                    Cell cell;
                    failure = value(tAttr, sAttr, hasV ? &v : nullptr, inlineText, &cell);
                    if (!failure.isEmpty())
                        return false;
                    if (cell.type == CellType::Empty)
                        break;
                    if (tAttr == u"e")
                        out->markUnreadable(path_, cr, cc, Sheet::Flaw::ErrorValue);
                    out->add(cr, cc, std::move(cell));
                }
                break;
            }
            default:
                break;
            }
            return true;
        };
        if (QString e = stream(parts_[index - 1], handle); !e.isEmpty())
            return e;
        return failure;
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
            return corrupt(path_, zipWhy(zip_get_error(zip_)));
        if (st.size > zip_uint64_t(limits_.partBytes) || qint64(st.size) + total_ > limits_.totalBytes)
            return tooLarge(path_, st.size > zip_uint64_t(limits_.partBytes) ? limits_.partBytes : limits_.totalBytes);
        total_ += qint64(st.size);
        zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(at), 0);
        if (!f)
            return corrupt(path_, zipWhy(zip_get_error(zip_)));
        data->resize(qsizetype(st.size));
        const zip_int64_t got = st.size ? zip_fread(f, data->data(), st.size) : 0;
        const QString why = got < 0 ? zipWhy(zip_file_get_error(f)) : QString();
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
        QString failure, text;
        int phonetic = 0;
        bool inItem = false, collect = false;
        auto handle = [&](QXmlStreamReader& x) -> bool {
            if (x.isStartElement()) {
                const QStringView name = x.name();
                if (name == u"sst") {
                    if (x.attributes().value(QStringLiteral("uniqueCount")).toLongLong() > limits_.sharedStrings) {
                        failure = tooManyStrings(path_, limits_.sharedStrings);
                        return false;
                    }
                } else if (name == u"si") {
                    if (shared_.size() >= limits_.sharedStrings) {
                        failure = tooManyStrings(path_, limits_.sharedStrings);
                        return false;
                    }
                    inItem = true;
                    text.clear();
                } else if (name == u"rPh") {
                    ++phonetic;
                } else if (inItem && !phonetic && name == u"t") {
                    collect = true;
                }
            } else if (x.isCharacters()) {
                if (collect)
                    text += x.text();
            } else if (x.isEndElement()) {
                const QStringView name = x.name();
                collect = false;
                if (name == u"rPh") {
                    --phonetic;
                } else if (name == u"si" && inItem) {
                    inItem = false;
                    decodeEscapes(text);
                    shared_ << text;
                }
            }
            return true;
        };
        if (QString e = stream(sharedPart_, handle); !e.isEmpty())
            return e;
        return failure;
    }

    // Reads a part through a streaming parser, so that memory follows the cells kept rather than
    // the size of the part. `handle` sees every token and returns false to stop.
    QString stream(const QString& part, const std::function<bool(QXmlStreamReader&)>& handle)
    {
        const zip_int64_t at = zip_name_locate(zip_, part.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
        if (at < 0)
            return corrupt(path_, QStringLiteral("falta a parte \"%1\".").arg(part));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(at), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return corrupt(path_, zipWhy(zip_get_error(zip_)));
        if (st.size > zip_uint64_t(limits_.partBytes) || qint64(st.size) + total_ > limits_.totalBytes)
            return tooLarge(path_, st.size > zip_uint64_t(limits_.partBytes) ? limits_.partBytes : limits_.totalBytes);
        total_ += qint64(st.size);
        zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(at), 0);
        if (!f)
            return corrupt(path_, zipWhy(zip_get_error(zip_)));
        QXmlStreamReader x;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        qint64 read = 0;
        bool more = true;
        QString failure;
        while (failure.isEmpty()) {
            const QXmlStreamReader::TokenType token = x.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (x.error() == QXmlStreamReader::PrematureEndOfDocumentError && more) {
                    const zip_int64_t got = zip_fread(f, chunk.data(), zip_uint64_t(chunk.size()));
                    gPartBytesRead += qMax<zip_int64_t>(got, 0);
                    if (got < 0) {
                        failure = corrupt(path_, zipWhy(zip_file_get_error(f)));
                    } else if (got == 0) {
                        more = false;
                    } else if ((read += got) > qint64(st.size)) {
                        failure = corrupt(path_, QStringLiteral("a parte \"%1\" é maior que o declarado.").arg(part));
                    } else {
                        x.addData(QByteArray(chunk.constData(), qsizetype(got)));
                    }
                    continue;
                }
                failure = corrupt(path_, QStringLiteral("XML inválido em \"%1\" (%2).").arg(part, x.errorString()));
                break;
            }
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (!handle(x))
                break;
            if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                failure = corrupt(path_, QStringLiteral("XML inválido em \"%1\" (%2).").arg(part, x.errorString()));
        }
        zip_fclose(f);
        return failure;
    }

    QString value(const QString& t, const QString& style, const QString* v, const QString& inlineText, Cell* cell) const
    {
        if (t == u"inlineStr") {
            cell->text = inlineText;
            decodeEscapes(cell->text);
        } else if (!v) {
            return {}; // a formatted blank
        } else if (t == u"s") {
            bool ok = false;
            const qint64 i = v->trimmed().toLongLong(&ok);
            if (!ok || i < 0 || i >= shared_.size())
                return corrupt(path_, QStringLiteral("texto compartilhado inexistente (%1).").arg(*v));
            cell->text = shared_[qsizetype(i)];
        } else if (t == u"str" || t == u"e") {
            cell->text = *v;
            decodeEscapes(cell->text);
        } else if (t == u"d") {
            const QDateTime dt = QDateTime::fromString(v->trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid())
                return corrupt(path_, QStringLiteral("data inválida \"%1\".").arg(*v));
            cell->type = CellType::Date;
            cell->number = serialOf(dt.date(), dt.time());
            return {};
        } else {
            bool ok = false;
            const double n = v->trimmed().toDouble(&ok);
            if (!ok)
                return corrupt(path_, QStringLiteral("número inválido \"%1\".").arg(*v));
            cell->type = CellType::Number;
            cell->number = n;
            const qint64 s = style.toLongLong();
            if (t != u"b" && s >= 0 && quint64(s) < dateStyles_.size() && dateStyles_[size_t(s)]) {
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
