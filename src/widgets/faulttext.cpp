/*
 * Turns a caught exception into the user's message, an engine error through the schema's fault
 * text and any other through what(), and can put off showing it to a later turn of the event loop.
 */
#include "widgets/faulttext.h"

#include <QPointer>
#include <QTimer>

#include "schema/outcome.h"

namespace velm::widgets {

QString faultText(const std::exception& e) {
  if (const auto* engine = dynamic_cast<const xbase::Error*>(&e)) return schema::faultOf(*engine).text;
  return QString::fromUtf8(e.what());
}

void tellWhenDone(QObject* context, const std::exception& e, std::function<void()> after) {
  QTimer::singleShot(0, context,
                     [guard = QPointer<QObject>(context), text = faultText(e), after = std::move(after)] {
                       platform::dialogs().error(text);
                       if (guard) QTimer::singleShot(0, guard.data(), after);
                     });
}

}  // namespace velm::widgets
