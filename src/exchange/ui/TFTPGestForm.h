#pragma once
// The list of on-line forms: New and Change run the form wizard, Delete
// removes a form with its folder. Opened by the main menu once the mail
// set-up is complete; closing shows the main menu again.
#include <QDialog>
#include <functional>
#include <vector>

#include "exchange/OnlineForms.h"

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace velm::shell {
class ModuleCommands;
}

namespace velm::exchange {

class TickList;
class TFTPExpForm;

// The text of the error that stops the opening when the Internet folder
// cannot be made.
inline constexpr char kCannotCreateFolder[] = "Cannot create %1INI";
inline constexpr char kDeleteFormQuestion[] = "Do you want to delete this form?";

class TFTPGestForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFTPGestForm(QWidget* parent = nullptr);

  QLabel* StaticTitre;
  TickList* ListForms;
  QTableView* DBGridLang;
  QAction *New1, *Change1, *Delete1, *Exit1;
  QPushButton *B_New, *B_Mod, *B_Sup, *TB_Exit;
  shell::ModuleCommands* Commands;

  // The forms listed, in number order.
  const std::vector<forms::FormRecord>& forms() const { return forms_; }
  // Runs the wizard modally; tests drive it instead.
  std::function<void(TFTPExpForm&)> runWizard;

 public slots:
  void FormShow();
  void B_NewClick();
  void B_ModClick();
  void B_SupClick();
  void TB_ExitClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void reload();
  void openWizard(const QString& mode);
  int currentRow() const;

  std::vector<forms::FormRecord> forms_;
};

}  // namespace velm::exchange
