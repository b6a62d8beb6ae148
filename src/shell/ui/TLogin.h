#pragma once
// The login window, the program's main window: lists the people, checks the
// password, derives the role and opens the main menu.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "schema/outcome.h"
#include "shell/core/LoginStore.h"
#include "shell/core/WindowContracts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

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
  QComboBox* ComboClient;
  QLineEdit* EPassword;
  QPushButton *btOK, *btPratiquer, *btNewUser;
  QStatusBar* StatusBar;

  // The people in list order, as last loaded.
  const std::vector<ClientRow>& people() const { return people_; }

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
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // False (the list empty, the message shown) when it cannot be read.
  bool loadList();
  void applyListOrder();
  std::optional<ClientRow> currentPerson() const;
  LoginStore& store();

  StoreFactory storeFactory_;
  std::unique_ptr<LoginStore> store_;
  QString storeFolder_;
  std::vector<ClientRow> people_;
  bool ending_ = false;
};

}  // namespace velm::shell
