#pragma once
// Edit masks as the windows write them ("(999)\ 999\-9999;0"): the picture,
// then after semicolons whether literal characters are stored ("0": no) and
// the blank character. A masked edit shows the picture and hands back only
// what the field stores: the telephone fields hold their ten digits.
#include <QLineEdit>
#include <QString>
#include <QVector>

namespace velm::widgets {

// The two telephone masks of the working language.
inline const QString kPhoneMaskNorthAmerican = QStringLiteral("(999)\\ 999\\-9999;0");
inline const QString kPhoneMaskEuropean = QStringLiteral("99\\ 99\\ 99\\ 99\\ 99;0");
// "A" (North American) or anything else (European).
QString phoneMask(const QString& formatTel);

struct EditMask {
  struct Slot {
    bool input = false;  // a character typed by the user, or a literal
    QChar literal;
  };
  QVector<Slot> places;
  QString qtMask;  // the same picture as QLineEdit::setInputMask takes it
  bool saveLiterals = true;
  QChar blank = QLatin1Char('_');

  bool isEmpty() const { return places.isEmpty(); }
  // What the field stores for the text shown in the picture: the typed
  // characters (and the literals when they are saved), blanks left out.
  QString valueOf(const QString& displayText) const;
  // The picture filled with a stored value: the value's characters go into
  // the input places in order (a value that holds the literals too is
  // recognised and placed as written).
  QString displayOf(const QString& value) const;
};

EditMask parseEditMask(const QString& mask);

// A line edit with an edit mask, reading and writing the stored value.
class MaskedLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit MaskedLineEdit(QWidget* parent = nullptr);
  void setEditMask(const QString& mask);
  const EditMask& editMask() const { return mask_; }
  QString value() const;
  void setValue(const QString& value);

 private:
  EditMask mask_;
};

}  // namespace velm::widgets
