#include "report_sample/quillrep.h"

#include <QApplication>
#include <memory>

#include "platform/dialogs.h"
#include "report_sample/SampleData.h"
#include "report_sample/TfrmDLL.h"
#include "widgets/messagedialogs.h"

namespace {

// The host's application object, or one of ours for the call.
class ApplicationForCall {
 public:
  ApplicationForCall() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "Quillrep";
    static char* argv[] = {name, nullptr};
    own_ = std::make_unique<QApplication>(argc, argv);
  }
  bool usable() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

 private:
  std::unique_ptr<QApplication> own_;
};

}  // namespace

extern "C" QUILLREP_EXPORT int32_t ShowForm(void) {
  // Nothing may cross the C boundary: every failure is shown here and the
  // result is false.
  try {
    ApplicationForCall app;
    if (!app.usable()) return 0;  // a host without widgets: nothing can be shown
    velm::widgets::MessageBoxDialogs messages;
    velm::platform::ScopedDialogs installed(messages);
    try {
      using namespace velm::report_sample;
      std::unique_ptr<TfrmDLL> dlg =
          std::make_unique<TfrmDLL>(aliasFolder(libraryFolder(), QString::fromLatin1(kAlias)));
      return dlg->exec() == QDialog::Accepted ? -1 : 0;
    } catch (const std::exception& e) {
      velm::platform::dialogs().error(QString::fromLocal8Bit(e.what()), QStringLiteral("Quillrep"));
    } catch (...) {
      velm::platform::dialogs().error(QStringLiteral("Unexpected error"), QStringLiteral("Quillrep"));
    }
  } catch (...) {
  }
  return 0;
}
