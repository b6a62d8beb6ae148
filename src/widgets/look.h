#pragma once
// Colours, field looks, the role's background picture and the busy cursor.
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;
class QWidget;

namespace velm::widgets {

// Colours written as $BBGGRR: blue in the high byte, red in the low one.
QColor fromBgr(std::uint32_t bbggrr);
std::uint32_t toBgr(const QColor& colour);

inline constexpr std::uint32_t kClWhite = 0xFFFFFF;
inline constexpr std::uint32_t kClSilver = 0xC0C0C0;

// Editable fields are white, locked ones silver.
void setFieldColour(QWidget* field, std::uint32_t bbggrr);
void setFieldEditable(QWidget* field, bool editable);
QColor fieldColour(const QWidget* field);

// The picture of a role letter: "Admin.BMP" for A, "Direct.BMP" for D,
// "Recept.BMP" for R, "Employe.BMP" for E, "Client.BMP" for any other.
QString roleBitmapName(QChar role);
// That picture in the program folder, its name matched without regard to case.
QString roleBitmapPath(const QString& programFolder, QChar role);

// The module windows tile their role's picture over a 1200 by 1000 area.
inline constexpr QRect kBackgroundArea{0, 0, 1200, 1000};
void tileBackground(QPainter& painter, const QPixmap& picture, const QRect& area = kBackgroundArea);
// Paints the picture tiled under `widget`'s own painting from now on (a null
// picture paints nothing). Calling it again replaces the picture.
void setTiledBackground(QWidget* widget, const QPixmap& picture);

// The wait cursor while it lives, over the whole application.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace velm::widgets
