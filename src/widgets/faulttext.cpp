#include "widgets/faulttext.h"

#include "schema/outcome.h"

namespace velm::widgets {

QString faultText(const std::exception& e) {
  if (const auto* engine = dynamic_cast<const xbase::Error*>(&e)) return schema::faultOf(*engine).text;
  return QString::fromUtf8(e.what());
}

}  // namespace velm::widgets
