#pragma once
// The edit dialog of one Internet request (a row of Import), opened modally
// from the Internet-request window on its current row. The description is
// edited as plain text, as the web form sent it; one longer than the dialog
// edits is shown read-only and never written back. "Save" writes and goes on editing,
// "OK" closes (asking whether to save changes), "Cancel" drops them.
#include <QDialog>
#include <QMap>
#include <cstdint>

#include "exchange/InternetTransfer.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace velm::exchange {

class TReqInt : public QDialog {
  Q_OBJECT
 public:
  explicit TReqInt(QWidget* parent = nullptr);

  // The row edited next time the dialog is shown.
  void setRow(const QString& folder, std::uint32_t recno);

  QLineEdit* edit(const char* field) const { return edits_.value(QLatin1String(field)); }
  QPlainTextEdit* DBRichDesc;
  QLabel *Panel1, *L_Date, *L_DescNote;
  QPushButton *BitBtn1, *BitBtn2, *B_ImpData;
  QStatusBar* StatusBar;
  QAction *Sauvegarder1, *Quitter1;

  bool modified() const;

 public slots:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void B_ImpDataClick();
  void DBRichDescChange();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  ImportRequest typed() const;
  void load(const ImportRequest& r);
  // Writes what is typed; false when it could not (the row is gone, or a
  // fault was shown).
  bool save();

  QString folder_;
  std::uint32_t recno_ = 0;
  ImportRequest loaded_;
  QMap<QString, QLineEdit*> edits_;
  bool cancelled_ = false;
  bool warning_ = false;
  bool descriptionFixed_ = false;
};

}  // namespace velm::exchange
