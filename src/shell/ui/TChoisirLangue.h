#pragma once
// The working-language chooser, and SetLangue, which applies a language for
// a calling window identified by its screen kind.
#include <QDialog>

#include "shell/core/WindowContracts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace velm::shell {

class TChoisirLangue : public QDialog {
  Q_OBJECT
 public:
  explicit TChoisirLangue(QWidget* owner = nullptr);

  // The language variables, the help file and, unless the kind is the
  // splash's, the telephone masks of the windows made at start-up; then the
  // kind's own report template or masks. Needs no chooser window. A
  // template without a named window goes to `caller`.
  static void SetLangue(int noLangue, int screenKind, ReportTemplateClient* caller = nullptr);

  QComboBox* DBComboLangue;
  QLabel* SelectLangue;
  QPushButton* B_Ok;
  QPushButton* B_Annul;
  QStatusBar* StatusBar;

 public slots:
  void FormShow();
  void B_OkClick();
  void B_AnnulClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
};

}  // namespace velm::shell
