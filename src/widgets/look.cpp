/*
 * Colour and background helpers. They convert between 0x00BBGGRR integers and QColor, colour
 * fields as editable or locked, name a bitmap file per role letter, tile a picture under a widget
 * through an event filter, and hold a wait cursor for a scope. setTiledBackground keeps one such
 * filter per widget and finds it again by its object name.
 */
#include "widgets/look.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "platform/paths.h"

namespace velm::widgets {

QColor fromBgr(std::uint32_t bbggrr) {
  // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is ignored.
  return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

std::uint32_t toBgr(const QColor& colour) {
  // Alpha is dropped.
  return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
         static_cast<std::uint32_t>(colour.blue()) << 16;
}

void setFieldColour(QWidget* field, std::uint32_t bbggrr) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, fromBgr(bbggrr));
  // A field locked against changes still shows what it holds: the style's
  // grey for disabled text all but vanishes on a silver field.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x40, 0x40, 0x40));
  field->setPalette(palette);
}

void setFieldEditable(QWidget* field, bool editable) {
  // kClWhite when editable, kClSilver when locked.
  setFieldColour(field, editable ? kClWhite : kClSilver);
}

QColor fieldColour(const QWidget* field) { return field->palette().color(QPalette::Base); }

QString roleBitmapName(QChar role) {
  switch (role.unicode()) {
    case 'A':
      return QStringLiteral("Admin.BMP");
    case 'D':
      return QStringLiteral("Direct.BMP");
    case 'R':
      return QStringLiteral("Recept.BMP");
    case 'E':
      return QStringLiteral("Employe.BMP");
    // Any other letter, lower case included, gets the client bitmap.
    default:
      return QStringLiteral("Client.BMP");
  }
}

QString roleBitmapPath(const QString& programFolder, QChar role) {
  // An empty string when childPath gives no path.
  return platform::childPath(programFolder, roleBitmapName(role)).value_or(QString());
}

void tileBackground(QPainter& painter, const QPixmap& picture, const QRect& area) {
  // A null picture draws nothing, and the widget's own background shows.
  if (picture.isNull()) return;
  painter.drawTiledPixmap(area, picture);
}

namespace {
class TiledBackground : public QObject {
 public:
  // Parented to the widget, it is deleted with it. The object name is what setTiledBackground
  // searches for.
  TiledBackground(QWidget* widget, const QPixmap& picture) : QObject(widget), picture_(picture) {
    setObjectName(QStringLiteral("velmTiledBackground"));
  }
  void setPicture(const QPixmap& picture) { picture_ = picture; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Painting here, before the widget's own handler, puts the picture under
    // whatever the widget draws.
    if (event->type() == QEvent::Paint && watched == parent()) {
      QPainter painter(static_cast<QWidget*>(watched));
      tileBackground(painter, picture_);
    }
    // Returning false lets the paint event still reach the widget.
    return false;
  }

 private:
  QPixmap picture_;
};
}  // namespace

void setTiledBackground(QWidget* widget, const QPixmap& picture) {
  auto* filter =
      widget->findChild<TiledBackground*>(QStringLiteral("velmTiledBackground"), Qt::FindDirectChildrenOnly);
  // An existing filter takes the new picture, so repeated calls never stack filters.
  if (filter) {
    filter->setPicture(picture);
  } else {
    widget->installEventFilter(new TiledBackground(widget, picture));
  }
  widget->update();
}

// Override cursors stack, so nested BusyCursors each push one and pop their own on destruction.
BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace velm::widgets
