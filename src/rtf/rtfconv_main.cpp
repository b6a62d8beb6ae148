// rtfconv: what the rich-text memos say, for tests and peer checks.
//   rtfconv text F.rtf       visible text, UTF-8, one line a paragraph
//   rtfconv html F.rtf       the HTML fragment of a mail body
//   rtfconv roundtrip F.rtf  read, write, read again, print the text
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>

#include "rtf/rtf.h"

namespace {

int usage() {
  std::fputs("usage: rtfconv text|html|roundtrip FILE\n", stderr);
  return 2;
}

void print(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts and formats need a GUI application, never a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) return usage();
  const QByteArray mode = argv[1];
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "rtfconv: cannot read %s\n", argv[2]);
    return 1;
  }
  const QByteArray memo = file.readAll();
  if (mode == "text") {
    print(velm::rtf::toText(memo) + QLatin1Char('\n'));
  } else if (mode == "html") {
    print(velm::rtf::toHtml(memo));
  } else if (mode == "roundtrip") {
    QTextDocument first;
    velm::rtf::read(memo, &first);
    QTextDocument second;
    velm::rtf::read(velm::rtf::write(first), &second);
    print(velm::rtf::documentText(second) + QLatin1Char('\n'));
  } else {
    return usage();
  }
  return 0;
}
