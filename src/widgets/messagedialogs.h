#pragma once
// The dialogs service on screen: message boxes and file dialogs, over the
// window that is active when they open.
#include "platform/dialogs.h"

namespace velm::widgets {

class MessageBoxDialogs : public platform::Dialogs {
 public:
  void message(platform::DialogKind kind, const QString& text, const QString& title) override;
  bool question(const QString& text, const QString& title) override;
  QString openFile(const platform::FileDialogRequest& request) override;
  QString saveFile(const platform::FileDialogRequest& request) override;
};

}  // namespace velm::widgets
