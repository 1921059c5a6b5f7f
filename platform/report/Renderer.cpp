/*
 * Lays a template's bands over the rows of one SELECT and paints them on a paged device. An Engine
 * is compiled once and then run twice over the same statement: the first run has no painter and
 * only counts pages, so the second can print the total. Within a run each row goes from the
 * statement into the sums and, when painting, a row buffer, then down through layRow, emitBand,
 * draw and paintItem, which share the page position y_. Errors inside the engine travel as Failed
 * and leave Check and Render as a text; an empty text means success.
 */
#include "platform/report/Renderer.h"

#include "platform/clock/Clock.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"
#include "platform/paths/TempFile.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace qor::report {

namespace {

// Tolerance in mm when heights are compared. Heights are added up as doubles: 0.1 + 0.2 comes out
// slightly above 0.3, and a band that fits exactly would otherwise go to a new page.
constexpr double kEpsilon = 0.001;

// Thrown by Engine::fail with the bare message; the catching function puts the report's name
// before it through withSource.
struct Failed {
    QString text;
};

// The statement's first word, after blanks and comments.
QString firstKeyword(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == "--") {
            // A line comment without a line end runs to the end of the text; the keyword is then
            // empty and compile() refuses the query.
            const qsizetype e = sql.indexOf('\n', i);
            i = e < 0 ? n : e + 1;
        } else if (sql.mid(i, 2) == "/*") {
            const qsizetype e = sql.indexOf("*/", i + 2);
            i = e < 0 ? n : e + 2;
        } else {
            break;
        }
    }
    // Stops at the first character that is no letter or underscore: "select*" gives "SELECT", and
    // a query that starts with "(" gives an empty text.
    qsizetype j = i;
    while (j < n && (sql[j].isLetter() || sql[j] == '_'))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

// An item ready to paint: fields resolved to row columnSlots, its font and metrics for the device.
struct PaintItem {
    // Points into the template, which must outlive the engine.
    const Item* item = nullptr;
    QVector<int> columnSlots; // per segment: the row slot of a field, else -1
    QFont font;
    // Empty until prepareFonts() runs, since metrics depend on the device; the counting pass does
    // not need them.
    std::optional<QFontMetricsF> metrics;
    bool keepWhole = false; // shows amounts: never cut, drawn smaller where it has no room
};

// Numbers and sums are never cut: a cut amount reads as another amount.
bool showsAmounts(const Item& it)
{
    // Literals do not decide: "Total: " followed by a sum counts as an amount, an item of literals
    // alone does not, and one text field among the segments makes the whole item ordinary text
    // that may be cut.
    bool any = false;
    for (const Segment& s : it.segments) {
        if (s.kind == Segment::Literal)
            continue;
        if (s.kind == Segment::Aggregate || s.kind == Segment::Page || s.kind == Segment::Pages ||
            ((s.kind == Segment::Field || s.kind == Segment::Parameter) && s.format.isNumber()))
            any = true;
        else
            return false;
    }
    return any;
}

// Trailing blanks of fixed-width fields are no part of the value shown.
QString withoutTrailingBlanks(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    text.truncate(n);
    return text;
}

// A template band with its items made ready. The pointer is null until compile() fills it, and the
// height functions read it unchecked, so run() needs compile() first.
struct PaintBand {
    const Band* band = nullptr;
    QVector<PaintItem> items;
};

// Holds the template, database and parameters by reference, so they must outlive it. Call
// compile() once, then run() without a painter and run() with one; the page total shown in the
// second run is the one left by the first.
class Engine {
public:
    // The time is taken once here, so all pages show the same moment even when rendering goes past
    // midnight.
    Engine(const Template& t, db::Database& database, const ParamValues& params, const RenderOptions& options)
        : t_(t), db_(database), params_(params), now_(options.now.isValid() ? options.now : Clock::now())
    {
    }

    // Prepares the query and resolves every name; throws Failed.
    void compile()
    {
        try {
            stmt_.emplace(db_.prepareSingle(t_.query));
        } catch (const db::Error& e) {
            fail("consulta inválida: " + e.text());
        }
        // WITH can also head an INSERT, UPDATE or DELETE, so the keyword alone is not enough and
        // the statement itself is asked whether it only reads. A statement without columns has
        // nothing to lay out.
        const QString word = firstKeyword(t_.query);
        if ((word != "SELECT" && word != "WITH") || !stmt_->isReadOnly() || stmt_->columnCount() == 0)
            fail("a consulta deve ser uma única instrução SELECT, somente de leitura");

        for (auto it = params_.begin(); it != params_.end(); ++it)
            if (t_.parameterIndex(it.key()) < 0)
                fail("parâmetro desconhecido \"" + it.key() + "\"");
        // Values go in template order, so parameterIndex() also indexes paramValues_. Names match
        // without regard to case; a parameter not given keeps its default, and of two keys that
        // differ only in case the later one in the map's order wins.
        for (const Parameter& p : t_.parameters) {
            QVariant v = p.defaultValue;
            for (auto it = params_.begin(); it != params_.end(); ++it)
                if (it.key().compare(p.name, Qt::CaseInsensitive) == 0)
                    v = it.value();
            paramValues_.push_back(v);
        }
        // Query parameters count from 1 and their names carry a leading mark: ":Cliente" is looked
        // up as "Cliente". Nameless ones and the "?" forms are refused, as they could not be
        // matched to a declared parameter.
        for (int i = 1; i <= stmt_->parameterCount(); ++i) {
            const QString name = stmt_->parameterName(i);
            if (name.size() < 2 || name[0] == '?')
                fail("a consulta só aceita parâmetros com nome (:Nome)");
            const int index = t_.parameterIndex(name.mid(1));
            if (index < 0)
                fail("parâmetro da consulta não declarado \"" + name.mid(1) + "\"");
            bindings_.push_back(index);
        }

        for (const Group& g : t_.groups)
            groupColumns_.push_back(column(g.field));
        // -1 marks an aggregate without a field, which counts rows instead of adding values.
        for (const Aggregate& a : t_.aggregates)
            aggregateColumns_.push_back(a.field.isEmpty() ? -1 : column(a.field));
        aggregates_.resize(t_.aggregates.size());
        counts_.resize(t_.aggregates.size());

        // Building the bands also fills rowColumns_, so all of them must be built before the first
        // row is read: readRow() sizes its buffers from that list.
        reportHeader_ = band(t_.reportHeader);
        pageHeader_ = band(t_.pageHeader);
        detail_ = band(t_.detail);
        reportFooter_ = band(t_.reportFooter);
        pageFooter_ = band(t_.pageFooter);
        for (const Group& g : t_.groups) {
            groupHeaders_.push_back(band(g.header));
            groupFooters_.push_back(band(g.footer));
        }
    }

    // One pass over the rows. Without a painter it only lays the pages out and counts them.
    // A row is laid out once the next one is read: then the footers that close after it are
    // known and go over to a new page together with it, so no page starts with a lone footer.
    void run(QPagedPaintDevice& device, QPainter* painter)
    {
        painter_ = painter;
        device_ = &device;
        // Template measures are in mm and the device works in dots per inch: at 1200 dpi one mm is
        // 1200 / 25.4, about 47.24 pixels. The page height is turned back into mm, so all layout
        // is done in mm and only painting scales.
        sx_ = device.logicalDpiX() / 25.4;
        sy_ = device.logicalDpiY() / 25.4;
        pageHeight_ = device.height() / sy_;
        if (painter) {
            ranges_ = device.pageRanges();
            prepareFonts(&device);
        }
        // Everything the earlier pass changed starts again here, except pages_, which the painting
        // pass still has to print.
        page_ = 0;
        anyPainted_ = false;
        rowNumber_ = 0;
        for (QVector<QVariant>& r : rows_)
            r.clear();
        // A page footer needs a row to point at even when no band has been emitted yet.
        lastRow_ = &rows_[0];
        resetAggregates(0);
        // The earlier pass left the statement behind its last row; it goes back to the start
        // before values are bound again.
        stmt_->reset();
        for (int i = 0; i < bindings_.size(); ++i)
            stmt_->bind(i + 1, paramValues_[bindings_[i]]);

        const int levels = int(t_.groups.size());
        QVector<QVariant> keys(levels), nextKeys(levels);
        int cur = 0;
        bool have = stmt_->step();
        if (have) {
            readRow(&keys, cur);
            accumulate();
        }
        // Starts at 0, so the first row opens the headers of all levels.
        int opened = 0; // the first level whose header the current row opens
        bool first = true;
        while (have) {
            // Buffers turn 0, 1, 2, 0. While row 1 is laid out, row 2 is already read and a page
            // footer may still show row 0; with two buffers the read-ahead would overwrite it.
            const int next = (cur + 1) % 3;
            const bool more = stmt_->step();
            // Stays 0 after the last row, so all group footers close. Otherwise it is the
            // outermost level whose key changes: with groups region and city, (N, A) to (N, B)
            // gives 1 and closes the city only; (N, B) to (S, B) gives 0 and closes both, though
            // the city is equal. Equal keys give the number of levels, which closes none.
            int closing = 0; // footers from this level inward close after the current row
            if (more) {
                readRow(&nextKeys, next);
                closing = levels;
                for (int l = 0; l < levels; ++l)
                    if (!sameKey(keys[l], nextKeys[l])) {
                        closing = l;
                        break;
                    }
            }
            // Must come before the sums take in the row read ahead, or the footers would include a
            // row of the next group.
            layRow(&rows_[cur], first, opened, closing, !more);
            if (more) {
                // An aggregate of level 0 runs over the whole report and level l + 1 belongs to
                // group l. With closing = 1, levels from 2 up restart while the report's and the
                // outer group's sums go on. The statement already stands on the next row, which
                // accumulate() then adds.
                resetAggregates(closing + 1);
                accumulate();
                keys.swap(nextKeys);
                opened = closing;
                cur = next;
            }
            first = false;
            have = more;
        }
        // Reached only when the query gave no rows: the report still gets one page with its
        // headers and the report footer, its fields empty.
        if (page_ == 0)
            startPage(&rows_[cur]);
        emitBand(reportFooter_, &rows_[cur]);
        finishPage();
        pages_ = page_;
    }

    int pages() const { return pages_; }

private:
    const Template& t_;
    db::Database& db_;
    const ParamValues& params_;
    QDateTime now_;
    std::optional<db::Statement> stmt_;
    QVector<QVariant> paramValues_; // by template parameter
    QVector<int> bindings_;         // by query parameter: the template parameter bound
    QVector<int> groupColumns_;
    QVector<int> aggregateColumns_;
    // aggregates_ and counts_ run parallel to the template's aggregates.
    QVector<Decimal> aggregates_;
    QVector<qint64> counts_;
    QVector<int> rowColumns_; // query column of each row slot
    // The row before, the row laid out and the row read ahead, by turns (painting pass only).
    std::array<QVector<QVariant>, 3> rows_;
    const QVector<QVariant>* lastRow_ = nullptr; // the row of the last band drawn
    PaintBand reportHeader_, pageHeader_, detail_, reportFooter_, pageFooter_;
    QVector<PaintBand> groupHeaders_, groupFooters_;

    QPainter* painter_ = nullptr;
    QPagedPaintDevice* device_ = nullptr;
    QPageRanges ranges_;
    double sx_ = 1, sy_ = 1; // device pixels per mm
    double pageHeight_ = 0;  // mm
    int page_ = 0, pages_ = 0;
    // contentTop_ is where the body starts below the headers; while y_ equals it the page has no
    // body yet, and breaking there would leave an empty page.
    double y_ = 0, contentTop_ = 0; // mm from the top of the printable area
    // paintingPage_ is false throughout the counting pass and on pages outside the device's page
    // range.
    bool paintingPage_ = false, anyPainted_ = false;
    qint64 rowNumber_ = 0;
    // Font last given to the painter, compared by address; null makes the next text set its font
    // again.
    const QFont* currentFont_ = nullptr;
    // Line width in mm last set, 0 after the plain pen of texts, -1 when not known.
    double currentPen_ = -1;

    [[noreturn]] static void fail(const QString& text) { throw Failed{text}; }

    // Called while compiling, so a field the query does not return is reported before any page is
    // started.
    int column(const QString& field) const
    {
        const int c = stmt_->columnIndex(field);
        if (c < 0)
            fail("campo desconhecido \"" + field + "\" (a consulta não o traz)");
        return c;
    }

    // Items that show the same query column share one slot, so its value is read once per row.
    int slot(int queryColumn)
    {
        const int s = int(rowColumns_.indexOf(queryColumn));
        if (s >= 0)
            return s;
        rowColumns_.push_back(queryColumn);
        return int(rowColumns_.size() - 1);
    }

    PaintBand band(const Band& b)
    {
        PaintBand out;
        out.band = &b;
        for (const Item& it : b.items) {
            PaintItem pi;
            pi.item = &it;
            pi.keepWhole = showsAmounts(it);
            // One entry per segment, -1 included, because itemText() walks segments and slots with
            // the same index.
            for (const Segment& s : it.segments)
                pi.columnSlots.push_back(s.kind == Segment::Field ? slot(column(s.text)) : -1);
            out.items.push_back(std::move(pi));
        }
        return out;
    }

    // Metrics are made for the device, so text widths come out in its pixels. The painter is new
    // in this pass, so the remembered font and pen are forgotten too.
    void prepareFonts(QPagedPaintDevice* device)
    {
        const auto prepare = [&](PaintBand& b) {
            for (PaintItem& pi : b.items) {
                const FontSpec& f = pi.item->font;
                pi.font = QFont(f.family);
                pi.font.setPointSizeF(f.size);
                pi.font.setBold(f.bold);
                pi.font.setItalic(f.italic);
                pi.metrics.emplace(pi.font, device);
            }
        };
        for (PaintBand* b : {&reportHeader_, &pageHeader_, &detail_, &reportFooter_, &pageFooter_})
            prepare(*b);
        for (PaintBand& b : groupHeaders_)
            prepare(b);
        for (PaintBand& b : groupFooters_)
            prepare(b);
        currentFont_ = nullptr;
        currentPen_ = -1;
    }

    // Rows with NULL keys form one group, apart from any value. Values of different types are
    // compared as texts, so an integer 5 and a text "5" stay in the same group.
    static bool sameKey(const QVariant& a, const QVariant& b)
    {
        const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
        if (an || bn)
            return an == bn;
        if (a.typeId() == b.typeId())
            return a == b;
        return a.toString() == b.toString();
    }

    // Opening a group of a level restarts its sums and those of the levels inside it.
    void resetAggregates(int fromLevel)
    {
        for (int i = 0; i < t_.aggregates.size(); ++i)
            if (t_.aggregates[i].level >= fromLevel) {
                aggregates_[i] = Decimal();
                counts_[i] = 0;
            }
    }

    // Adds the row the statement stands on, so it must run before the next step. NULL and empty
    // texts add nothing. A text that is no number ends the report; as the counting pass adds up
    // too, that happens before anything is painted.
    void accumulate()
    {
        for (int i = 0; i < aggregateColumns_.size(); ++i) {
            ++counts_[i];
            const int c = aggregateColumns_[i];
            if (c < 0)
                continue;
            const QVariant v = stmt_->column(c);
            Decimal d;
            bool bad = false;
            if (Decimal::fromValue(v, &d, &bad))
                aggregates_[i] += d;
            else if (bad)
                fail(QStringLiteral("valor não numérico \"%1\" no campo \"%2\" (linha %3)")
                         .arg(v.toString(), t_.aggregates[i].field)
                         .arg(rowNumber_));
        }
    }

    // Reads the group keys and, when painting, the values of the row the statement stands on.
    void readRow(QVector<QVariant>* keys, int buffer)
    {
        // Counted before accumulate() runs, so its error names the right row, the first being 1.
        // Keys are read in both passes because page breaks depend on them; the shown values are
        // copied only for painting, before the statement moves on.
        ++rowNumber_;
        for (int l = 0; l < keys->size(); ++l)
            (*keys)[l] = stmt_->column(groupColumns_[l]);
        if (painter_) {
            QVector<QVariant>& row = rows_[buffer];
            row.resize(rowColumns_.size());
            for (int s = 0; s < rowColumns_.size(); ++s)
                row[s] = stmt_->column(rowColumns_[s]);
        }
    }

    // A negative height counts as none, in line with emitBand(), which skips such bands.
    static double height(const PaintBand& b) { return std::max(0.0, b.band->height); }

    // The headers the row opens, the row, and the footers that close after it. They start a page
    // together when they do not fit, so a footer always has its group's last row above it.
    void layRow(const QVector<QVariant>* row, bool first, int opened, int closing, bool last)
    {
        const int levels = int(t_.groups.size());
        if (page_ == 0)
            startPage(row); // after the first row is read: headers may show its fields
        // A new outermost group starts its own page, but not on the report's first row nor when
        // the page has no body yet, which would leave a blank page.
        if (!first && opened == 0 && levels > 0 && t_.groups[0].pageBreak && y_ > contentTop_ + kEpsilon)
            breakPage(row);
        double opening = height(detail_);
        for (int l = opened; l < levels; ++l)
            opening += height(groupHeaders_[l]);
        double together = opening;
        for (int l = closing; l < levels; ++l)
            together += height(groupFooters_[l]);
        if (last)
            together += height(reportFooter_);
        // Footers are kept with the row only if the whole block fits an empty page. With a 200 mm
        // body, 30 mm of headers and row and 180 mm of footers make 210 mm, so only the 30 mm are
        // asked for and each footer finds its own place in emitBand().
        ensure(together <= bodyBottom() - contentTop_ + kEpsilon ? together : opening, row);
        for (int l = opened; l < levels; ++l)
            emitBand(groupHeaders_[l], row);
        emitBand(detail_, row);
        // Footers close from the innermost level outwards, the reverse of the headers.
        for (int l = levels - 1; l >= closing; --l)
            emitBand(groupFooters_[l], row);
    }

    // The page footer's room is kept free on all pages: a 277 mm page with a 10 mm footer has its
    // body end at 267 mm.
    double bodyBottom() const { return pageHeight_ - pageFooter_.band->height; }

    void startPage(const QVector<QVariant>* row)
    {
        ++page_;
        y_ = 0;
        paintingPage_ = painter_ && (ranges_.isEmpty() || ranges_.contains(page_));
        if (paintingPage_) {
            // The device already stands on its first page, so a new one is asked for only after
            // something was painted. With a range of 3 to 4, pages 1 and 2 are laid out unpainted
            // and page 3 goes onto the first sheet.
            if (anyPainted_ && !device_->newPage())
                fail("não foi possível começar uma nova página");
            anyPainted_ = true;
        }
        // Headers go through draw() and not emitBand(): they must neither cause a page break while
        // a page is being started nor become the last row that the footer shows.
        if (page_ == 1)
            draw(reportHeader_, row);
        draw(pageHeader_, row);
        contentTop_ = y_;
    }

    // The page footer shows the last row drawn before it.
    void finishPage()
    {
        const double top = y_;
        // The footer sits at the bottom however little the body holds.
        y_ = bodyBottom();
        draw(pageFooter_, lastRow_);
        y_ = top;
    }

    void breakPage(const QVector<QVariant>* row)
    {
        finishPage();
        startPage(row);
    }

    // Starts a page when `height` does not fit below what the page holds already.
    void ensure(double height, const QVector<QVariant>* row)
    {
        // The second condition lets a band taller than the body be drawn on an empty page; without
        // it a blank page would come before it.
        if (y_ + height > bodyBottom() + kEpsilon && y_ > contentTop_ + kEpsilon)
            breakPage(row);
    }

    void emitBand(const PaintBand& b, const QVector<QVariant>* row)
    {
        if (b.band->height <= 0)
            return;
        ensure(b.band->height, row);
        draw(b, row);
        // Set after ensure(), so a break made there still shows the row before in the closing
        // page's footer.
        lastRow_ = row;
    }

    // Paints a band at the current height and moves below it.
    void draw(const PaintBand& b, const QVector<QVariant>* row)
    {
        if (b.band->height <= 0)
            return;
        if (paintingPage_) {
            for (const PaintItem& pi : b.items)
                paintItem(pi, row);
        }
        // Moves on even when nothing is painted, so both passes break pages at the same rows and
        // the counted total holds.
        y_ += b.band->height;
    }

    void setPen(double widthMm)
    {
        if (widthMm == currentPen_)
            return;
        currentPen_ = widthMm;
        QPen pen(Qt::black);
        pen.setWidthF(widthMm * sx_);
        painter_->setPen(pen);
    }

    void paintItem(const PaintItem& pi, const QVector<QVariant>* row)
    {
        const Item& it = *pi.item;
        // Item coordinates are relative to the band, whose top is y_.
        const double top = y_ + it.y;
        if (it.kind == Item::Line) {
            setPen(it.lineWidth);
            painter_->drawLine(QPointF(it.x * sx_, top * sy_), QPointF(it.x2 * sx_, (y_ + it.y2) * sy_));
            return;
        }
        if (it.kind == Item::Box) {
            setPen(it.lineWidth);
            painter_->setBrush(Qt::NoBrush);
            painter_->drawRect(QRectF(it.x * sx_, top * sy_, it.w * sx_, it.h * sy_));
            return;
        }
        QString text = itemText(pi, row);
        if (text.isEmpty())
            return;
        const QFont* font = &pi.font;
        const QFontMetricsF* metrics = &*pi.metrics;
        const double width = it.w * sx_;
        double advance = metrics->horizontalAdvance(text);
        std::optional<QFont> smaller;
        std::optional<QFontMetricsF> smallerMetrics;
        if (advance > width && pi.keepWhole) {
            smaller.emplace(pi.font);
            // Starts from the size that fits in proportion, then goes down in tenths until the
            // measured text fits: 10 points, 500 pixels wide in 400, gives 8.0, so 7.9 is tried
            // first, then 7.8. It stops at 1 point, even if the text is still too wide.
            double size = pi.font.pointSizeF() * width / advance;
            do {
                size = std::floor(size * 10 - 1) / 10;
                smaller->setPointSizeF(std::max(size, 1.0));
                smallerMetrics.emplace(*smaller, device_);
                advance = smallerMetrics->horizontalAdvance(text);
            } while (advance > width && size > 1.0);
            font = &*smaller;
            metrics = &*smallerMetrics;
        } else if (advance > width) {
            text = metrics->elidedText(text, Qt::ElideRight, width);
            // Measured again, because alignment needs the width of the shortened text.
            advance = metrics->horizontalAdvance(text);
        }
        const QFontMetricsF& fm = *metrics;
        double x = it.x * sx_;
        if (it.align & Qt::AlignRight)
            x += width - advance;
        else if (it.align & Qt::AlignHCenter)
            x += (width - advance) / 2;
        // drawText() takes the baseline, not the top. The line is centred in the item: 60 pixels
        // high with a 40 pixel font of ascent 30 puts it 10 + 30 = 40 pixels below the top.
        const double baseline = top * sy_ + (it.h * sy_ - fm.height()) / 2 + fm.ascent();
        if (currentFont_ != font || smaller) {
            painter_->setFont(*font);
            // The smaller font is local to this call, so its address must not be remembered; null
            // makes the next item set its own.
            currentFont_ = smaller ? nullptr : font;
        }
        if (currentPen_ != 0) {
            painter_->setPen(Qt::black);
            currentPen_ = 0;
        }
        painter_->drawText(QPointF(x, baseline), text);
    }

    // Segments are joined with nothing between them: "Página ", 2, " de " and 5 read "Página 2 de
    // 5".
    QString itemText(const PaintItem& pi, const QVector<QVariant>* row) const
    {
        const QVector<Segment>& segs = pi.item->segments;
        if (segs.size() == 1)
            return segmentText(segs[0], pi.columnSlots[0], row);
        QString out;
        for (int i = 0; i < segs.size(); ++i)
            out += segmentText(segs[i], pi.columnSlots[i], row);
        return out;
    }

    QString segmentText(const Segment& s, int slot, const QVector<QVariant>* row) const
    {
        switch (s.kind) {
        case Segment::Literal:
            return s.text;
        case Segment::Field:
            // The row has no values when the query returned none; the field is then empty.
            return slot < row->size() ? withoutTrailingBlanks(s.format.apply(row->at(slot))) : QString();
        case Segment::Parameter:
            return s.format.apply(paramValues_[t_.parameterIndex(s.text)]);
        case Segment::Page:
            return QString::number(page_);
        case Segment::Pages:
            // Total left by the counting pass.
            return QString::number(pages_);
        case Segment::Date:
            return s.format.apply(now_);
        case Segment::Aggregate: {
            const Aggregate& a = t_.aggregates[s.aggregate];
            if (a.field.isEmpty())
                return s.format.isNumber() ? s.format.number(Decimal::fromInteger(counts_[s.aggregate]))
                                           : QString::number(counts_[s.aggregate]);
            if (s.format.isNumber())
                return s.format.number(aggregates_[s.aggregate]);
            // Nine optional decimals match Decimal's scale, so a sum without a pattern is shown in
            // full but without trailing zeros: 1234.500000000 reads "1234,5".
            static const Format plain = [] {
                Format f;
                Format::parse(QStringLiteral("0.#########"), &f);
                return f;
            }();
            return plain.number(aggregates_[s.aggregate]);
        }
        }
        return {};
    }
};

// Names only the template's file, without its folders.
QString withSource(const Template& t, const QString& text)
{
    return t.source.isEmpty() ? "Relatório: " + text : "Relatório " + QFileInfo(t.source).fileName() + ": " + text;
}

// A read transaction over both passes, so both see the same rows.
class ReadTransaction {
public:
    explicit ReadTransaction(db::Database& d) : db_(d)
    {
        // A transaction the caller already opened is used as it is and left open; only one begun
        // here is ended here.
        if (!db_.inTransaction()) {
            db_.exec("BEGIN");
            own_ = true;
        }
    }
    ~ReadTransaction()
    {
        // Nothing was written, so rolling back is enough to end it.
        if (own_)
            db_.rollback();
    }

private:
    db::Database& db_;
    bool own_ = false;
};

} // namespace

// Compiles without reading rows, so it reports a bad query, parameter or field name, but not
// values that only show up while rendering.
QString Check(const Template& t, db::Database& database, const ParamValues& params)
{
    try {
        Engine e(t, database, params, {});
        e.compile();
    } catch (const Failed& f) {
        return withSource(t, f.text);
    }
    return {};
}

QString Render(const Template& t, db::Database& database, const ParamValues& params, QPagedPaintDevice& device,
               const RenderOptions& options, int* pages)
{
    try {
        // Declared before the engine, so the engine and its statement are gone before the
        // transaction ends.
        ReadTransaction tx(database);
        Engine e(t, database, params, options);
        e.compile();
        // Must come before the counting pass, since page height decides the breaks, and before the
        // painter begins.
        if (options.applyPageSetup)
            device.setPageLayout(t.pageLayout());
        e.run(device, nullptr);
        QPainter painter;
        if (!painter.begin(&device))
            return withSource(t, "não foi possível começar a pintura");
        // The same engine as in the counting pass, because it carries the page total.
        e.run(device, &painter);
        if (!painter.end())
            return withSource(t, "não foi possível terminar a pintura");
        // Written only on success; after an error the caller's value is unchanged.
        if (pages)
            *pages = e.pages();
    } catch (const Failed& f) {
        return withSource(t, f.text);
    } catch (const db::Error& e) {
        return withSource(t, e.text());
    }
    return {};
}

QString RenderPdf(const Template& t, const QString& databasePath, const ParamValues& params, const QString& pdfPath,
                  const RenderOptions& options, int* pages)
{
    db::Database database;
    try {
        database = db::Database::open(databasePath, db::Key(), db::Mode::ReadOnly);
    } catch (const db::Error& e) {
        return e.text();
    }
    // Owner-only under a hidden unpredictable name, renamed over the target when complete.
    paths::TempFile temp(pdfPath, QStringLiteral("gerando"));
    // The descriptor belongs to temp, so QFile is told not to close it: commit() still comes after
    // file.close().
    QFile file;
    if (!temp.isOpen() || !file.open(temp.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return "Não foi possível gravar " + pdfPath + ": " + SystemErrorText(temp.error());
    QString err;
    {
        // The writer lives in its own block, so it is gone before the file under it is flushed and
        // closed.
        QPdfWriter writer(&file);
        writer.setTitle(t.title);
        writer.setCreator(QStringLiteral("Qor_Corp"));
        err = Render(t, database, params, writer, options, pages);
    }
    if (!err.isEmpty())
        return err; // the file is left as it was
    // Buffered data may reach the disk only now. Without this test a full disk could put a cut-off
    // PDF in place of the target.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return "Não foi possível gravar " + pdfPath + ": " + FileErrorText(file);
    file.close();
    return temp.commit();
}

} // namespace qor::report
