#pragma once
// What every module window offers besides its own work: help (button, menu
// item and F1), the minimise button, the language chooser and the about box
// from its menus, the long part of hints in its own status bar, and the
// picture of the user's role behind its controls.
#include <QKeySequence>
#include <QObject>
#include <functional>

class QAction;
class QDialog;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

namespace velm::shell {

class ModuleCommands : public QObject {
  Q_OBJECT
 public:
  // Adds the language item to the "&Options" menu of `menus` (made when the
  // window has none) and a "&Help" menu (help, F1, and the about item, Ctrl+A
  // once the window shows unless one of its commands has that key) to `menus`, and makes the help and minimise buttons
  // and the status bar as children of `window`, for the window to lay out.
  ModuleCommands(QWidget* window, QMenuBar* menus);

  // What the window does once a language has been chosen: apply its own
  // telephone masks or report template, so the language takes effect at once.
  void setAfterLanguage(std::function<void()> action) { afterLanguage_ = std::move(action); }

  // For the window's FormShow: hints go to its status bar, the role's
  // picture (of the user logged in now) is tiled behind it, and the about
  // item takes Ctrl+A when no command of the window has it.
  void windowShown();

  // Shows `child` modally with the hints in `childBar` (none when null), then
  // takes them back. Returns the dialog's result.
  int execModal(QDialog& child, QStatusBar* childBar = nullptr);

  QAction *Langue1, *Aide1, *HelpAboutItem;
  QPushButton *btHelp, *btMinimize;
  QStatusBar* StatusBar;

 public slots:
  void Langue1Click();
  // The help button: the contents.
  void btHelpClick();
  // The help item and F1: the page of the window's module.
  void Aide1Click();
  void btMinimizeClick();
  void HelpAboutItemClick();

 private:
  QWidget* window_;
  std::function<void()> afterLanguage_;
};

// A command of `window` (added to it, so its shortcut works anywhere in the
// window and nowhere else), its hint in the status bar and its text without
// the accelerator as its tool tip.
QAction* windowAction(QWidget* window, const QString& text, const QString& hint, QKeySequence key = {});

// The picture button of `command`, named `name` and with the command's tool
// tip as its accessible name. Hiding the command hides the button too, so a
// command hidden by the window's layout cannot be reached by either.
QToolButton* commandButton(QWidget* window, QAction* command, const char* name);

// The help module of `window`, found in the registry (by its object name
// when it is not registered, else by the window it was made for).
QString helpModuleOfWindow(const QWidget* window);

// The window whose command `command` is (through its menus), or null.
const QWidget* commandWindow(const QAction* command);

// Minimises every visible window of the program.
void minimizeApplication();

}  // namespace velm::shell
