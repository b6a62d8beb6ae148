#pragma once
// The login window, the program's main window: lists the people, checks the
// password, derives the role and opens the main menu.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "schema/outcome.h"
#include "shell/core/LoginStore.h"
#include "shell/core/WindowContracts.h"
#include "widgets/datagrid.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace velm::xbase {
class Dataset;
}
namespace velm::widgets {
class RedXMarks;
}

namespace velm::shell {

class ClickLabel;

class TLogin : public QWidget, public LoginResetTarget {
  Q_OBJECT
 public:
  // How the window reaches the tables of a data folder (tests give rows).
  using StoreFactory = std::function<std::unique_ptr<LoginStore>(const QString& cheminData)>;
  explicit TLogin(QWidget* parent = nullptr);
  void setStoreFactory(StoreFactory factory) { storeFactory_ = std::move(factory); }

  QLabel* ImageFond;
  QLabel *LBienvenue, *L_Liste, *L_Password;
  ClickLabel *L_L_Name, *L_Comp;
  // The people a screen at a time, in the order the name labels show.
  widgets::LookupCombo* ComboClient;
  QLineEdit* EPassword;
  QPushButton *btOK, *btPratiquer, *btNewUser;
  QStatusBar* StatusBar;

  ~TLogin() override;

  // The list's row of a person (the rows around him listed); -1 when the
  // list does not hold him.
  int findPerson(const QString& clientNum);
  // The person the box shows, read afresh from his record: nullopt when it
  // shows nobody, or a text typed over a name. A fault when his record
  // cannot be read.
  schema::RuleResult<std::optional<ClientRow>> currentPerson();

 public slots:
  void FormShow();
  void ComboClientCloseUp();
  void btOKClick();
  void btPratiquerClick();
  void btNewUserClick();
  void L_L_NameClick();
  void L_CompClick();
  // After the data folder changed (practice mode): the list reloaded from
  // it in the order the name labels show, no name chosen, no password. A
  // fault (the list left empty, nothing shown) when the folder's people
  // cannot be read.
  schema::Outcome resetForDataFolder() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Escape in the password: the program ends once the user says so.
  void askToQuit();
  // Opens the list on the data folder in `byName` order, nobody chosen; a
  // fault (the list empty) when it cannot be opened.
  schema::Outcome openList(bool byName);
  // False (the list empty, the message shown) when it cannot be opened.
  bool loadList();
  // The list in the order of AppState's ListeParNom, the chosen person kept.
  void applyListOrder();
  // The list read from `list` in `byName` order, nobody chosen.
  void installList(std::unique_ptr<xbase::Dataset> list, bool byName);
  void closeList();
  // The name labels and the box's colour of the order `byName`.
  void showOrder(bool byName);
  LoginStore& store();

  StoreFactory storeFactory_;
  std::unique_ptr<LoginStore> store_;
  QString storeFolder_;
  std::unique_ptr<xbase::Dataset> list_;
  widgets::DataLink* link_ = nullptr;
  // The record of the last person picked, so that one choice picks once.
  std::uint32_t pickedRecno_ = 0;
  bool ending_ = false;
  // The red X beside a name that matches nobody.
  std::unique_ptr<widgets::RedXMarks> marks_;
};

}  // namespace velm::shell
