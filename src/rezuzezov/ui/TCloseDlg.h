#pragma once
// The messenger's close question: "&Close" (the default, answers Yes) or
// "&Minimize" (Escape, answers Cancel).
#include <QDialog>

class QLabel;
class QPushButton;

namespace velm::rezuzezov {

class TCloseDlg : public QDialog {
  Q_OBJECT

 public:
  enum Answer { Yes = QDialog::Accepted, Cancel = QDialog::Rejected };
  explicit TCloseDlg(QWidget* parent = nullptr);
  QLabel* Label1;
  QPushButton* B_Close;
  QPushButton* B_Minimize;
};

}  // namespace velm::rezuzezov
