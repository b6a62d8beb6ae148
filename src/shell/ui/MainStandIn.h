#pragma once
// Stands in for the main menu until it is built: shows who is logged in
// with which role in which service, offers the service choice of a staff
// member with several services, the language chooser and the about box.
// Closing it ends the program.
#include <QMainWindow>
#include <vector>

#include "shell/core/LoginStore.h"

class QComboBox;
class QLabel;

namespace velm::shell {

class MainStandIn : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainStandIn(QWidget* parent = nullptr);

  QLabel* LUser;
  QLabel* LService;
  QComboBox* DBLookupService;

  // After an accepted login: the services to choose among (shown when there
  // are more than one).
  void opened(const std::vector<StatusRow>& services, bool showChoice);
  void hideServiceChoice();

 public slots:
  void DBLookupServiceCloseUp();
  void setDatabasePath(const QString& folder);
  void showAbout();
  void showLanguage();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void refresh();
  std::vector<StatusRow> services_;
};

}  // namespace velm::shell
