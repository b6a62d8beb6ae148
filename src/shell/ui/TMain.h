#pragma once
// The main menu: a picture menu of up to four groups of up to seven actions
// whose captions and visible actions follow the user's role, the one
// dispatcher every action goes through, the service choice of a staff member
// with several services, the progress of the day's planned-request
// generation and the practice note. Closing it ends the program.
//
// A module window that needs its tables made ready before the menu shows it
// (a query, a filter, a first row) is a MenuTarget; the dispatcher calls it
// after the hand-over values are set and the role's menu was found to show
// the key.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "shell/core/DailyTrigger.h"
#include "shell/core/LoginStore.h"
#include "shell/core/MenuRules.h"
#include "shell/core/WindowContracts.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;

namespace velm::shell {

// One picture button in its three pictures: normal, highlighted under the
// mouse, and clicked while its window opens (or while its group is fixed).
struct PictureButton {
  QLabel* E = nullptr;
  QLabel* A = nullptr;
  QLabel* C = nullptr;
  void place(int left, int top) const;
  // What a screen reader announces for the button, in each of its pictures.
  void name(const QString& text) const;
  void setVisible(bool visible) const;  // the normal picture; the others hidden
  bool visible() const;                 // the normal picture is not hidden
};

class TMain : public QWidget, public DataFolderClient, public MenuResetTarget, private GenerationProgress {
  Q_OBJECT
 public:
  explicit TMain(QWidget* parent = nullptr);
  ~TMain() override;

  // The reference size of the background picture, on which the positions
  // are given.
  static constexpr int kRefWidth = 734, kRefHeight = 552;

  QLabel* VLM_MAIN;  // the background picture
  PictureButton btExit, btMinimize, btHelp;
  std::array<PictureButton, 4> btGroupe;
  std::array<QLabel*, 4> LaGroupe;
  std::array<PictureButton, 7> btAction;
  std::array<QLabel*, 7> laAction, laActionTxt;
  QLabel* txtStatut;
  QFrame* BevelStatut;
  QLabel* LService;
  QComboBox* DBLookupService;
  QProgressBar* ProgressBarSch;
  QLabel* ProgressBarSchTxt;
  QLabel* NotePratiquer;
  QLabel* TxtNotePratiquer;

  // After an accepted login: the services of the user; with more than one,
  // the choice is shown and the menu is laid out once he has chosen,
  // otherwise it is laid out at once. Shows the window.
  void opened(const std::vector<StatusRow>& services, bool showChoice);

  // The role's background picture for the module windows: sets FichierFond
  // and returns it.
  static QString CouleurEcran();

  // Where the current action's key leads: runs the structure tool of the
  // maintenance (the tool's path and the data folder); settable for tests.
  using StructureToolRun = std::function<void(const QString& tool, const QString& cheminData)>;
  static StructureToolRun& structureToolRun();

  // The position of an action's picture for a place (1 to 7) in the
  // current column layout.
  QPoint actionPlace(int place) const;

 public slots:
  void FormShow();
  void FormClose();
  void GroupeButtonAffiche();
  void SousButtonTxt();
  void SousButtonAffiche();
  void GroupeButtonExit();
  void SousButtonExit();
  void Boutons4Vertical();
  void Boutons5Vertical();
  void Boutons4ou5relatif();
  void AppelEcrans();
  // Before the maintenance window: the settings of the structure tool and of
  // the maintenance program, the warning, the tool run and awaited, and its
  // structure file copied beside the program.
  void CallStruExec();
  void ButtonsEfface();
  void CloseTable();
  void hideServiceChoice() override;
  void setDatabasePath(const QString& folder) override;
  void setPracticeNote(const QString& text) override;
  void DBLookupServiceCloseUp();
  // Leaving the list: it shows the chosen service, its company and the role.
  void DBLookupServiceExit();

  // Mouse over and clicks, by group (1 to 4) and action (1 to 7).
  void GroupeMouseMove(int group);
  void GroupeClick(int group);
  void ActionMouseMove(int action);
  void ActionClick(int action);
  void FondMouseMove();
  void btExitClick();
  void btMinimizeClick();
  void btHelpClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // Tab and Shift+Tab go through every action of the role in one order.
  bool focusNextPrevChild(bool next) override;

 private:
  // One place of the keyboard's round: the service choice, a group, one of
  // its actions (group and action numbers), or a corner button.
  struct KeyStop {
    QWidget* widget;
    int group = 0;
    int action = 0;
  };
  std::vector<KeyStop> keyStops() const;
  int currentKeyStop(const std::vector<KeyStop>& stops) const;
  void focusKeyStop(const KeyStop& stop, bool next);
  // Sizes and places the service box so its whole text shows.
  void fitServiceChoice();
  // GenerationProgress: the bar under the menu.
  bool menuVisible() const override;
  void begin(int maximum, const QString& text) override;
  void step() override;
  void end() override;

  bool requester() const;
  int sx(int x) const;
  int sy(int y) const;
  PictureButton makeButton(const QString& name, const std::array<QPixmap, 3>& pictures);
  void watch(QWidget* w, int kind, int index);
  void highlightGroup(int group);
  void highlightAction(int action);
  void layOutActions();
  void setStatusLine();
  void showMenu(bool shown);
  void leaveMenu() override;
  void dispatch(int key);
  void maintenance();
  bool openMailSetup();
  QWidget* dispatchTarget(const DispatchRow& row);

  std::vector<StatusRow> services_;
  QString databasePath_;
  bool fiveRows_ = false;
  bool closing_ = false;
  bool dispatching_ = false;
  // The group of the action that has the keyboard's focus.
  int focusGroup_ = 0;
  struct Watched {
    int kind;  // 0 group, 1 action, 2 background, 3 exit, 4 minimise, 5 help
    int index;
  };
  std::vector<std::pair<QObject*, Watched>> watched_;
};

}  // namespace velm::shell
