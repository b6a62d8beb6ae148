/*
 * Turns a loaded report template into pages and hands them to a sink, a PDF file or a printer. A
 * Layout object does one pass. It resolves the data sources, walks each body node row by row with
 * group headers and footers, and builds each band's objects into PageItems. Building fits or wraps
 * text and pushes lower objects down when one grows. Layout then places the bands on pages and
 * splits long text documents across page breaks. Report holds the template, the bound sources, the
 * resolver and the variable callback. render runs a sinkless counting pass first when the template
 * needs TOTALPAGES. PagePainter draws each Page on a paged device.
 */
#include "report/engine.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "rtf/rtf.h"

namespace velm::report {

namespace {

// Width of the widest of the '\n'-separated lines, used to decide whether the font must shrink.
double widestLine(const QString& text, const QFontMetricsF& fm) {
  double w = 0;
  for (const QString& line : text.split(u'\n')) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

// Width of the widest whitespace-separated word, used to decide whether wrapping must also break
// inside words.
double widestWord(const QString& text, const QFontMetricsF& fm) {
  double w = 0;
  for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    w = std::max(w, fm.horizontalAdvance(word));
  return w;
}

}  // namespace

// Below this much room a band that must be split starts on the next page.
constexpr double kMinSplitRoom = 20;  // mm

// Acts as the Scope for expression evaluation, so template expressions read fields and variables
// through this pass's state.
class Layout : public Scope {
 public:
  // defaults_ is a copy, so the template language set here leaves the report's own defaults
  // untouched.
  Layout(Report& report, int totalPages, const PageSink* sink)
      : report_(report),
        spec_(*report.spec_),
        sink_(sink),
        totalPages_(totalPages),
        defaults_(report.defaults_) {
    // Month and day names, decimal commas and Boolean texts follow the template.
    defaults_.lang = spec_.lang;
  }

  int run(QString* error) {
    if (!resolveSources()) {
      if (error) *error = error_;
      return -1;
    }
    // The title and the first page header are laid out before the body walks
    // its rows, and read those rows all the same ("Company: [location...]"):
    // they see the first row of every walked source. Without this they would
    // see wherever the source happens to stand, which in the second of two
    // passes is past the end the first pass left it at.
    for (const BodyNode& n : spec_.body) rewind(n);
    newPage();
    for (const BodyNode& n : spec_.body) {
      if (!runBody(n)) {
        if (error) *error = error_;
        return -1;
      }
    }
    // COUNT in the summary band is the row count of the last body node walked.
    count_ = line_;
    emitBand(spec_.summary);
    finishPage();
    return pageNo_;
  }

  QVariant field(const QString& source, const QString& field) const override {
    const QString key = source.toUpper();
    // While group footers are printed, the source has already moved to the row that began the next
    // group. The snapshot gives the footer the last row of its own group instead.
    if (snapshotActive_) {
      const auto s = snapshot_.constFind(key);
      if (s != snapshot_.constEnd()) return s->value(field.toUpper());
    }
    const auto it = sources_.find(key);
    if (it == sources_.end() || !it->second.source) return {};
    return it->second.source->value(field);
  }

  QVariant variable(const QString& name) const override {
    // These counters come before the callback, so it cannot override them. TOTALPAGES is 0 during
    // the counting pass.
    if (name == "PAGE#" || name == "PAGE") return pageNo_;
    if (name == "TOTALPAGES") return totalPages_;
    if (name == "LINE#") return static_cast<qlonglong>(line_);
    if (name == "COUNT") return static_cast<qlonglong>(count_);
    // The callback is asked before DATE and TIME, so it can supply those two.
    if (report_.variables_) {
      const QVariant v = report_.variables_(name);
      if (v.isValid()) return v;
    }
    if (name == "DATE") return QDate::currentDate();
    if (name == "TIME") {
      QString f =
          defaults_.longTime.isEmpty() ? platform::currentDateFormats().longTimeFormat : defaults_.longTime;
      // Used when neither the template nor the system gives a long time format.
      if (f.isEmpty()) f = "hh:nn";
      return formatDateTime(QDateTime::currentDateTime(), f, defaults_.lang);
    }
    return {};
  }

 private:
  struct Placed {
    std::vector<PageItem> items;
    double height = 0;
  };

  bool resolveSources() {
    // Sources bound by the caller go in first. resolve skips any name already present, so a
    // binding wins over the resolver.
    for (const auto& [name, b] : report_.bound_) sources_[name] = b;
    auto resolve = [&](const SourceDecl& d) -> bool {
      const QString key = d.name.toUpper();
      if (sources_.count(key)) return true;
      std::shared_ptr<DataSource> s;
      try {
        if (report_.resolver_) s = report_.resolver_(d);
      } catch (const std::exception& e) {
        error_ = QString("the data source \"%1\" cannot be read: %2")
                     .arg(d.name, QString::fromLocal8Bit(e.what()));
        return false;
      }
      if (!s) {
        error_ = QString("the report needs the data source \"%1\"").arg(d.name);
        return false;
      }
      Report::Binding b;
      // owned keeps a resolver-made source alive for as long as this pass holds the binding.
      b.owned = s;
      b.source = s.get();
      b.range = d.currentOnly ? Range::CurrentOnly : Range::All;
      sources_[key] = b;
      return true;
    };
    for (const SourceDecl& d : spec_.sources)
      if (!resolve(d)) return false;
    std::function<bool(const BodyNode&)> walk = [&](const BodyNode& n) {
      // Data nodes that are not declared are resolved too. Groups are walked down to their data
      // nodes.
      if (!n.isGroup) return resolve(SourceDecl{n.source, n.source, false});
      for (const BodyNode& c : n.children)
        if (!walk(c)) return false;
      return true;
    };
    for (const BodyNode& n : spec_.body)
      if (!walk(n)) return false;
    return true;
  }

  const QFontMetricsF& metrics(const QFont& f) {
    // Metrics are cached by QFont::key, so one font's metrics are built once per pass.
    const QString key = f.key();
    auto it = metrics_.find(key);
    if (it == metrics_.end()) it = metrics_.insert(key, QFontMetricsF(f));
    return *it;
  }

  QImage image(const QString& name) {
    // A blank name gives a null image. A failed load is cached as well, so a missing file is
    // searched for only once. Relative names are looked up in the template's folder, ignoring
    // case.
    if (name.trimmed().isEmpty()) return {};
    auto it = images_.find(name);
    if (it != images_.end()) return *it;
    QString path = QFileInfo(name).isAbsolute() ? name : findFileNoCase(spec_.folder, name);
    QImage img;
    if (!path.isEmpty()) img.load(path);
    images_.insert(name, img);
    return img;
  }

  // An RTF memo (or plain text) laid out as rich text in the object's width.
  void richText(const ObjectSpec& o, double width, PageItem* it) {
    Expression single;
    // A single expression is evaluated directly to keep its type, so a byte-array memo (RTF)
    // reaches the reader as its own bytes. Anything else is rendered to text and converted to
    // Windows-1252.
    const QVariant value =
        o.text.singleExpression(&single) ? single.evaluate(*this) : QVariant(o.text.render(*this, defaults_));
    const QByteArray memo =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : cp1252::fromUnicode(value.toString());
    textDocument(o, width, &memo, it);
  }

  // Lays out a memo (RTF or plain) or, without one, the item's text in the
  // object's font and colour.
  void textDocument(const ObjectSpec& o, double width, const QByteArray* memo, PageItem* it) {
    auto doc = std::make_shared<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->documentLayout()->setPaintDevice(layoutDevice());
    QFont base(o.fontFamily);
    base.setPointSizeF(o.fontSize);
    base.setBold(o.bold);
    base.setItalic(o.italic);
    base.setUnderline(o.underline);
    base.setStyleStrategy(QFont::PreferNoShaping);  // as layoutFont: letters, not ligatures
    doc->setDefaultFont(base);
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(o.align & Qt::AlignHorizontal_Mask);
    doc->setDefaultTextOption(option);
    if (memo) {
      rtf::read(*memo, doc.get());
    } else {
      doc->setPlainText(it->text);
      QTextCursor all(doc.get());
      all.select(QTextCursor::Document);
      QTextCharFormat colour;
      colour.setForeground(o.color);
      all.mergeCharFormat(colour);
    }
    // With no margin, the text starts at the box's edge, as plain text items do.
    doc->setDocumentMargin(0);
    doc->setTextWidth(width);
    it->text = doc->toPlainText();
    // A blank result leaves no text and no document, so nothing is drawn.
    if (it->text.trimmed().isEmpty()) {
      it->text.clear();
      return;
    }
    if (o.stretch) {
      // The document's layout height is converted to mm, plus 0.3 mm. The box only grows and never
      // shrinks.
      const double h = doc->size().height() / kUnitsPerMm + 0.3;
      if (h > it->rect.height()) it->rect.setHeight(h);
    }
    it->document = std::move(doc);
  }

  // A value is printed whole, never cut: a line too wide for its box is
  // printed smaller, down to the object's least size; one still too wide
  // wraps between its words (inside a word only when one word alone is
  // wider than the box), and a text taller than its box makes the box, and
  // its band, taller.
  void fitText(const ObjectSpec& o, double width, PageItem* it) {
    if (it->text.isEmpty()) return;
    const QFontMetricsF* fm = &metrics(it->font);
    bool grow = o.stretch;
    if (!o.wrap) {
      double widest = widestLine(it->text, *fm);
      if (widest > width) {
        // The least size is minFontSize when set, else 75% of the size but not under 6, and never
        // above the size itself. For 10 with no minimum: max(6, 7.5) = 7.5.
        const double least =
            std::min(o.fontSize, o.minFontSize > 0 ? o.minFontSize : std::max(6.0, o.fontSize * 0.75));
        // The first guess scales by the overflow, rounded down to a tenth. For size 10, width 80
        // and widest 100: floor(80) / 10 = 8.0. The loop then steps down by 0.1 until the text
        // fits or the least size is reached.
        double size = std::max(least, std::floor(o.fontSize * width / widest * 10) / 10);
        for (;;) {
          it->font = layoutFont(o.fontFamily, size, o.bold, o.italic, o.underline);
          fm = &metrics(it->font);
          widest = widestLine(it->text, *fm);
          if (widest <= width || size <= least) break;
          size = std::max(least, size - 0.1);
        }
        // Still too wide at the least size, so it wraps and the box grows.
        if (widest > width) {
          it->flags |= Qt::TextWordWrap;
          grow = true;
        }
      }
    } else {
      grow = true;
    }
    if (it->flags & Qt::TextWordWrap && widestWord(it->text, *fm) > width) it->flags |= Qt::TextWrapAnywhere;
    if (!grow) return;
    // Measuring in a box of the final width and huge height gives the wrapped text's height.
    const QRectF need = fm->boundingRect(QRectF(0, 0, width, 1e7), it->flags, it->text);
    const double h = need.height() / kUnitsPerMm + 0.3;
    if (h > it->rect.height()) it->rect.setHeight(h);
  }

  // Objects below one that grew move down by as much, so that a taller
  // value does not run over the line under it.
  static void pushDown(const std::vector<QRectF>& original, std::vector<PageItem>& items) {
    const std::size_t n = items.size();
    // Objects are ordered by their template top; stable_sort keeps template order when tops tie.
    // The shifts are computed in that order, so each upper object's shift is final before it is
    // used.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return original[a].top() < original[b].top(); });
    std::vector<double> shift(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = order[k];
      for (std::size_t m = 0; m < k; ++m) {
        const std::size_t j = order[m];
        const double grown = items[j].rect.height() - original[j].height();
        // Only an object that grew and lay wholly above this one pushes it. Side-by-side objects
        // do not. Example: A at 0–5 grows to 8, so B at 10–15 moves down by 3. Had B grown too, C
        // below B would take B's shift plus B's growth.
        if (grown > 1e-6 && original[j].bottom() <= original[i].top() + 1e-6)
          shift[i] = std::max(shift[i], shift[j] + grown);
      }
    }
    for (std::size_t i = 0; i < n; ++i) items[i].rect.translate(0, shift[i]);
  }

  bool visible(const Expression& condition) const {
    return condition.isNull() || isTrue(condition.evaluate(*this));
  }

  Placed build(const BandSpec& b, int row) {
    Placed p;
    p.height = b.height;
    std::vector<QRectF> original;
    for (const ObjectSpec& o : b.objects) {
      if (!visible(o.condition)) continue;
      PageItem it;
      it.rect = o.rect;
      it.penWidth = o.borderWidth;
      it.penColor = o.borderColor;
      switch (o.kind) {
        case ObjectSpec::Kind::Line:
          it.kind = PageItem::Kind::Line;
          break;
        case ObjectSpec::Kind::Rect:
          it.kind = PageItem::Kind::Rect;
          it.fill = o.fill;
          break;
        case ObjectSpec::Kind::Image:
          it.kind = PageItem::Kind::Image;
          it.image = image(o.text.render(*this, defaults_));
          break;
        case ObjectSpec::Kind::Text:
        case ObjectSpec::Kind::Rtf: {
          it.kind = PageItem::Kind::Text;
          it.font = layoutFont(o.fontFamily, o.fontSize, o.bold, o.italic, o.underline);
          it.color = o.color;
          it.fill = o.fill;
          it.borders = o.borders;
          it.padding = o.padding;
          it.flags = int(o.align) | (o.wrap ? Qt::TextWordWrap : 0);
          const double width = (o.rect.width() - 2 * o.padding) * kUnitsPerMm;
          if (o.kind == ObjectSpec::Kind::Rtf) {
            richText(o, width, &it);
            break;
          }
          it.text = o.text.render(*this, defaults_);
          if (o.stretch && o.wrap) {
            // Laid out as a document so that it can go on over the next page.
            textDocument(o, width, nullptr, &it);
            break;
          }
          fitText(o, width, &it);
          break;
        }
      }
      original.push_back(o.rect);
      p.items.push_back(std::move(it));
    }
    pushDown(original, p.items);
    // The band is as tall as its template height or its lowest item, whichever is more.
    for (const PageItem& it : p.items) p.height = std::max(p.height, it.rect.bottom());
    // row counts from 0, so the stripe fills every second row. It goes first so that it is drawn
    // under the band's other items.
    if (b.stripe.isValid() && row % 2 == 1) {
      PageItem bg;
      bg.kind = PageItem::Kind::Rect;
      bg.rect = QRectF(0, 0, spec_.bodyWidth(), p.height);
      bg.fill = b.stripe;
      bg.penWidth = 0;
      p.items.insert(p.items.begin(), bg);
    }
    return p;
  }

  void place(Placed& p, double top, double limit) {
    const double left = spec_.margins.left();
    for (PageItem& it : p.items) {
      // Band coordinates become page coordinates: the left margin and the band's top are added.
      QRectF r = it.rect.translated(left, top);
      // Items starting at or below the limit are dropped, and items crossing it are clipped. Lines
      // are exempt from both.
      if (r.top() >= limit - 1e-6 && it.kind != PageItem::Kind::Line) continue;
      // A band taller than a whole page is cut at the page's foot.
      if (r.bottom() > limit && it.kind != PageItem::Kind::Line) r.setBottom(limit);
      it.rect = r;
      page_.items.push_back(std::move(it));
    }
  }

  // keepWith: room the band needs below itself (a group header keeps its first row).
  void emitBand(const BandSpec& b, int row = 0, double keepWith = 0) {
    if (!b.present || !visible(b.condition)) return;
    if (!open_) newPage();
    Placed p = build(b, row);
    // fitsAPage: the band would fit on an empty page. breakHere is then true, or is true when less
    // than kMinSplitRoom is left. Otherwise a tall band starts here and is split.
    const bool fitsAPage = p.height <= freshRoom() + 1e-6;
    const bool breakHere = fitsAPage || bodyBottom_ - y_ < kMinSplitRoom;
    // The page must not be empty, or an oversized band would open new pages endlessly.
    if (y_ + p.height + keepWith > bodyBottom_ + 1e-6 && !bodyEmpty_ && breakHere) {
      finishPage();
      newPage();
      // Rebuilt because its expressions, such as PAGE#, may read differently on the new page.
      p = build(b, row);
    }
    // A band longer than the room left (a long memo) goes on over the next pages.
    while (p.height > bodyBottom_ - y_ + 1e-6) {
      Placed rest;
      // When nothing can be cut, the loop ends. The rest is placed and clipped at the page's foot.
      if (!split(p, bodyBottom_ - y_, &rest)) break;
      place(p, y_, bodyBottom_);
      finishPage();
      newPage();
      p = std::move(rest);
    }
    // y_ never goes past the body's foot.
    const double h = std::min(p.height, bodyBottom_ - y_);
    place(p, y_, bodyBottom_);
    y_ += h;
    bodyEmpty_ = false;
  }

  // The body of a page after the first: what a band can have at most.
  double freshRoom() const {
    return spec_.pageSizeMm().height() - spec_.margins.top() - spec_.margins.bottom() -
           (spec_.pageHeader.present ? spec_.pageHeader.height : 0) -
           (spec_.pageFooter.present ? spec_.pageFooter.height : 0);
  }

  // The distance from the top of a document's text, at `from`, to the foot of
  // the last line that ends within `room` of it (0 when not even one does).
  static double lineBreak(QTextDocument& doc, double from, double room) {
    // best starts at `from`, so the result is 0 when the first line below `from` already ends past
    // the room. Lines above `from` (already printed) cannot raise it.
    double best = from;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      const QTextLayout* l = b.layout();
      const double top = l->position().y();
      for (int i = 0; i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        const double bottom = top + line.y() + line.height();
        if (bottom > from + room) return best - from;
        best = std::max(best, bottom);
      }
    }
    return best - from;
  }

  // The text of a document's lines between two heights (layout units).
  static QString linesText(QTextDocument& doc, double from, double to) {
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      const QTextLayout* l = b.layout();
      QString para;
      bool any = false;
      for (int i = 0; i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        const double top = l->position().y() + line.y();
        // A line counts when its top and its foot lie between the two heights, with 1 unit of
        // tolerance. Each paragraph's counted lines are joined and trimmed.
        if (top < from - 1 || top + line.height() > to + 1) continue;
        para += b.text().mid(line.textStart(), line.textLength());
        any = true;
      }
      if (any) out << para.trimmed();
    }
    return out.join('\n');
  }

  // Cuts a band at the foot of the room left: the text document crossing that
  // line is broken after its last whole line there and goes on in `rest`
  // with whatever lies below it. False when nothing can be broken.
  bool split(Placed& p, double room, Placed* rest) {
    PageItem* cut = nullptr;
    // The topmost text document that crosses the cut line is the one broken.
    for (PageItem& it : p.items)
      if (it.document && it.rect.top() < room && it.rect.bottom() > room &&
          (!cut || it.rect.top() < cut->rect.top()))
        cut = &it;
    if (!cut) return false;
    double length =
        lineBreak(*cut->document, cut->docOffset, (room - cut->rect.top()) * kUnitsPerMm) / kUnitsPerMm;
    // Only a document at the band's top with no line fitting is left whole. Lower down, a zero
    // length moves the whole item to the next page.
    if (length <= 0 && cut->rect.top() <= 0) return false;  // one line higher than the page
    // The cut line: items at or below it move up by this much into `rest`, and items above stay on
    // this page.
    const double shift = cut->rect.top() + std::max(0.0, length);
    std::vector<PageItem> keep;
    for (PageItem& it : p.items) {
      if (&it == cut) {
        PageItem tail = it;
        tail.rect = QRectF(it.rect.left(), 0, it.rect.width(), it.rect.height() - std::max(0.0, length));
        tail.docOffset += std::max(0.0, length) * kUnitsPerMm;
        // The tail loses its top border and the head its bottom border, so the box reads as one
        // box continued on the next page.
        tail.borders &= ~BorderTop;
        // The text is recomputed for each piece from the same shared document at its own offset.
        tail.text = linesText(*it.document, tail.docOffset, 1e12);
        rest->items.push_back(std::move(tail));
        if (length <= 0) continue;
        it.rect.setHeight(length);
        it.text = linesText(*it.document, it.docOffset, it.docOffset + length * kUnitsPerMm);
        it.borders &= ~BorderBottom;
        keep.push_back(std::move(it));
      } else if (it.rect.top() >= shift - 1e-6) {
        it.rect.translate(0, -shift);
        rest->items.push_back(std::move(it));
      } else {
        keep.push_back(std::move(it));
      }
    }
    p.items = std::move(keep);
    rest->height = p.height - shift;
    p.height = shift;
    return true;
  }

  void newPage() {
    ++pageNo_;
    page_ = Page{};
    page_.number = pageNo_;
    page_.size = spec_.pageSizeMm();
    open_ = true;
    // y_ is measured in mm from the paper's top. The title (page 1 only) and then the header take
    // room from it, clipped to the body.
    y_ = spec_.margins.top();
    // The body ends above the footer's room, whether or not the footer turns out visible.
    bodyBottom_ = page_.size.height() - spec_.margins.bottom() -
                  (spec_.pageFooter.present ? spec_.pageFooter.height : 0);
    bodyEmpty_ = true;
    if (pageNo_ == 1 && spec_.title.present && visible(spec_.title.condition)) {
      Placed t = build(spec_.title, 0);
      place(t, y_, bodyBottom_);
      y_ += std::min(t.height, bodyBottom_ - y_);
    }
    if (spec_.pageHeader.present && visible(spec_.pageHeader.condition)) {
      Placed h = build(spec_.pageHeader, 0);
      place(h, y_, bodyBottom_);
      y_ += std::min(h.height, bodyBottom_ - y_);
    }
  }

  void finishPage() {
    // open_ keeps a page from being finished twice.
    if (!open_) return;
    const BandSpec& f = spec_.pageFooter;
    if (f.present && visible(f.condition)) {
      Placed p = build(f, 0);
      // The footer fills the band from the body's foot down to the paper's edge.
      place(p, bodyBottom_, page_.size.height());
    }
    open_ = false;
    // In the counting pass there is no sink, and the page is dropped.
    if (sink_) (*sink_)(std::move(page_));
    page_ = Page{};
  }

  void snapshot(const QString& name, DataSource* src) {
    // Every field of the source's current row is copied, keyed by upper-cased names for the lookup
    // in field().
    QHash<QString, QVariant>& row = snapshot_[name.toUpper()];
    for (const QString& f : src->fieldNames()) row.insert(f.toUpper(), src->value(f));
  }

  void closeGroups(const std::vector<const BodyNode*>& groups, const std::vector<long>& counts,
                   size_t level) {
    snapshotActive_ = true;
    // Footers close from the innermost group out to `level`. Each footer's COUNT is the number of
    // rows in its own group.
    for (size_t i = groups.size(); i-- > level;) {
      if (!visible(groups[i]->groupCondition)) continue;
      count_ = counts[i];
      emitBand(groups[i]->footer);
    }
    // Only the source named in the snapshot is read from it; other sources still read live.
    snapshotActive_ = false;
  }

  // Puts each source the body walks over all its rows on its first row;
  // sources read for their current row only stay where the caller put them.
  void rewind(const BodyNode& node) {
    if (node.isGroup) {
      for (const BodyNode& c : node.children) rewind(c);
      return;
    }
    const auto it = sources_.find(node.source.toUpper());
    if (it != sources_.end() && it->second.source && it->second.range == Range::All)
      it->second.source->first();
  }

  bool runBody(const BodyNode& node) {
    std::vector<const BodyNode*> groups;
    const BodyNode* data = &node;
    // Only the first child of each group is followed, giving a chain of nested groups over one
    // data node.
    while (data->isGroup) {
      groups.push_back(data);
      data = &data->children.front();
    }
    const auto it = sources_.find(data->source.toUpper());
    if (it == sources_.end() || !it->second.source) {
      error_ = QString("the report needs the data source \"%1\"").arg(data->source);
      return false;
    }
    DataSource* src = it->second.source;
    bool footers = false;
    // The row snapshot is taken only when some group prints a footer.
    for (const BodyNode* g : groups) footers = footers || g->footer.present;
    std::vector<QString> keys(groups.size());
    std::vector<long> counts(groups.size(), 0);
    bool firstRow = true;
    int row = 0;
    // LINE# restarts at 1 for each body node.
    line_ = 0;
    auto process = [&] {
      std::vector<QString> now;
      for (const BodyNode* g : groups) now.push_back(g->groupExpr.evaluate(*this).toString());
      size_t level = 0;
      if (!firstRow) {
        level = groups.size();
        for (size_t i = 0; i < groups.size(); ++i) {
          // Keys are compared as text. The first level that changed closes that group and every
          // group inside it. Example: keys (A, X) then (A, Y) close and reopen only level 1.
          if (now[i] != keys[i]) {
            level = i;
            break;
          }
        }
        closeGroups(groups, counts, level);
      }
      for (size_t i = level; i < groups.size(); ++i) {
        counts[i] = 0;
        // A header needs room for one data band below it, so it is not left alone at a page's
        // foot.
        if (visible(groups[i]->groupCondition)) emitBand(groups[i]->header, 0, data->band.height);
      }
      keys = now;
      ++line_;
      count_ = line_;
      for (long& c : counts) ++c;
      emitBand(data->band, row++);
      if (footers) snapshot(data->source, src);
      firstRow = false;
    };
    if (it->second.range == Range::CurrentOnly) {
      // A current-only source gives one row, wherever it stands, or none when it has no current
      // row.
      if (!src->atEnd()) process();
    } else if (src->first()) {
      do process();
      while (src->next());
    }
    // Open groups are closed at the end only when at least one row was printed.
    if (!firstRow) closeGroups(groups, counts, 0);
    return true;
  }

  Report& report_;
  const TemplateSpec& spec_;
  const PageSink* sink_;
  int totalPages_;
  FormatDefaults defaults_;
  // Keyed by upper-cased source name.
  std::map<QString, Report::Binding> sources_;
  QHash<QString, QHash<QString, QVariant>> snapshot_;
  bool snapshotActive_ = false;
  QHash<QString, QFontMetricsF> metrics_;
  QHash<QString, QImage> images_;
  Page page_;
  bool open_ = false;
  bool bodyEmpty_ = true;
  int pageNo_ = 0;
  double y_ = 0;
  double bodyBottom_ = 0;
  long line_ = 0;
  long count_ = 0;
  QString error_;
};

Report::Report() = default;
Report::~Report() = default;

void Report::clear() {
  spec_.reset();
  fileName_.clear();
}

bool Report::load(const QString& path, QString* error) {
  // Clearing first means a failed load leaves no template. fileName_ is set only on success.
  clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QString("The report template \"%1\" cannot be found.").arg(QDir::toNativeSeparators(path));
    return false;
  }
  // Relative images in the template are later found in this folder.
  if (!loadFromData(f.readAll(), QFileInfo(path).absolutePath(), error)) {
    if (error)
      *error = QString("The report template \"%1\" cannot be read: %2")
                   .arg(QDir::toNativeSeparators(path), *error);
    return false;
  }
  fileName_ = path;
  return true;
}

bool Report::loadFromData(const QByteArray& xml, const QString& folder, QString* error) {
  clear();
  auto spec = std::make_unique<TemplateSpec>();
  QString err;
  if (!parseTemplate(xml, folder, spec.get(), &err)) {
    if (error) *error = err;
    return false;
  }
  spec_ = std::move(spec);
  return true;
}

// The source is not owned; the caller keeps it alive through render. Names ignore case.
void Report::bind(const QString& name, DataSource* source, Range range) {
  Binding b;
  b.source = source;
  b.range = range;
  bound_[name.toUpper()] = b;
}

int Report::render(const PageSink& sink, QString* error) {
  if (!spec_) {
    if (error) *error = "No report template is loaded.";
    return -1;
  }
  int pages = -1;
  try {
    int total = 0;
    // A counting pass with no sink runs only when the template uses TOTALPAGES. Its -1 skips the
    // real pass, keeping its error.
    if (spec_->usesVariable("TOTALPAGES")) {
      Layout count(*this, 0, nullptr);
      total = count.run(error);
    }
    if (total >= 0) {
      Layout layout(*this, total, &sink);
      pages = layout.run(error);
    }
  } catch (const std::exception& e) {
    // A table that cannot be read halfway through (damaged, locked away).
    if (error) *error = QString::fromLocal8Bit(e.what());
    pages = -1;
  }
  // Called whether or not rendering succeeded.
  if (endDocument_) endDocument_();
  return pages;
}

std::vector<Page> Report::prepare(QString* error) {
  std::vector<Page> pages;
  // Any failure gives no pages at all, not a partial list.
  if (render([&](Page&& p) { pages.push_back(std::move(p)); }, error) < 0) return {};
  return pages;
}

bool Report::exportPdf(const QString& path, QString* error) {
  if (!spec_) {
    if (error) *error = "No report template is loaded.";
    return false;
  }
  // The PDF is written beside the target and replaces it only after the render and the painter's
  // end both succeed.
  const QString part = path + ".part";
  bool ok = true;
  {
    QPdfWriter writer(part);
    writer.setTitle(spec_->name);
    writer.setCreator("Velmorant");
    // Zero margins: the items carry the template's margins themselves.
    writer.setPageLayout(QPageLayout(spec_->pageSize, spec_->orientation, QMarginsF(0, 0, 0, 0)));
    PagePainter painter(&writer);
    if (!painter.begin()) {
      if (error) *error = "Cannot write " + QDir::toNativeSeparators(path);
      QFile::remove(part);
      return false;
    }
    ok = render([&](Page&& p) { painter.paint(p); }, error) >= 0;
    ok = painter.end() && ok;
  }
  if (ok) {
    QFile::remove(path);
    ok = QFile::rename(part, path);
    if (!ok && error) *error = "Cannot write " + QDir::toNativeSeparators(path);
  }
  if (!ok) QFile::remove(part);
  return ok;
}

bool Report::print(QPrinter* printer, QString* error) {
  if (!spec_) {
    if (error) *error = "No report template is loaded.";
    return false;
  }
  // Full page, so page coordinates start at the paper's corner.
  printer->setFullPage(true);
  PagePainter painter(printer);
  if (!painter.begin()) {
    if (error) *error = "The printer cannot be opened.";
    return false;
  }
  const bool ok = render([&](Page&& p) { painter.paint(p); }, error) >= 0;
  return painter.end() && ok;
}

QStringList Report::referencedFields() const {
  QStringList f;
  if (spec_) spec_->collect(&f, nullptr);
  return f;
}

QStringList Report::referencedVariables() const {
  QStringList v;
  if (spec_) spec_->collect(nullptr, &v);
  return v;
}

PagePainter::PagePainter(QPagedPaintDevice* device) : device_(device) {}
PagePainter::~PagePainter() {
  // Ends a painting that an early return left open.
  if (painter_ && painter_->isActive()) painter_->end();
}

bool PagePainter::begin() {
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(device_)) return false;
  painter_->setRenderHint(QPainter::Antialiasing);
  painter_->setRenderHint(QPainter::TextAntialiasing);
  return true;
}

void PagePainter::paint(const Page& page) {
  // Every page but the first starts a new device page.
  if (count_++ > 0) device_->newPage();
  const double natural = device_->logicalDpiX() / 25.4;
  // The scale in device pixels per mm is the device's natural scale, reduced when the page would
  // not fit the device.
  const double fit = std::min(device_->width() / page.size.width(), device_->height() / page.size.height());
  page.paint(*painter_, std::min(natural, fit));
}

bool PagePainter::end() { return painter_->end(); }

QString reportFolder(const QString& root, const QString& languageCode, bool letter) {
  // Templates live under root in Velmor\Report\<language>\Letter or \A4. The result is empty when
  // that folder cannot be resolved.
  const QString relative = QString("Velmor\\Report\\%1\\%2").arg(languageCode, letter ? "Letter" : "A4");
  return platform::resolvePath(root, relative).value_or(QString());
}

QString findFileNoCase(const QString& folder, const QString& fileName) {
  const auto path = platform::childPath(folder, fileName);
  // Only an existing regular file counts; a folder of that name gives an empty text.
  return path && QFileInfo(*path).isFile() ? *path : QString();
}

MessageFn dialogsError() {
  return [](const QString& text) { platform::dialogs().error(text); };
}

bool loadTemplate(Report& report, const QString& folder, const QString& fileName, const MessageFn& error) {
  QString path = findFileNoCase(folder, fileName);
  if (path.isEmpty()) {
    // Clearing keeps a template loaded earlier from being rendered in place of the missing one.
    report.clear();
    if (error)
      error(QString("The report template \"%1\" cannot be found.")
                .arg(QDir::toNativeSeparators(QDir(folder).filePath(fileName))));
    return false;
  }
  QString err;
  if (!report.load(path, &err)) {
    if (error) error(err);
    return false;
  }
  return true;
}

}  // namespace velm::report
