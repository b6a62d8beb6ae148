#pragma once
// The work-order form chooser of the staff detail: the internal form for the
// service's staff or the external one for the request's supplier, previewed
// or printed; it stays open for another.
#include <QDialog>
#include <functional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace velm::requests {

class TPrintReqChoice : public QDialog {
  Q_OBJECT
 public:
  // `external`: the supplier's form; `preview` or print.
  using Make = std::function<void(bool external, bool preview)>;
  explicit TPrintReqChoice(QWidget* parent = nullptr);
  // What the buttons make until the next opener sets its own.
  void setMake(Make make) { make_ = std::move(make); }

  QGroupBox* RadioRaportReq;
  QRadioButton *Internal, *External;
  QPushButton *BT_Print, *BT_Preview, *BT_Close, *btHelp;
  QStatusBar* StatusBar1;

 public slots:
  void BT_PreviewClick();
  void BT_PrintClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void make(bool preview);
  Make make_;
  bool busy_ = false;
};

}  // namespace velm::requests
