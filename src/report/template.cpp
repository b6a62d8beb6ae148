/*
 * Parses a report template's XML into a TemplateSpec. readElement first loads the whole document
 * into an Element tree of names, attributes, joined text and children. parseTemplate then walks
 * the root's children and passes bands, objects and body nodes to a Reader. The Reader applies
 * attribute defaults and keeps only the first error message while parsing goes on, so failure is
 * reported once at the end. collectBand and collectBody gather field and variable names for
 * TemplateSpec::collect. A successful parse also requires the page header and footer to leave more
 * than 5 mm of body height.
 */
#include "report/template.h"

#include <QXmlStreamReader>
#include <functional>

namespace velm::report {

namespace {

struct Element {
  QString name;
  QXmlStreamAttributes attrs;
  QString text;
  std::vector<Element> children;

  // The fallback applies only when the attribute is absent; an attribute that is present but empty
  // returns an empty string.
  QString attr(const char* key, const QString& fallback = {}) const {
    return attrs.hasAttribute(QLatin1String(key)) ? attrs.value(QLatin1String(key)).toString() : fallback;
  }
  // An absent or non-numeric value gives the fallback; for example, size="abc" keeps the font size
  // at 9.
  double num(const char* key, double fallback = 0) const {
    bool ok = false;
    const double v = attr(key).toDouble(&ok);
    return ok ? v : fallback;
  }
  // An absent or blank value gives the fallback. Any value other than 1, true or yes counts as
  // false, so bold="on" is false.
  bool flag(const char* key, bool fallback = false) const {
    const QString v = attr(key).trimmed().toLower();
    if (v.isEmpty()) return fallback;
    return v == "1" || v == "true" || v == "yes";
  }
};

// Expects the reader to be on a start tag and recurses into each child. Character data is joined
// across the children, whitespace included, and the function returns at the matching end tag.
bool readElement(QXmlStreamReader& xml, Element* el) {
  el->name = xml.name().toString();
  el->attrs = xml.attributes();
  while (!xml.atEnd()) {
    const auto t = xml.readNext();
    if (t == QXmlStreamReader::StartElement) {
      el->children.emplace_back();
      // A child that fails to read aborts the whole tree.
      if (!readElement(xml, &el->children.back())) return false;
    } else if (t == QXmlStreamReader::Characters) {
      el->text += xml.text();
    } else if (t == QXmlStreamReader::EndElement) {
      return true;
    }
  }
  return !xml.hasError();
}

class Reader {
 public:
  explicit Reader(QString* error) : error_(error) {}

  bool failed() const { return failed_; }

  // Only the first message is stored. Later failures just set the flag, so *error names the first
  // problem found.
  void fail(const QString& message) {
    if (!failed_ && error_) *error_ = message;
    failed_ = true;
  }

  Expression expr(const QString& text) {
    QString err;
    QString t = text.trimmed();
    // Conditions may be written with or without their brackets.
    if (t.startsWith('[') && t.endsWith(']')) t = t.mid(1, t.size() - 2);
    Expression e = Expression::parse(t, &err);
    if (!err.isEmpty()) fail(err);
    return e;
  }

  TextTemplate text(const QString& s) {
    QString err;
    TextTemplate t = TextTemplate::parse(s, &err);
    if (!err.isEmpty()) fail(err);
    return t;
  }

  QColor color(const QString& s, const QColor& fallback) {
    if (s.isEmpty()) return fallback;
    QColor c = QColor::fromString(s);
    // An invalid colour is still returned; it does no harm because the failed parse discards the
    // spec.
    if (!c.isValid()) fail("invalid colour " + s);
    return c;
  }

  ObjectSpec object(const Element& e) {
    ObjectSpec o;
    static const QMap<QString, ObjectSpec::Kind> kinds = {{"text", ObjectSpec::Kind::Text},
                                                          {"rtf", ObjectSpec::Kind::Rtf},
                                                          {"line", ObjectSpec::Kind::Line},
                                                          {"rect", ObjectSpec::Kind::Rect},
                                                          {"image", ObjectSpec::Kind::Image}};
    if (!kinds.contains(e.name)) {
      fail("unknown object <" + e.name + ">");
      // An unknown tag fails and yields a default Text object, so walking the band can go on.
      return o;
    }
    o.kind = kinds.value(e.name);
    if (o.kind == ObjectSpec::Kind::Line) {
      const double x1 = e.num("x1"), y1 = e.num("y1");
      // A missing x2 or y2 defaults to x1 or y1. For example, x1=0 y1=5 x2=100 gives a horizontal
      // line from (0,5) to (100,5).
      o.rect = QRectF(QPointF(x1, y1), QPointF(e.num("x2", x1), e.num("y2", y1)));
    } else {
      o.rect = QRectF(e.num("x"), e.num("y"), e.num("w"), e.num("h"));
    }
    o.condition = expr(e.attr("if"));
    o.fontFamily = e.attr("font", o.fontFamily);
    o.fontSize = e.num("size", o.fontSize);
    o.minFontSize = e.num("min-size", o.minFontSize);
    o.bold = e.flag("bold");
    o.italic = e.flag("italic");
    o.underline = e.flag("underline");
    o.color = color(e.attr("color"), Qt::black);
    o.fill = color(e.attr("fill"), QColor());
    // Wrapping defaults to on only for rtf objects.
    o.wrap = e.flag("wrap", o.kind == ObjectSpec::Kind::Rtf);
    o.stretch = e.flag("stretch");
    // Text and rtf take their frame width from "border-width"; line, rect and image take it from
    // "width".
    o.borderWidth =
        e.num(o.kind == ObjectSpec::Kind::Text || o.kind == ObjectSpec::Kind::Rtf ? "border-width" : "width",
              o.borderWidth);
    // Line and rect take their pen colour from "color", the same attribute that gives their text
    // colour. The other kinds use "border-color".
    o.borderColor =
        color(e.attr(o.kind == ObjectSpec::Kind::Line || o.kind == ObjectSpec::Kind::Rect ? "color"
                                                                                          : "border-color"),
              Qt::black);
    o.padding = e.num("padding", o.padding);
    const QString align = e.attr("align", "left");
    o.align = align == "center"    ? Qt::AlignHCenter
              : align == "right"   ? Qt::AlignRight
              : align == "justify" ? Qt::AlignJustify
                                   : Qt::AlignLeft;
    const QString valign = e.attr("valign", "top");
    // The horizontal and vertical alignment are combined with OR; for example, align="right"
    // valign="middle" gives AlignRight|AlignVCenter. Unknown values fall back to left and top.
    o.align |= valign == "middle" ? Qt::AlignVCenter : valign == "bottom" ? Qt::AlignBottom : Qt::AlignTop;
    for (const QString& b : e.attr("border").split(',', Qt::SkipEmptyParts)) {
      const QString t = b.trimmed();
      // "all" replaces the earlier entries rather than adding to them, so the order of the list
      // matters; "left,all" ends with all four borders.
      if (t == "all")
        o.borders = BorderLeft | BorderTop | BorderRight | BorderBottom;
      else if (t == "left")
        o.borders |= BorderLeft;
      else if (t == "top")
        o.borders |= BorderTop;
      else if (t == "right")
        o.borders |= BorderRight;
      else if (t == "bottom")
        o.borders |= BorderBottom;
      else
        fail("unknown border " + t);
    }
    // An image's file name is a template too, read from src. Lines and rectangles get no text.
    if (o.kind == ObjectSpec::Kind::Image)
      o.text = text(e.attr("src"));
    else if (o.kind == ObjectSpec::Kind::Text || o.kind == ObjectSpec::Kind::Rtf)
      o.text = text(e.text);
    return o;
  }

  BandSpec band(const Element& e) {
    BandSpec b;
    // present distinguishes a band that was written in the file from a default-built one.
    b.present = true;
    b.height = e.num("height");
    b.condition = expr(e.attr("if"));
    b.stripe = color(e.attr("stripe"), QColor());
    for (const Element& c : e.children) b.objects.push_back(object(c));
    return b;
  }

  BodyNode body(const Element& e) {
    BodyNode n;
    if (e.name == "data") {
      n.source = e.attr("source");
      if (n.source.isEmpty()) fail("<data> needs a source");
      n.band = band(e);
      return n;
    }
    n.isGroup = true;
    n.groupExpr = expr(e.attr("expr"));
    // A group without an expr attribute fails here.
    if (n.groupExpr.isNull()) fail("<group> needs an expr");
    n.groupCondition = expr(e.attr("if"));
    for (const Element& c : e.children) {
      if (c.name == "header")
        n.header = band(c);
      else if (c.name == "footer")
        n.footer = band(c);
      else if (c.name == "data" || c.name == "group")
        n.children.push_back(body(c));
      else
        fail("unknown element <" + c.name + "> in <group>");
    }
    // A group may carry a header and a footer beside its single child, but two data bands fail.
    if (n.children.size() != 1) fail("a <group> holds exactly one <data> or <group>");
    return n;
  }

 private:
  QString* error_;
  bool failed_ = false;
};

// Without conditions, band and object conditions and image file names are skipped. Only the texts
// of text and rtf objects are collected.
void collectBand(const BandSpec& b, QStringList* f, QStringList* v, bool cond) {
  if (cond) b.condition.collect(f, v);
  for (const ObjectSpec& o : b.objects) {
    if (cond || o.kind != ObjectSpec::Kind::Image) o.text.collect(f, v);
    if (cond) o.condition.collect(f, v);
  }
}

// For a data node the header and footer are empty defaults; for a group the band is. The group's
// expression and condition count only with conditions.
void collectBody(const BodyNode& n, QStringList* f, QStringList* v, bool cond) {
  collectBand(n.band, f, v, cond);
  collectBand(n.header, f, v, cond);
  collectBand(n.footer, f, v, cond);
  if (cond) {
    n.groupExpr.collect(f, v);
    n.groupCondition.collect(f, v);
  }
  for (const BodyNode& c : n.children) collectBody(c, f, v, cond);
}

}  // namespace

QSizeF TemplateSpec::pageSizeMm() const {
  const QSizeF s = pageSize.size(QPageSize::Millimeter);
  // Landscape swaps width and height; for example, A4 at 210×297 becomes 297×210.
  return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

void TemplateSpec::collect(QStringList* fields, QStringList* variables, bool withConditions) const {
  for (const BandSpec* b : {&title, &pageHeader, &summary, &pageFooter})
    collectBand(*b, fields, variables, withConditions);
  for (const BodyNode& n : body) collectBody(n, fields, variables, withConditions);
  // Duplicates are removed only after every band has been walked, keeping each name's first
  // occurrence.
  if (fields) fields->removeDuplicates();
  if (variables) variables->removeDuplicates();
}

// The name must already be upper case. It is matched exactly against names collected with
// conditions included.
bool TemplateSpec::usesVariable(const QString& upperName) const {
  QStringList vars;
  collect(nullptr, &vars);
  return vars.contains(upperName);
}

bool parseTemplate(const QByteArray& bytes, const QString& folder, TemplateSpec* out, QString* error) {
  QXmlStreamReader xml(bytes);
  Element root;
  // Skips the prolog, comments and DTD up to the first start tag.
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
  }
  if (xml.hasError() || xml.atEnd() || !readElement(xml, &root) || xml.hasError()) {
    if (error)
      *error = QString("not a report template (%1, line %2)").arg(xml.errorString()).arg(xml.lineNumber());
    return false;
  }
  if (root.name != "report") {
    if (error) *error = "not a report template: the root element is <" + root.name + ">";
    return false;
  }
  TemplateSpec spec;
  spec.folder = folder;
  spec.name = root.attr("name");
  // Only "FR", in any case, selects French; any other value, or none, gives English.
  spec.lang = root.attr("lang").compare("FR", Qt::CaseInsensitive) == 0 ? Lang::FR : Lang::EN;
  Reader r(error);
  for (const Element& e : root.children) {
    if (e.name == "page") {
      // The page size defaults to Letter. Only the exact lower-case value "landscape" turns the
      // page.
      const QString size = e.attr("size", "Letter");
      if (size.compare("A4", Qt::CaseInsensitive) == 0)
        spec.pageSize = QPageSize(QPageSize::A4);
      else if (size.compare("Letter", Qt::CaseInsensitive) == 0)
        spec.pageSize = QPageSize(QPageSize::Letter);
      else
        r.fail("unknown page size " + size);
      spec.orientation =
          e.attr("orientation") == "landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
      spec.margins = QMarginsF(e.num("left", 15), e.num("top", 12), e.num("right", 15), e.num("bottom", 12));
    } else if (e.name == "source") {
      // The table defaults to the source's name; range="current" marks the source as read over its
      // current row only.
      SourceDecl d{e.attr("name"), e.attr("table", e.attr("name")), e.attr("range") == "current"};
      if (d.name.isEmpty()) r.fail("<source> needs a name");
      spec.sources.push_back(d);
    } else if (e.name == "title") {
      spec.title = r.band(e);
    } else if (e.name == "pageheader") {
      spec.pageHeader = r.band(e);
    } else if (e.name == "summary") {
      spec.summary = r.band(e);
    } else if (e.name == "pagefooter") {
      spec.pageFooter = r.band(e);
    } else if (e.name == "data" || e.name == "group") {
      spec.body.push_back(r.body(e));
    } else {
      r.fail("unknown element <" + e.name + ">");
    }
  }
  // Reader failures are checked only after the whole tree has been walked; *error already holds
  // the first message.
  if (r.failed()) return false;
  const QSizeF page = spec.pageSizeMm();
  // Bands that are absent have height 0. For example, Letter portrait (279.4 mm) with the default
  // 12 mm margins and a 10 mm header and footer leaves 235.4 mm.
  const double room = page.height() - spec.margins.top() - spec.margins.bottom() - spec.pageHeader.height -
                      spec.pageFooter.height;
  if (room <= 5) {
    if (error) *error = "the page header and footer leave no room on the page";
    return false;
  }
  *out = std::move(spec);
  return true;
}

}  // namespace velm::report
