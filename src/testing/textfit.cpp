#include "testing/textfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>
#include <map>

#include "widgets/hints.h"

namespace velm::testing {

namespace {

// What of the widget its parents leave visible, in its own coordinates.
QRect unclipped(const QWidget* w) {
  QRect r = w->rect();
  for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
    const QWidget* p = c->parentWidget();
    r &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
  }
  return r;
}

QString nameOf(const QWidget* w) {
  QString name = w->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
  if (w->parentWidget() && !w->isWindow() && !w->parentWidget()->objectName().isEmpty())
    name = w->parentWidget()->objectName() + "." + name;
  return name;
}

struct Measure {
  QSize need;
  QRect room;
};

Measure label(const QLabel* l) {
  const QFontMetrics fm(l->font());
  QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  int indent = l->indent();
  if (indent < 0 && l->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
  const Qt::Alignment align = l->alignment();
  if (indent > 0) {
    if (align & (Qt::AlignLeft | Qt::AlignRight)) room.setWidth(room.width() - indent);
    if (align & (Qt::AlignTop | Qt::AlignBottom)) room.setHeight(room.height() - indent);
  }
  room &= unclipped(l);
  const bool rich =
      l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
  if (rich) {
    QTextDocument doc;
    doc.setDefaultFont(l->font());
    doc.setDocumentMargin(0);
    doc.setHtml(l->text());
    if (l->wordWrap()) doc.setTextWidth(room.width());
    return {QSize(qCeil(l->wordWrap() ? doc.size().width() : doc.idealWidth()), qCeil(doc.size().height())),
            room};
  }
  // Without centring, as QLabel sizes itself: centring rounds the bounds.
  const int flags = int(align & ~(Qt::AlignHCenter | Qt::AlignVCenter)) |
                    (l->wordWrap() ? Qt::TextWordWrap : 0) | (l->buddy() ? int(Qt::TextShowMnemonic) : 0);
  const QRect bounds(0, 0, l->wordWrap() ? room.width() : 1 << 20, 1 << 20);
  return {fm.boundingRect(bounds, flags, l->text()).size(), room};
}

Measure button(const QAbstractButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (auto* p = qobject_cast<const QPushButton*>(b)) {
    if (p->isFlat()) opt.features |= QStyleOptionButton::Flat;
    if (p->menu()) opt.features |= QStyleOptionButton::HasMenu;
    if (p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (p->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  } else if (qobject_cast<const QCheckBox*>(b)) {
    contents = QStyle::SE_CheckBoxContents;
  } else if (qobject_cast<const QRadioButton*>(b)) {
    contents = QStyle::SE_RadioButtonContents;
  }
  const QRect room = b->style()->subElementRect(contents, &opt, b) & unclipped(b);
  QSize need = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
  if (!b->icon().isNull()) need.rwidth() += b->iconSize().width() + 4;
  return {need, room};
}

}  // namespace

namespace {

// The header sections and the cells of the rows in sight that show less than
// their text; a section scrolled out of sight shows nothing of it.
void checkItemView(const QAbstractItemView* view, QStringList& cut) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const QString name = nameOf(view);
  const QRect port = view->viewport()->rect();
  if (auto* table = qobject_cast<const QTableView*>(view)) {
    const QHeaderView* header = table->horizontalHeader();
    // A list wider than the screen scrolls; one that fits must show every
    // column (widgets::keepColumnsInSight).
    const int all = header->length() + 2 * table->frameWidth() +
                    table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    if (header->isVisibleTo(view->window()) && all <= kScreenWidth - 40) {
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      // The style draws the titles bold over the columns of a selected row.
      QFont bold = header->font();
      if (header->highlightSections()) bold.setBold(true);
      const QFontMetrics fm(bold);
      for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString text = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const int left = header->sectionViewportPosition(c);
        const int shown = std::min(left + header->sectionSize(c), port.width()) - std::max(left, 0);
        int need = fm.horizontalAdvance(text) + 2 * margin;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
          need += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
        if (need > shown)
          cut << QString("%1 header \"%2\": needs %3, shows %4")
                     .arg(name, text)
                     .arg(need)
                     .arg(std::max(0, shown));
      }
    }
  }
  // The cells of the rows in sight, one line per column in sight (a column
  // out of sight is its header's fault).
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  for (int c = 0; c < model->columnCount(); ++c) {
    int count = 0;
    QString example;
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex i = model->index(r, c);
      const QRect rect = view->visualRect(i);
      if (rect.isEmpty() || rect.bottom() < 0 || rect.top() > port.height()) continue;
      // A column at the edge of a list that scrolls sideways shows whole
      // once scrolled to; one cut by the edge of a list that does not is cut.
      const bool scrolls = view->horizontalScrollBar()->maximum() > view->horizontalScrollBar()->minimum();
      const int visible = (rect & port).width();
      if (visible <= 0) break;  // the column is out of sight
      const int shown = scrolls && rect.right() > port.right() ? rect.width() : visible;
      const QString text = i.data(Qt::DisplayRole).toString();
      if (text.trimmed().isEmpty()) continue;
      const QVariant f = i.data(Qt::FontRole);
      const QFontMetrics fm(f.isValid() ? f.value<QFont>() : view->font());
      // A long free text may end in an ellipsis once twenty characters show;
      // a code, a number or a date must show whole.
      int need =
          std::min(fm.horizontalAdvance(text.section(u'\n', 0, 0)), 20 * fm.averageCharWidth()) + 2 * margin;
      if (i.data(Qt::CheckStateRole).isValid())
        need += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 2 * margin;
      if (need > shown && count++ == 0)
        example = QString("\"%1\": needs %2, shows %3").arg(text).arg(need).arg(shown);
    }
    if (count)
      cut << QString("%1 column %2: %3 cells cut, as %4").arg(name).arg(c + 1).arg(count).arg(example);
  }
}

}  // namespace

QStringList textsCutShort(const QWidget* window) {
  // Texts set while the window was shown are laid out once the event loop runs.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QStringList cut;
  const auto check = [&](const QWidget* w, const QString& text, const Measure& m) {
    if (m.need.width() <= m.room.width() && m.need.height() <= m.room.height()) return;
    cut << QString("%1 \"%2\": needs %3 x %4, has %5 x %6")
               .arg(nameOf(w), QString(text).replace("\r", "\\r").replace("\n", "\\n"))
               .arg(m.need.width())
               .arg(m.need.height())
               .arg(std::max(0, m.room.width()))
               .arg(std::max(0, m.room.height()));
  };
  for (const QWidget* w : window->findChildren<const QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
      if (!l->text().isEmpty()) check(l, l->text(), label(l));
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
      if (!b->text().isEmpty() && (qobject_cast<const QPushButton*>(b) || qobject_cast<const QCheckBox*>(b) ||
                                   qobject_cast<const QRadioButton*>(b)))
        check(b, b->text(), button(b));
    } else if (auto* v = qobject_cast<const QAbstractItemView*>(w);
               v && !qobject_cast<const QHeaderView*>(w)) {
      checkItemView(v, cut);
    }
  }
  // The long part of a hint, as the window's status bar shows it on one line
  // between its margins.
  for (const QStatusBar* bar : window->findChildren<const QStatusBar*>()) {
    if (bar->window() != window || !bar->isVisibleTo(window)) continue;
    const int room = bar->width() - 18 - (bar->isSizeGripEnabled() ? 16 : 0);
    QList<const QWidget*> hinted = window->findChildren<const QWidget*>();
    hinted << window;
    for (const QWidget* w : hinted) {
      if (w->window() != window || widgets::hintOf(w).isEmpty()) continue;
      for (const QString& line : widgets::splitHint(widgets::hintOf(w)).longPart.split(u'\n')) {
        const int need = bar->fontMetrics().horizontalAdvance(QString(line).remove(u'\r'));
        if (need > room)
          cut << QString("the status bar cuts the hint of %1 \"%2\": needs %3, has %4")
                     .arg(nameOf(w), QString(line).remove(u'\r'))
                     .arg(need)
                     .arg(room);
      }
    }
  }
  return cut;
}

::testing::AssertionResult textsFit(const QWidget* window) {
  const QStringList cut = textsCutShort(window);
  if (cut.isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << window->objectName().toStdString() << ": texts cut short:\n  " << cut.join("\n  ").toStdString();
}

QStringList unnamedControls(const QWidget* window) {
  QStringList out;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    const bool clickable =
        qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
        qobject_cast<const QAbstractSpinBox*>(w) ||
        (qobject_cast<const QAbstractItemView*>(w) && !w->parentWidget()->inherits("QComboBox"));
    // A grid's header and corner, a tab widget's bar, an editor's own line
    // edit: parts of a named control.
    const QWidget* p = w->parentWidget();
    bool inCombo = false;
    for (const QWidget* a = p; a && a != window && !inCombo; a = a->parentWidget())
      inCombo = qobject_cast<const QComboBox*>(a) != nullptr;
    if (!clickable || inCombo || w->inherits("QTabBar") || w->objectName().startsWith("qt_") ||
        qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        (p && qobject_cast<const QAbstractItemView*>(p->parentWidget())))
      continue;
    // As assistive technology reads it: a button without a name of its own
    // is named by its caption.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
      out << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
  }
  return out;
}

namespace {

// A caption as a screen reader says it: without its mnemonic, and a label
// without the colon that leads to its field.
QString spoken(QString text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += text[i];
  }
  out = out.simplified();
  while (out.endsWith(u':') || out.endsWith(u' ')) out.chop(1);
  return out;
}

bool insideItemView(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p)) return true;
  return false;
}

bool clickablePicture(const QWidget* w) {
  auto* l = qobject_cast<const QLabel*>(w);
  if (!l || l->pixmap().isNull()) return false;
  return l->inherits("velm::shell::ClickLabel") || l->cursor().shape() == Qt::PointingHandCursor;
}

// The controls a person reads or clicks, for the overlap check: a picture
// drawn over another is the design's, a control over a control hides one.
bool readOrClicked(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().trimmed().isEmpty();
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QMenuBar*>(w) ||
         (qobject_cast<const QAbstractItemView*>(w) && !qobject_cast<const QHeaderView*>(w));
}

// A picture a screen reader meets: a label holding only a picture (a
// background too: it is read out as an image among the controls).
bool shownPicture(const QWidget* w) {
  auto* l = qobject_cast<const QLabel*>(w);
  return l && !l->pixmap().isNull() && l->text().isEmpty();
}

// What a control must be announced as; empty when nothing names it.
QString expectedName(const QWidget* w, const QHash<const QWidget*, const QLabel*>& buddies) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
    const QString caption = spoken(b->text());
    // A sign ("+", "...") says nothing: such a button needs a name of its own.
    // A name of its own that says more than the caption, and holds it, is fine.
    const QString own = spoken(b->accessibleName());
    if (!own.isEmpty() && !caption.isEmpty() && own.contains(caption, Qt::CaseInsensitive)) return own;
    if (std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); }))
      return caption;
  }
  // A label that is clicked is named by its text, as a button.
  if (auto* l = qobject_cast<const QLabel*>(w);
      l && !l->text().trimmed().isEmpty() && l->accessibleName().isEmpty())
    return spoken(l->text());
  // A name of its own (more telling than a short label: "SMTP port" for
  // "Port"), else its label's text.
  if (!w->accessibleName().isEmpty()) return spoken(w->accessibleName());
  if (const QLabel* label = buddies.value(w)) return spoken(label->text());
  if (auto* combo = qobject_cast<const QComboBox*>(w->parentWidget()); combo && combo->lineEdit() == w)
    return expectedName(combo, buddies);
  return {};
}

QStringList misnamedControls(const QWidget* window) {
  QHash<const QWidget*, const QLabel*> buddies;
  for (const QLabel* l : window->findChildren<const QLabel*>())
    if (l->buddy() && l->isVisibleTo(window)) buddies.insert(l->buddy(), l);
  QStringList out;
  QHash<QString, const QWidget*> fields;  // two fields of one name are one for a screen reader
  for (const QWidget* w : window->findChildren<const QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    const bool picture = clickablePicture(w);
    if (!picture && shownPicture(w)) {
      // A picture is described to those who cannot see it.
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
      if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) out << nameOf(w) + " (picture) has no name";
      continue;
    }
    if (!picture && !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (w->inherits("QTabBar") || w->inherits("QScrollBar") || w->inherits("QMenuBar") ||
        w->objectName().startsWith("qt_") || insideItemView(w, window) ||
        qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
      continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    if (!a) continue;
    const QString id = nameOf(w) + " (" + w->metaObject()->className() + ")";
    const QString said = spoken(a->text(QAccessible::Name));
    const QString expected = expectedName(w, buddies);
    if (expected.isEmpty())
      out << id + (said.isEmpty() ? " has no name" : " is named only \"" + said + "\"");
    else if (said != expected)
      out << id + " is announced \"" + said + "\", not \"" + expected + "\"";
    const QString value = a->text(QAccessible::Value).simplified();
    if (!said.isEmpty() && said == value && w->accessibleName().isEmpty() &&
        !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLabel*>(w))
      out << id + " is announced by its value \"" + said + "\"";
    if (!said.isEmpty() && !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QLabel*>(w) &&
        !qobject_cast<const QComboBox*>(w->parentWidget())) {
      if (const QWidget* other = fields.value(said); other && other != w)
        out << id + " is announced \"" + said + "\", as " + nameOf(other) + " is";
      fields.insert(said, w);
    }
    if (w->width() < 4 || w->height() < 4) out << id + " is too small to see";
    const bool readOnly =
        (qobject_cast<const QLineEdit*>(w) && static_cast<const QLineEdit*>(w)->isReadOnly()) ||
        (qobject_cast<const QTextEdit*>(w) && static_cast<const QTextEdit*>(w)->isReadOnly()) ||
        (qobject_cast<const QPlainTextEdit*>(w) && static_cast<const QPlainTextEdit*>(w)->isReadOnly());
    if (readOnly && !a->state().readOnly) out << id + " is read-only but not reported so";
  }
  return out;
}

}  // namespace

int rowsInSight(const QAbstractItemView* v) {
  if (!v->model()) return 0;
  const QRect port = v->viewport()->rect();
  int shown = 0;
  for (int r = 0; r < v->model()->rowCount(); ++r) {
    const QRect rect = v->visualRect(v->model()->index(r, 0));
    if (!rect.isEmpty() && rect.top() >= 0 && rect.bottom() <= port.bottom()) ++shown;
  }
  return shown;
}

namespace {

// The grids and lists a window shows (not a combo box's list, not a header).
QList<const QAbstractItemView*> gridsShown(const QWidget* window) {
  QList<const QAbstractItemView*> out;
  for (const QAbstractItemView* v : window->findChildren<const QAbstractItemView*>())
    if (v->isVisibleTo(window) && v->model() && !qobject_cast<const QComboBox*>(v->parentWidget()) &&
        !qobject_cast<const QHeaderView*>(v))
      out << v;
  return out;
}

QStringList gridsHidingRows(const QWidget* window) {
  QStringList out;
  for (const QAbstractItemView* v : gridsShown(window)) {
    const int rows = v->model()->rowCount();
    if (rows == 0) continue;
    const int shown = rowsInSight(v);
    const QVariant asked = v->property("velmRowsAsked");
    const int wanted = std::min(rows, asked.isValid() ? asked.toInt() : 1);
    // A scroll bar whose range reaches the hidden rows, as the screen shows
    // it (Qt shows or hides the bar itself through a queued call, which a
    // window filled while it shows has not run yet).
    const QScrollBar* bar = v->verticalScrollBar();
    const bool scrolls =
        v->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
    if (shown < wanted || (shown < rows && !scrolls))
      out << QString("%1 shows %2 of %3 rows (its layout asks for %4)%5")
                 .arg(nameOf(v))
                 .arg(shown)
                 .arg(rows)
                 .arg(wanted)
                 .arg(scrolls ? "" : ", with no scroll bar");
  }
  return out;
}

}  // namespace

namespace {

bool related(const QWidget* a, const QWidget* b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// Two controls of one window drawn over each other (a button left out of
// the window's layout lies over the menu bar): one hides the other.
QStringList controlsOverlapping(const QWidget* window) {
  QList<std::pair<const QWidget*, QRect>> shown;
  for (const QWidget* w : window->findChildren<const QWidget*>()) {
    if (!w->isVisibleTo(window) || !readOrClicked(w) || insideItemView(w, window)) continue;
    bool inControl = false;  // a combo box's line edit, a spin box's field
    for (const QWidget* p = w->parentWidget(); p && p != window && !inControl; p = p->parentWidget())
      inControl = qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p);
    if (inControl) continue;
    const QRect r = unclipped(w).translated(w->mapTo(window, QPoint(0, 0)));
    if (r.width() > 0 && r.height() > 0) shown.push_back({w, r});
  }
  QStringList out;
  for (qsizetype i = 0; i < shown.size(); ++i)
    for (qsizetype j = i + 1; j < shown.size(); ++j) {
      const auto& [a, ra] = shown[i];
      const auto& [b, rb] = shown[j];
      const QRect both = ra & rb;
      // A pixel or two shared at an edge is the style's frame, not a cover.
      if (both.width() <= 2 || both.height() <= 2 || related(a, b)) continue;
      out << QString("%1 (%2) and %3 (%4) overlap over %5 x %6 at %7,%8")
                 .arg(nameOf(a), a->metaObject()->className(), nameOf(b), b->metaObject()->className())
                 .arg(both.width())
                 .arg(both.height())
                 .arg(both.x())
                 .arg(both.y());
    }
  return out;
}

// The cells of the rows in sight that assistive technology reads as
// nothing although they show something (a tick box with no text). A cell is
// read as Qt's table cells read it: its accessible text, else its display
// text. (The cell interfaces themselves are cached by the view and go stale
// when no assistive technology listens to the model's resets.)
QStringList cellsWithoutName(const QWidget* window) {
  QStringList out;
  for (const QAbstractItemView* v : gridsShown(window)) {
    const QAbstractItemModel* m = v->model();
    const QRect port = v->viewport()->rect();
    for (int c = 0; c < m->columnCount(); ++c) {
      int count = 0;
      for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, c);
        const QRect rect = v->visualRect(i);
        if (rect.isEmpty() || !port.intersects(rect)) continue;
        const bool showsSomething =
            i.data(Qt::CheckStateRole).isValid() || !i.data(Qt::DecorationRole).isNull();
        QString said = i.data(Qt::AccessibleTextRole).toString();
        if (said.isEmpty()) said = i.data(Qt::DisplayRole).toString();
        if (showsSomething && said.trimmed().isEmpty()) ++count;
      }
      if (count)
        out << QString("%1 column %2 (\"%3\"): %4 cells in sight have no name")
                   .arg(nameOf(v))
                   .arg(c + 1)
                   .arg(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
                   .arg(count);
    }
  }
  return out;
}

}  // namespace

namespace {

// Date cells that show a date as the table stores it.
QStringList rawDates(const QWidget* window) {
  static const QRegularExpression stored(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}.*)?$"));
  QStringList out;
  for (const QAbstractItemView* v : gridsShown(window)) {
    const QAbstractItemModel* m = v->model();
    const QRect port = v->viewport()->rect();
    for (int c = 0; c < m->columnCount(); ++c)
      for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, c);
        const QRect rect = v->visualRect(i);
        if (rect.isEmpty() || !port.intersects(rect)) continue;
        const QString text = i.data(Qt::DisplayRole).toString().trimmed();
        if (!stored.match(text).hasMatch()) continue;
        out << QString("%1 column %2 (\"%3\") shows \"%4\"")
                   .arg(nameOf(v))
                   .arg(c + 1)
                   .arg(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), text);
        break;
      }
  }
  return out;
}

// The control that takes the focus for a widget: a combo box or a spin box
// for its own line edit, a grid for its cell editor.
QWidget* focusOwner(QWidget* w, const QWidget* window) {
  QWidget* out = w;
  for (QWidget* p = w ? w->parentWidget() : nullptr; p && p != window; p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
        (qobject_cast<QAbstractItemView*>(p) && !qobject_cast<QHeaderView*>(p)))
      out = p;
  return out;
}

bool tabStop(QWidget* w, const QWidget* window) {
  return w->window() == window && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
         w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy() && focusOwner(w, window) == w;
}

// Tab from `a` to `b` goes back up: `b` lies wholly above `a` and starts
// no further right (moving up into a column to the right reads on).
bool againstReading(const QWidget* a, const QWidget* b, const QWidget* window) {
  const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
  const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
  return rb.bottom() < ra.top() && rb.left() <= ra.left();
}

void pressTab(QWidget* to, bool forward) {
  const int key = forward ? Qt::Key_Tab : Qt::Key_Backtab;
  const Qt::KeyboardModifiers mods = forward ? Qt::NoModifier : Qt::ShiftModifier;
  QKeyEvent press(QEvent::KeyPress, key, mods, forward ? QStringLiteral("\t") : QString());
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, forward ? QStringLiteral("\t") : QString());
  QApplication::sendEvent(to, &release);
}

}  // namespace

QStringList tabTraps(QWidget* window) {
  QStringList out;
  if (!window->isVisible()) return out;
  QList<QWidget*> stops;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (tabStop(w, window)) stops << w;
  if (stops.size() < 2) return out;
  QWidget* first = nullptr;
  for (QWidget* w = window->nextInFocusChain(); w && w != window && !first; w = w->nextInFocusChain())
    if (stops.contains(w)) first = w;
  if (!first) return out;
  const QPointer<QWidget> before = window->focusWidget();
  const auto walk = [&](bool forward) {
    const QString key = forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
    QList<QWidget*> seen{first};
    first->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QWidget* at = first;
    // The steps that go back up: a round in reading order goes back up once,
    // from the last control to the first.
    QList<std::pair<QWidget*, QWidget*>> upward;
    // A round that passes a control more than once (one picture for an item
    // of each group) goes item by item, not line by line.
    bool revisits = false;
    // A round may pass a control more than once where it stands for
    // several items (the menu's action pictures, one per group).
    for (int i = 0; i <= 4 * stops.size() + 1; ++i) {
      pressTab(window->focusWidget() ? window->focusWidget() : at, forward);
      QWidget* next = focusOwner(window->focusWidget(), window);
      if (!next) break;  // the focus left the window
      if (next == at) {
        out << QString("%1 keeps the focus on %2").arg(nameOf(at), key);
        break;
      }
      if (forward && againstReading(at, next, window)) upward.push_back({at, next});
      if (next == first) break;
      revisits = revisits || seen.contains(next);
      seen << next;
      at = next;
    }
    if (upward.size() > 1 && !revisits) {
      // The return to the top: the step to the highest control, the
      // leftmost of those.
      const auto place = [&](const std::pair<QWidget*, QWidget*>& s) {
        const QPoint p = s.second->mapTo(window, QPoint(0, 0));
        return std::pair(p.y(), p.x());
      };
      const auto wrap = std::min_element(upward.begin(), upward.end(),
                                         [&](const auto& a, const auto& b) { return place(a) < place(b); });
      for (auto s = upward.begin(); s != upward.end(); ++s) {
        if (s == wrap) continue;
        const QPoint from = s->first->mapTo(window, QPoint(0, 0)),
                     to = s->second->mapTo(window, QPoint(0, 0));
        out << QString("Tab goes back up from %1 at %2,%3 to %4 at %5,%6")
                   .arg(nameOf(s->first))
                   .arg(from.x())
                   .arg(from.y())
                   .arg(nameOf(s->second))
                   .arg(to.x())
                   .arg(to.y());
      }
    }
    // Tab enters a group of radio buttons at its chosen one; the arrows
    // move within it.
    const auto reachedByArrows = [&](QWidget* w) {
      auto* radio = qobject_cast<QRadioButton*>(w);
      if (!radio || !radio->autoExclusive()) return false;
      for (QWidget* s : seen)
        if (auto* r = qobject_cast<QRadioButton*>(s);
            r && r->autoExclusive() && r->parentWidget() == radio->parentWidget())
          return true;
      return false;
    };
    QStringList missed;
    for (QWidget* w : stops)
      if (!seen.contains(w) && !reachedByArrows(w)) missed << nameOf(w);
    if (!missed.isEmpty())
      out << QString("%1 from %2 never reaches %3").arg(key, nameOf(first), missed.join(", "));
  };
  walk(true);
  walk(false);
  if (before)
    before->setFocus(Qt::OtherFocusReason);
  else if (QWidget* f = window->focusWidget())
    f->clearFocus();
  return out;
}

QStringList WindowFaults::all() const {
  QStringList out;
  for (const QString& f : frame) out << "frame: " + f;
  for (const QString& f : names) out << "name: " + f;
  for (const QString& f : cut) out << "cut: " + f;
  for (const QString& f : rows) out << "rows: " + f;
  for (const QString& f : unplaced) out << "unplaced: " + f;
  for (const QString& f : keys) out << "keys: " + f;
  for (const QString& f : raw) out << "raw: " + f;
  for (const QString& f : letters) out << "letters: " + f;
  return out;
}

namespace {

// A control that a letter of its caption presses: the widget Qt gives the
// letter's shortcut event to, and the caption that shows the letter.
struct LetterHolder {
  QWidget* owner;
  QString caption;
  bool enabled;
};

// Holds back the shortcut events the letters send, noting who receives them.
class ShortcutCatcher : public QObject {
 public:
  struct Hit {
    QObject* receiver;
    bool ambiguous;
  };
  QList<Hit> hits;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    hits.push_back({watched, static_cast<QShortcutEvent*>(event)->isAmbiguous()});
    return true;
  }
};

std::map<int, QList<LetterHolder>> letterHolders(QWidget* window) {
  std::map<int, QList<LetterHolder>> out;
  const auto add = [&](QWidget* owner, const QString& text, const QString& caption, bool enabled) {
    const QKeySequence keys = QKeySequence::mnemonic(text);
    if (keys.isEmpty()) return;
    out[keys[0].toCombined()].push_back({owner, caption, enabled});
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisible()) continue;
    const QString name = nameOf(w);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      add(w, b->text(), name + " \"" + b->text() + "\"", b->isEnabled());
    } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) {
      add(w, l->text(), name + " \"" + l->text() + "\"", l->isEnabled());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      add(w, g->title(), name + " \"" + g->title() + "\"", g->isEnabled());
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabVisible(i))
          add(w, t->tabText(i), name + " tab \"" + t->tabText(i) + "\"",
              t->isEnabled() && t->isTabEnabled(i));
    } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
      for (QAction* a : m->actions())
        if (a->isVisible() && !a->isSeparator())
          add(w, a->text(), name + " menu \"" + a->text() + "\"", m->isEnabled() && a->isEnabled());
    }
  }
  return out;
}

}  // namespace

QStringList mnemonicFaults(QWidget* window) {
  QStringList out;
  if (!window->isVisible()) return out;
  const auto holders = letterHolders(window);
  if (holders.empty()) return out;
  QWidget* wasActive = QApplication::activeWindow();
  const QPointer<QWidget> focus = window->focusWidget();
  QApplication::setActiveWindow(window);
  for (const auto& [combined, list] : holders) {
    const QKeyCombination keys = QKeyCombination::fromCombined(combined);
    const QString letter = QKeySequence(keys).toString(QKeySequence::NativeText);
    QStringList captions;
    for (const LetterHolder& h : list) captions << h.caption;
    if (list.size() > 1) {
      out << QString("%1 is shared by %2").arg(letter, captions.join(", "));
      continue;
    }
    if (!list.front().enabled) continue;
    ShortcutCatcher catcher;
    qApp->installEventFilter(&catcher);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    qApp->removeEventFilter(&catcher);
    if (catcher.hits.isEmpty()) {
      out << QString("%1 of %2 does nothing").arg(letter, captions.front());
    } else if (catcher.hits.size() > 1 || catcher.hits.front().ambiguous ||
               catcher.hits.front().receiver != list.front().owner) {
      QObject* r = catcher.hits.front().receiver;
      out << QString("%1 of %2 is also held by %3")
                 .arg(letter, captions.front(),
                      r->isWidgetType() ? nameOf(static_cast<QWidget*>(r))
                                        : r->objectName() + " " + r->metaObject()->className());
    }
  }
  if (focus) focus->setFocus(Qt::OtherFocusReason);
  if (wasActive && wasActive != window) QApplication::setActiveWindow(wasActive);
  return out;
}

namespace {

bool inLayout(const QLayout* layout, const QWidget* w) {
  if (!layout) return false;
  if (layout->menuBar() == w) return true;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w || inLayout(item->layout(), w)) return true;
  }
  return false;
}

}  // namespace

QStringList unplacedButtons(const QWidget* window) {
  QStringList out;
  for (const QPushButton* b : window->findChildren<QPushButton*>()) {
    const QWidget* parent = b->parentWidget();
    if (b->isVisibleTo(window) && parent && parent->layout() && !inLayout(parent->layout(), b))
      out << QString("%1 \"%2\" lies outside its parent's layout").arg(b->objectName(), b->text());
  }
  return out;
}

WindowFaults windowFaults(const QWidget* window) {
  WindowFaults f;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // What the window does once laid out (its Tab order) before it is walked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  const QRect frame = window->frameGeometry();
  const QRect screen(0, 0, kScreenWidth, kScreenHeight);
  if (frame.width() > kScreenWidth || frame.height() > kScreenHeight)
    f.frame << QString("%1 x %2 does not fit %3 x %4")
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(kScreenWidth)
                   .arg(kScreenHeight);
  else if (!screen.contains(frame))
    f.frame << QString("at %1,%2 (%3 x %4) reaches off the screen")
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height());
  f.names = misnamedControls(window) + cellsWithoutName(window);
  f.cut = textsCutShort(window) + controlsOverlapping(window);
  f.rows = gridsHidingRows(window);
  f.unplaced = unplacedButtons(window);
  f.raw = rawDates(window);
  f.keys = tabTraps(const_cast<QWidget*>(window));
  f.letters = mnemonicFaults(const_cast<QWidget*>(window));
  return f;
}

::testing::AssertionResult faultless(const QWidget* window) {
  const WindowFaults f = windowFaults(window);
  if (f.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << window->objectName().toStdString() << ":\n  " << f.all().join("\n  ").toStdString();
}

}  // namespace velm::testing
