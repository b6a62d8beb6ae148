#pragma once
// Outside text written into HTML: a work-order mail, a memo shown as a page.
#include <QString>
#include <QStringView>

namespace velm::platform {

// The text with &, <, >, double and single quotes as entities, so it reads
// as itself inside an element or a quoted attribute.
QString htmlEscaped(QStringView text);

}  // namespace velm::platform
