/*
 * Replaces the five characters that are special in HTML with entities in a single pass and copies
 * every other character unchanged. reserve covers the usual case, where nothing is escaped.
 */
#include "platform/html.h"

#include <QLatin1String>

namespace velm::platform {

QString htmlEscaped(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      case u'\'':
        out += QLatin1String("&#39;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace velm::platform
