#pragma once
// The practice window: the shared data or one of the two example databases
// of the local installation. A choice re-points the data folder and every
// database component, resets the login list and closes the window.
#include <QDialog>
#include <QPixmap>
#include <array>

class QLabel;

namespace velm::shell {

class ClickLabel;

class TPratique : public QDialog {
  Q_OBJECT
 public:
  explicit TPratique(QWidget* parent = nullptr);

  // Per choice (0 the shared data, 1 and 2 the examples): the image button
  // and its title and description.
  std::array<ClickLabel*, 3> Image{};
  std::array<ClickLabel*, 3> Title{};
  std::array<ClickLabel*, 3> Description{};
  QLabel* TxtNote;

  // The choice under the mouse, -1 for none.
  int highlighted() const { return highlighted_; }

 public slots:
  void FormShow();
  void ChoiceClick(int choice);
  // Points the database components at CheminData and resets the login;
  // shows the error and returns false when CheminData's INI cannot be made.
  bool ChangeDemo();

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void highlight(int choice);

  QPixmap background_;
  std::array<QPixmap, 3> plain_, lit_;
  int highlighted_ = -1;
};

}  // namespace velm::shell
