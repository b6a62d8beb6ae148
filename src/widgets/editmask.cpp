/*
 * Translates edit masks written as picture;literals;blank into the picture QLineEdit takes, and
 * converts between the text shown and the value the field stores. parseEditMask walks the picture
 * once, building one slot per shown character (input or literal) beside the line edit's mask;
 * valueOf and displayOf then use those slots in both directions. MaskedLineEdit keeps the parsed
 * mask and passes through the stored value whenever the mask changes, so typed characters survive
 * a new picture.
 */
#include "widgets/editmask.h"

namespace velm::widgets {

QString phoneMask(const QString& formatTel) {
  // Any other value, an empty one included, gives the European mask.
  return formatTel == QLatin1String("A") ? kPhoneMaskNorthAmerican : kPhoneMaskEuropean;
}

namespace {
// The mask characters of the two pictures: ours on the left, the line edit's
// on the right (they swap the meanings of 0 and 9, among others).
QChar qtInputChar(QChar c) {
  switch (c.unicode()) {
    case 'L':
      return QLatin1Char('A');
    case 'l':
      return QLatin1Char('a');
    case 'A':
      return QLatin1Char('N');
    case 'a':
      return QLatin1Char('n');
    case 'C':
      return QLatin1Char('X');
    case 'c':
      return QLatin1Char('x');
    case '0':
      return QLatin1Char('9');
    case '9':
      return QLatin1Char('0');
    case '#':
      return QLatin1Char('#');
    default:
      return {};
  }
}

// These are characters the line edit reads as mask codes or modifiers; a literal among them must
// be escaped to show as itself.
bool qtSpecial(QChar c) { return QStringLiteral("AaNnXx90DdHhBb#<>![]{}\\;").contains(c); }
}  // namespace

EditMask parseEditMask(const QString& mask) {
  EditMask result;
  // The picture ends at the first semicolon that is not escaped.
  qsizetype i = 0;
  for (; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == QLatin1Char(';')) break;
    // A backslash escapes the next character into a literal; a lone backslash at the very end
    // fails this test and is kept as a literal backslash itself.
    if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
      const QChar literal = mask[++i];
      result.places.append(EditMask::Slot{false, literal});
      result.qtMask += qtSpecial(literal) ? QString(QLatin1Char('\\')) + literal : QString(literal);
      continue;
    }
    if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
      // The pair "<>" turns case conversion off, which the line edit writes as "!"; a lone ">" or
      // "<" passes through. Neither takes a place.
      if (c == QLatin1Char('<') && i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
        result.qtMask += QLatin1Char('!');
        ++i;
      } else {
        result.qtMask += c;
      }
      continue;
    }
    if (c == QLatin1Char('!')) continue;  // blank trimming side: nothing to show
    if (const QChar input = qtInputChar(c); !input.isNull()) {
      result.places.append(EditMask::Slot{true, {}});
      result.qtMask += input;
      continue;
    }
    // An underscore in the picture shows as a space.
    const QChar literal = c == QLatin1Char('_') ? QLatin1Char(' ') : c;
    result.places.append(EditMask::Slot{false, literal});
    result.qtMask += qtSpecial(literal) ? QString(QLatin1Char('\\')) + literal : QString(literal);
  }
  // When no semicolon ends the picture, i equals the size and the defaults stand (literals saved,
  // "_" as blank); "...;0" gives rest ["0"] and saveLiterals false.
  const QStringList rest = mask.mid(i + 1).split(QLatin1Char(';'));
  if (i < mask.size() && !rest.isEmpty() && !rest[0].isEmpty()) {
    result.saveLiterals = rest[0][0] != QLatin1Char('0');
  }
  if (rest.size() > 1 && !rest[1].isEmpty()) result.blank = rest[1][0];
  return result;
}

QString EditMask::valueOf(const QString& displayText) const {
  QString value;
  for (qsizetype i = 0; i < places.size(); ++i) {
    // Places past the end of the shown text count as blank.
    const QChar c = i < displayText.size() ? displayText[i] : blank;
    if (places[i].input) {
      // A space is dropped as well as the blank: "(514) 555-____" gives "514555".
      if (c != blank && c != QLatin1Char(' ')) value += c;
    } else if (saveLiterals) {
      value += places[i].literal;
    }
  }
  return value;
}

QString EditMask::displayOf(const QString& value) const {
  // A value as long as the picture that matches every literal place was written with its literals,
  // such as "(514) 555-1234". In that case each literal place also skips one value character, so
  // the digits line up.
  bool whole = value.size() == places.size();
  for (qsizetype i = 0; whole && i < places.size(); ++i) {
    whole = places[i].input || value[i] == places[i].literal;
  }
  QString display;
  qsizetype next = 0;
  for (qsizetype i = 0; i < places.size(); ++i) {
    if (!places[i].input) {
      display += places[i].literal;
      if (whole) ++next;
      continue;
    }
    const QChar c = next < value.size() ? value[next++] : blank;
    // A space in the value shows as the blank, so it reads back as nothing.
    display += c == QLatin1Char(' ') ? blank : c;
  }
  return display;
}

MaskedLineEdit::MaskedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskedLineEdit::setEditMask(const QString& mask) {
  // The value is read through the old mask before that mask is replaced, then written back through
  // the new one.
  const QString value = this->value();
  mask_ = parseEditMask(mask);
  // The blank follows the semicolon so the line edit fills empty places with it; an empty mask
  // removes the input mask altogether.
  setInputMask(mask_.isEmpty() ? QString() : mask_.qtMask + QLatin1Char(';') + mask_.blank);
  setValue(value);
}

QString MaskedLineEdit::value() const { return mask_.isEmpty() ? text() : mask_.valueOf(displayText()); }

void MaskedLineEdit::setValue(const QString& value) {
  setText(mask_.isEmpty() ? value : mask_.displayOf(value));
}

}  // namespace velm::widgets
