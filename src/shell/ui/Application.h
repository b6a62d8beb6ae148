#pragma once
// The program's application object, the last guard against an exception
// that an event handler or slot let through. The rules give the errors of
// the tables back as messages (schema/outcome.h) and the windows show them;
// nothing may count on this guard. Should something escape all the same, its
// message is shown here and the program goes on, instead of ending.
#include <QApplication>

namespace velm::shell {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  bool showing_ = false;
};

}  // namespace velm::shell
