#pragma once
// The report-type chooser of the staff list: a summary or a full report of
// the listed requests, previewed or printed; it stays open for another.
#include <QDialog>
#include <functional>

class QPushButton;
class QRadioButton;
class QStatusBar;
class QGroupBox;

namespace velm::requests {

class TFrRapReqChoix : public QDialog {
  Q_OBJECT
 public:
  // `make` builds the report: full or summary, preview or print.
  using Make = std::function<void(bool full, bool preview)>;
  TFrRapReqChoix(QWidget* parent, Make make);

  QGroupBox* RadioRaportReq;
  QRadioButton *Summary, *Full;
  QPushButton *BT_Preview, *BT_Print, *BExit, *btHelp;
  QStatusBar* StatusBar1;

 public slots:
  void BT_PreviewClick();
  void BT_PrintClick();

 private:
  Make make_;
  bool busy_ = false;
};

}  // namespace velm::requests
