// libFuzzer target: the mail reader over arbitrary bytes (headers, encoded
// words, nested multiparts, transfer encodings, charsets) and the POP3
// answer parsers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/mimereader.h"
#include "net/pop3.h"

using namespace velm::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const MailMessage m = readMessage(bytes);
  (void)decodeHeaderText(bytes);
  (void)decodeQuotedPrintable(bytes);
  (void)parseUniqueIdListing(bytes);
  (void)parseScanListing(bytes);
  (void)unstuff(bytes);
  // Whatever the headers hide, what they say is one line without controls.
  for (const QString* text : {&m.subject, &m.senderName, &m.senderAddress})
    for (QChar c : *text)
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) std::abort();
  return m.partCount < 0 ? 1 : 0;
}
