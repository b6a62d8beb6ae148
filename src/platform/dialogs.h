#pragma once
// Every message box, Yes/No question and file dialog of the programs goes
// through one service, so rules below the windows can be run without a
// screen and tests can read what would have been shown. Texts are passed
// exactly as written, line breaks ("\r\n") included.
#include <QList>
#include <QString>
#include <deque>

namespace velm::platform {

enum class DialogKind { Information, Confirmation, Warning, Error, OpenFile, SaveFile };

struct FileDialogRequest {
  QString title;
  QString folder;
  QString fileName;  // proposed name (save dialogs)
  QString filter;    // "Excel files (*.xls);;All files (*)"
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // An empty title lets the implementation use the program's name.
  virtual void message(DialogKind kind, const QString& text, const QString& title) = 0;
  // Yes/No; true for Yes.
  virtual bool question(const QString& text, const QString& title) = 0;
  // The chosen file, or an empty text when the user cancels.
  virtual QString openFile(const FileDialogRequest& request) = 0;
  virtual QString saveFile(const FileDialogRequest& request) = 0;

  void information(const QString& text, const QString& title = {}) {
    message(DialogKind::Information, text, title);
  }
  void warning(const QString& text, const QString& title = {}) { message(DialogKind::Warning, text, title); }
  void error(const QString& text, const QString& title = {}) { message(DialogKind::Error, text, title); }
  bool confirmation(const QString& text, const QString& title = {}) { return question(text, title); }
};

// The service of this process. Without one installed, using it throws
// std::logic_error: a program installs its GUI service at start-up and a
// test its scripted one.
Dialogs& dialogs();
// Not owned; nullptr uninstalls.
void setDialogs(Dialogs* service);

// Installs a service for a scope and puts the previous one back.
class ScopedDialogs {
 public:
  explicit ScopedDialogs(Dialogs& service);
  ~ScopedDialogs();
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;

 private:
  Dialogs* previous_;
};

// For tests: records every dialog and answers from queues. A question or
// file dialog with nothing queued throws std::logic_error, so an unexpected
// dialog fails the test instead of being answered by chance.
class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    DialogKind kind;
    QString text;  // the message, or the file dialog's title
    QString title;
  };

  void message(DialogKind kind, const QString& text, const QString& title) override;
  bool question(const QString& text, const QString& title) override;
  QString openFile(const FileDialogRequest& request) override;
  QString saveFile(const FileDialogRequest& request) override;

  void answerYes() { answers_.push_back(true); }
  void answerNo() { answers_.push_back(false); }
  // An empty name answers as Cancel.
  void chooseFile(const QString& path) { files_.push_back(path); }

  const QList<Shown>& shown() const { return shown_; }
  QStringList texts() const;
  QString lastText() const { return shown_.isEmpty() ? QString() : shown_.back().text; }
  DialogKind lastKind() const;
  const QList<FileDialogRequest>& fileRequests() const { return fileRequests_; }
  bool allAnswersUsed() const { return answers_.empty() && files_.empty(); }
  void clear();

 private:
  QString nextFile(DialogKind kind, const FileDialogRequest& request);

  QList<Shown> shown_;
  QList<FileDialogRequest> fileRequests_;
  std::deque<bool> answers_;
  std::deque<QString> files_;
};

}  // namespace velm::platform
