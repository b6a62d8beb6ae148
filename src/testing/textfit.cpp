#include "testing/textfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QtMath>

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
    if (w->accessibleName().isEmpty())
      out << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
  }
  return out;
}

}  // namespace velm::testing
