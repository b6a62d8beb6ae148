#pragma once
// The messenger's request dialog: the current row of Import in edits, posted
// when the dialog closes in any way. A row that the main program transferred
// (and so deleted) meanwhile is not written back; a message says so.
#include <QDialog>
#include <QLineEdit>
#include <QMap>

class QLabel;

namespace velm::widgets {
class DataLink;
class RichMemo;
}  // namespace velm::widgets

namespace velm::rezuzezov {

class TReqInt : public QDialog {
  Q_OBJECT

 public:
  explicit TReqInt(QWidget* parent = nullptr);

  // The Import rows to show and edit (the caller's dataset, on the current row).
  void setDataLink(widgets::DataLink* link);

  // The edits by field name (L_NAME, F_NAME, TITRE ... OBJET).
  QLineEdit* edit(const QString& field) const { return edits_.value(field); }
  widgets::RichMemo* DBRichEditDescript = nullptr;
  QLabel* L_Date = nullptr;
  QLabel* L_Service = nullptr;

  // The texts of the dialog when shown.
  static QString transferredText();

 public slots:
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // Posts the row; false (the change dropped, a message shown) when it is gone.
  bool postRow();

  widgets::DataLink* link_ = nullptr;
  QMap<QString, QLineEdit*> edits_;
  QMap<QString, QLabel*> labels_;
};

}  // namespace velm::rezuzezov
