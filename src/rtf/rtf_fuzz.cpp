// Any bytes into the reader, then the writer and the reader again: nothing may
// crash, hang, or read back differently (text or formatting)
// from what was written.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdlib>

#include "rtf/rtf.h"
#include "rtf/rtf_testutil.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QTextDocument doc;
  velm::rtf::read(input, &doc);
  const QByteArray written = velm::rtf::write(doc);
  QTextDocument again;
  velm::rtf::read(written, &again);
  if (velm::rtf::dump(again) != velm::rtf::dump(doc)) std::abort();
  if (velm::rtf::write(again) != written) std::abort();
  velm::rtf::documentToHtml(doc);
  return 0;
}
