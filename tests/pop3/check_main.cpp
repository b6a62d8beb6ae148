// One mailbox check in a process of its own, as a second messenger on the
// same data folder runs it: velm_pop3_check FOLDER PORT USER PASSWORD.
// Prints "outcome <n> imported <k> already <a>" and exits 0 once it ended.
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include "rezuzezov/MailboxCheck.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) return 2;
  velm::net::Pop3Settings s;
  s.host = "127.0.0.1";
  s.port = quint16(args[2].toInt());
  s.user = args[3];
  s.password = args[4];
  s.security = velm::net::Pop3Security::None;
  s.timeoutMs = 20000;
  velm::rezuzezov::MailboxCheck check;
  QObject::connect(&check, &velm::rezuzezov::MailboxCheck::finished,
                   [&](const velm::rezuzezov::CheckReport& r) {
                     QTextStream(stdout) << "outcome " << int(r.outcome) << " imported " << r.lines.imported
                                         << " already " << r.alreadyImported << "\n";
                     QTextStream(stderr) << r.error << "\n";
                     app.exit(0);
                   });
  QTimer::singleShot(0, [&] { check.start(args[1], s); });
  return app.exec();
}
