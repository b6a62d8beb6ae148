#pragma once
// The on-line form wizard: description, services, languages, translations,
// colours, finished. Shown modally by the form list to create a form
// (ModeFiche "N") or to modify form NoFormulaire ("M"); the Next of the
// colours page writes the form through forms::writeForm.
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

#include "exchange/OnlineForms.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;

namespace velm::shell {
class ModuleCommands;
}

namespace velm::exchange {

class TickList;

class TFTPExpForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFTPExpForm(QWidget* parent = nullptr);

  // Page 0.
  QLabel *StaticTitre, *LabelPrompt, *LabelInfo;
  QLineEdit* DBEDescr;
  QCheckBox* CheckProxy;
  QGroupBox* PanelProxy;
  QLineEdit *EHost, *EUser, *EPort, *EPassword;
  QComboBox* ComboTypeCon;
  // Page 1.
  TickList* ListServices;
  QTableView* DBGridImport;
  // Page 2.
  QCheckBox *CheckEn, *CheckFr;
  QComboBox* DBLangParDefault;
  // Page 3.
  QTableWidget* DBGridLang;
  // Page 4: the colour preview.
  QFrame *Panel1, *Panel2;
  QLabel *L_YouComp, *L_Label, *L_Label2;
  QLineEdit *ETextBack1, *ETextColr;
  // Page 5.
  QLabel *LabelFinish1, *LabelFinish2, *LabelFinish3;
  QLineEdit* EditFolder;
  QPushButton *B_Prec, *B_NextEtat;
  QStackedWidget* Pages;
  shell::ModuleCommands* Commands;

  // The step counter: the page shown, 0 to 5.
  int step() const { return step_; }
  const forms::Colours& colours() const { return colours_; }
  // The number of the form written last (empty before).
  const QString& writtenNumber() const { return written_; }

  // The colour dialog, preset to `initial`: the colour chosen, nullopt on
  // Cancel. Tests replace it.
  static std::function<std::optional<QColor>(const QColor& initial)>& chooseColour();
  // The moment stored with the rows and the record; tests set it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 public slots:
  void FormShow();
  void B_NextEtatClick();
  void B_PrecClick();
  void CheckLangClick();
  void DBGridImportClick(const QModelIndex& index);
  void DBGridImportDblClick(const QModelIndex& index);
  void SetDefaultFormColours();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool modify() const;
  void showPage();
  void setTitle(int stepShown);
  void rebuildSelection();
  void buildRows();
  void fillTranslations();
  void readTranslations();
  void paintColours();
  void pickColour(QWidget* element);
  bool writeTheForm();
  std::vector<forms::Service> chosenServices() const;
  forms::Languages languages() const;

  int step_ = 0;
  std::vector<forms::Service> services_;
  std::optional<forms::FormRecord> form_;  // the form modified
  std::vector<forms::ServiceRow> rows_;    // the form's service rows
  QSet<QString> removed_;                  // services removed from the form modified
  forms::Colours colours_;
  QString written_;
};

}  // namespace velm::exchange
