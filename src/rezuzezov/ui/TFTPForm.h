#pragma once
// The messenger's window: finds the data folder, shows the requests waiting
// in Import, counts down to the next mailbox check, runs it on the countdown
// or a click, and lives in the notification area (or minimised where there
// is none). It refuses to close while a check runs.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "rezuzezov/MailboxCheck.h"
#include "rezuzezov/Settings.h"
#include "xbase/dataset.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;

namespace velm::widgets {
class DataGrid;
class DataLink;
}  // namespace velm::widgets

namespace velm::rezuzezov {

class TReqInt;

// Said when another messenger holds the check of this data folder.
inline constexpr char kBusyText[] =
    "Another Velcourier is checking this mailbox: this one waits for its next turn.";

// The steps of a check's import, as the status label says them.
inline constexpr char kImportingText[] = "Importation en cours !";
inline constexpr char kImportedText[] = "L'importation des demandes internet dans Velmorant est terminées";
inline constexpr char kImportEmptyText[] = "Aucune demandes en provenance de votre formulaire internet";
inline constexpr char kImportHoldsRowsText[] =
    "L'importation des demandes internet vers votre réseau locale est terminées !";

class TFTPForm : public QMainWindow {
  Q_OBJECT

 public:
  // `settingsFile`: the messenger's !Rezuzezov.INI (settingsPath() of the program folder).
  explicit TFTPForm(const QString& settingsFile, QWidget* parent = nullptr);
  ~TFTPForm() override;

  QLabel *L_Connect, *AdrData5, *ImportDemFreq, *L_Next, *L_hour, *L_Min, *L_Sec, *L_Requests, *L_Mails;
  QLabel *StatusPanel0, *StatusPanel1;
  QPushButton* ConnectButton;
  QComboBox* ComboTime;
  widgets::DataGrid* DBGridImport;
  QTableWidget* DBGridEmail;
  QAction *FileMinimizeItem, *FileExitItem, *HelpAboutItem;
  QTimer TimerImport;
  TReqInt* ReqInt;

  const QString& DataFolder() const { return dataFolder_; }
  const Countdown& countdown() const { return countdown_; }
  MailboxCheck& check() { return check_; }
  xbase::Dataset& TableImp() { return tableImp_; }
  bool ended() const { return ended_; }
  // The status text after a check: what was done, and the lines set aside.
  static QString finishedText(const CheckReport& report);

 signals:
  // The program is to end: no data folder, or closed with no check running.
  void programEnds();

 public slots:
  void FormShow();
  void ConnectButtonClick();
  void TimerImportTimer();
  void ComboTimeCloseUp(int index);
  void DBGridImportDblClick();
  void FileExitItemClick();
  void HelpAboutItemClick();
  void HideToTray();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool findDataFolder();
  void end();
  void ShowStatus(const QString& text);
  void ShowFileStatus();
  void openImport();
  void setConnectButton(bool connectState);
  void checkFinished(const CheckReport& report);
  void addMailRow(const MailListEntry& entry);

  MessengerSettings settings_;
  QString dataFolder_;
  Countdown countdown_;
  MailboxCheck check_;
  xbase::Dataset tableImp_;
  widgets::DataLink* link_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  int MessageCount = 0;
  bool ImportFinished = false;
  // Panel 1 as it was before the retrieval counted the messages in it; put
  // back when the retrieval ends.
  QString statusBeforeRetrieval_;
  bool ended_ = false;
  bool closing_ = false;
};

}  // namespace velm::rezuzezov
