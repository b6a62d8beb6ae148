/*
 * Keeps one process-wide Dialogs pointer that dialogs() hands out and ScopedDialogs swaps.
 * ScriptedDialogs records each dialog in order and answers questions and file dialogs from queues
 * filled beforehand.
 */
#include "platform/dialogs.h"

#include <stdexcept>

namespace velm::platform {

namespace {
Dialogs* installed = nullptr;
}

Dialogs& dialogs() {
  if (!installed) throw std::logic_error("no dialogs service installed");
  return *installed;
}

void setDialogs(Dialogs* service) { installed = service; }

// Saving the previous pointer lets scopes nest; they must end in reverse order for each to restore
// the right one.
ScopedDialogs::ScopedDialogs(Dialogs& service) : previous_(installed) { installed = &service; }
ScopedDialogs::~ScopedDialogs() { installed = previous_; }

void ScriptedDialogs::message(DialogKind kind, const QString& text, const QString& title) {
  shown_.push_back({kind, text, title});
}

bool ScriptedDialogs::question(const QString& text, const QString& title) {
  // Recorded before the queue is checked, so even an unexpected question appears in shown() after
  // the throw.
  shown_.push_back({DialogKind::Confirmation, text, title});
  if (answers_.empty()) throw std::logic_error("unexpected question: " + text.toStdString());
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

QString ScriptedDialogs::nextFile(DialogKind kind, const FileDialogRequest& request) {
  // A file dialog is recorded with its title as both text and title, and its request is kept even
  // when no file is queued.
  shown_.push_back({kind, request.title, request.title});
  fileRequests_.push_back(request);
  if (files_.empty()) throw std::logic_error("unexpected file dialog: " + request.title.toStdString());
  QString path = files_.front();
  files_.pop_front();
  return path;
}

QString ScriptedDialogs::openFile(const FileDialogRequest& request) {
  return nextFile(DialogKind::OpenFile, request);
}

QString ScriptedDialogs::saveFile(const FileDialogRequest& request) {
  return nextFile(DialogKind::SaveFile, request);
}

QStringList ScriptedDialogs::texts() const {
  QStringList out;
  for (const Shown& s : shown_) out.push_back(s.text);
  return out;
}

DialogKind ScriptedDialogs::lastKind() const {
  if (shown_.isEmpty()) throw std::logic_error("no dialog was shown");
  return shown_.back().kind;
}

// Also drops unused queued answers, so allAnswersUsed() is true afterwards.
void ScriptedDialogs::clear() {
  shown_.clear();
  fileRequests_.clear();
  answers_.clear();
  files_.clear();
}

}  // namespace velm::platform
