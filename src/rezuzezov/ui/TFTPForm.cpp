/*
 * Main window of the messenger. A one-second timer drives a Countdown; when it is due, or when
 * Connect is clicked, a MailboxCheck starts with the POP3 settings read from the data folder. The
 * check's signals update the connection text, the status bar and the mail list. When the check
 * finishes, the countdown restarts and the Import table is reopened to show the rows it added.
 * FormShow, run on non-spontaneous shows, finds the data folder and ends the program through
 * programEnds when none is found. Closing asks TCloseDlg and hides to the tray instead, unless
 * closing is confirmed and no check is running.
 */
#include "rezuzezov/ui/TFTPForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "platform/dates.h"
#include "platform/dialogs.h"
#include "platform/identity.h"
#include "platform/settings.h"
#include "rezuzezov/ui/TAboutBox.h"
#include "rezuzezov/ui/TCloseDlg.h"
#include "rezuzezov/ui/TReqInt.h"
#include "shell/core/Language.h"
#include "widgets/datagrid.h"
#include "widgets/windowkeys.h"

namespace velm::rezuzezov {

namespace {

const QString kConnecting = QStringLiteral("Connection in process, please wait!");
const QString kManage = QStringLiteral(" Manage the requests provided in the online Velmorant forms") + u'.';
const QString kConnectHint = QStringLiteral(" To connect and import the Internet request now.");
const QColor kDarkRed(0x80, 0, 0);
// The most of a mail's sender, address or subject that the status shows.
constexpr qsizetype kStatusPieceChars = 80;

// Changes only WindowText, on a copy of the label's palette that is then set back.
void colour(QLabel* label, const QColor& c) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, c);
  label->setPalette(p);
}

}  // namespace

// The labels are made empty here; FormShow sets their texts.
TFTPForm::TFTPForm(const QString& settingsFile, QWidget* parent)
    : QMainWindow(parent), settings_(settingsFile) {
  setObjectName("FTPForm");
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto label = [central](const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, central);
    l->setObjectName(name);
    return l;
  };
  L_Connect = label("L_Connect");
  AdrData5 = label("AdrData5");
  ImportDemFreq = label("ImportDemFreq");
  L_Next = label("L_Next");
  L_hour = label("L_hour");
  L_Min = label("L_Min");
  L_Sec = label("L_Sec");
  L_Requests = label("L_Requests");
  L_Mails = label("L_Mails");
  // Its texts may name what a mail's headers said: they wrap within the
  // window and never widen it.
  L_Connect->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  L_Connect->setWordWrap(true);
  ConnectButton = new QPushButton(central);
  ConnectButton->setObjectName("ConnectButton");
  ConnectButton->setAccessibleName("Connect");
  ComboTime = new QComboBox(central);
  ComboTime->setObjectName("ComboTime");
  ComboTime->setAccessibleName("Delay between checks");
  ImportDemFreq->setBuddy(ComboTime);
  DBGridImport = new widgets::DataGrid(central);
  DBGridImport->setObjectName("DBGridImport");
  DBGridImport->setAccessibleName("Internet requests");
  // The four columns line up with the four cells that addMailRow writes.
  DBGridEmail = new QTableWidget(0, 4, central);
  DBGridEmail->setObjectName("DBGridEmail");
  DBGridEmail->setAccessibleName("Request mails of the check");
  DBGridEmail->setHorizontalHeaderLabels({"Date", "Sender", "Email", "Object"});
  DBGridEmail->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridEmail->verticalHeader()->hide();
  widgets::tabLeaves(DBGridEmail);
  // As wide as a date, a name, an address; the subject takes the rest.
  widgets::applyColumnWidths(DBGridEmail, {{{}, QStringLiteral("Date"), 18},
                                           {{}, QStringLiteral("Sender"), 25},
                                           {{}, QStringLiteral("Email"), 30},
                                           {{}, QStringLiteral("Object"), 40}});
  DBGridEmail->horizontalHeader()->setStretchLastSection(true);
  L_Requests->setBuddy(DBGridImport);
  L_Mails->setBuddy(DBGridEmail);
  ReqInt = new TReqInt(this);

  auto* v = new QVBoxLayout(central);
  auto* top = new QHBoxLayout;
  top->addWidget(ConnectButton);
  top->addWidget(L_Connect, 1);
  v->addLayout(top);
  v->addWidget(AdrData5);
  auto* delay = new QHBoxLayout;
  delay->addWidget(ImportDemFreq);
  delay->addSpacing(10);
  delay->addWidget(ComboTime);
  delay->addStretch();
  v->addLayout(delay);
  auto* next = new QHBoxLayout;
  next->addWidget(L_Next);
  next->addWidget(L_hour);
  next->addWidget(L_Min);
  next->addWidget(L_Sec);
  next->addStretch();
  v->addLayout(next);
  v->addWidget(L_Requests);
  v->addWidget(DBGridImport, 3);
  v->addWidget(L_Mails);
  v->addWidget(DBGridEmail, 1);

  StatusPanel0 = new QLabel(this);
  StatusPanel0->setMinimumWidth(100);
  StatusPanel1 = new QLabel(this);
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1, 1);

  resize(800, 600);
  QMenu* file = menuBar()->addMenu("&File");
  FileMinimizeItem = file->addAction("&Minimize", this, &TFTPForm::HideToTray);
  FileExitItem = file->addAction("&Exit", this, &TFTPForm::FileExitItemClick);
  QMenu* help = menuBar()->addMenu("&Help");
  help->setStatusTip(" Help section.");
  HelpAboutItem = help->addAction("&About Velmorant", this, &TFTPForm::HelpAboutItemClick);

  connect(ConnectButton, &QPushButton::clicked, this, &TFTPForm::ConnectButtonClick);
  connect(ComboTime, &QComboBox::activated, this, &TFTPForm::ComboTimeCloseUp);
  connect(DBGridImport, &QAbstractItemView::doubleClicked, this, &TFTPForm::DBGridImportDblClick);
  connect(&TimerImport, &QTimer::timeout, this, &TFTPForm::TimerImportTimer);
  // count is the number of mails on the server; it is kept in MessageCount, which ShowFileStatus
  // displays.
  connect(&check_, &MailboxCheck::connected, this, [this](int count) {
    L_Connect->setText(kConnecting);
    MessageCount = count;
    ShowFileStatus();
    StatusPanel1->setText(kManage);
    if (count <= 0) ShowStatus("No messages on email server.");
  });
  connect(&check_, &MailboxCheck::retrieving, this, [this](int n, int count) {
    // The status text is saved only at the first "Message n of m" of a check (while it is still
    // null), so checkFinished can put back what was shown before the retrieval.
    if (statusBeforeRetrieval_.isNull()) statusBeforeRetrieval_ = StatusPanel1->text();
    ShowStatus(QStringLiteral("Message") + QStringLiteral(" %1 of %2").arg(n).arg(count));
  });
  connect(&check_.client(), &net::Pop3Client::progress, this,
          [this] { L_Connect->setText("Transfer in process, please wait!"); });
  connect(&check_, &MailboxCheck::requestMailRead, this, &TFTPForm::addMailRow);
  connect(&check_, &MailboxCheck::importing, this, [this] {
    colour(L_Connect, kDarkRed);
    L_Connect->setText(QString::fromUtf8(kImportingText));
  });
  connect(&check_, &MailboxCheck::imported, this,
          [this] { L_Connect->setText(QString::fromUtf8(kImportedText)); });
  connect(&check_, &MailboxCheck::disconnecting, this, [this](bool importHoldsRows) {
    colour(L_Connect, Qt::darkBlue);
    L_Connect->setText(QString::fromUtf8(importHoldsRows ? kImportHoldsRowsText : kImportEmptyText));
  });
  connect(&check_, &MailboxCheck::finished, this, &TFTPForm::checkFinished);
  // These widgets get the Enter hints from eventFilter.
  for (QWidget* w : {static_cast<QWidget*>(ConnectButton), static_cast<QWidget*>(DBGridImport), central})
    w->installEventFilter(this);

  // Window creation: the tray icon, the countdown, the delays.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveNetIcon), this);
    tray_->setToolTip("Velmorant Rezuzezov");
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
      // Only a click or a double-click restores the window; other activations of the icon do
      // nothing.
      if (why != QSystemTrayIcon::Trigger && why != QSystemTrayIcon::DoubleClick) return;
      showNormal();
      raise();
      activateWindow();
    });
    tray_->show();
  }
  countdown_.restart();
  L_hour->setText("0");
  L_Min->setText(":00");
  L_Sec->setText(":00");
  // The placeholder texts last only until the first tick, one second later, replaces them with
  // countdown labels.
  TimerImport.start(1000);
  ComboTime->addItems(delayTexts());
  // freq() is always 0 to 9, so it is a valid index into the ten combo entries.
  const int freq = settings_.freq();
  ComboTime->setCurrentIndex(freq);
  countdown_.setDelayMinutes(delayMinutes(freq));
  setConnectButton(true);

  link_ = new widgets::DataLink(&tableImp_, this);
  DBGridImport->setDataLink(link_, {{"DATE", "Date", 22},
                                    {"COMPAGNY", "Company", 25},
                                    {"L_NAME", "Name", 15},
                                    {"F_NAME", "First name", 15},
                                    {"OBJET", "Object", 80}});
  ReqInt->setDataLink(link_);
}

TFTPForm::~TFTPForm() {
  // Stopping the timer first means no tick can run during teardown.
  TimerImport.stop();
  delete link_;
  link_ = nullptr;
}

void TFTPForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous shows come from the window system. The show() calls the program makes, including
  // the tray's showNormal, run FormShow each time, hence its ended_ and running-check guards.
  if (!event->spontaneous()) FormShow();
}

// Tries the stored AdrData, then a drive search, then up to three file choices. Declining the
// question gives false. A found folder is written back; a failed write is only reported, and the
// result is still true.
bool TFTPForm::findDataFolder() {
  dataFolder_ = settings_.adrData();
  AdrData5->setText(QStringLiteral("The Velmorant database folder is: %1").arg(dataFolder_));
  if (isDataFolder(dataFolder_)) return true;
  dataFolder_ = searchDataFolder(platform::DriveTable::current());
  if (!dataFolder_.isEmpty()) {
    AdrData5->setText(QStringLiteral("The Velmorant database folder is: %1").arg(dataFolder_));
  } else {
    const QString question =
        QStringLiteral(
            "You must select the folder where\r\nthe Velmorant databases can be found...%1.\r\n\r\n"
            "Would you like to select the folder?\r\n")
            .arg(QStringLiteral("Velmor\\DATA53"));
    bool found = false;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      if (!platform::dialogs().confirmation(question)) return false;
      AdrData5->clear();
      const QString file =
          platform::dialogs().openFile({"Velmorant database folder", {}, {}, "All files (*)"});
      // A cancelled file dialog uses up one of the three attempts.
      if (file.isEmpty()) continue;
      AdrData5->setText(file);
      dataFolder_ = folderOfFile(file);
      AdrData5->setText(QStringLiteral("The Velmorant database folder is: %1").arg(dataFolder_));
      found = isDataFolder(dataFolder_);
    }
    if (!found) return false;
  }
  if (!settings_.writeAdrData(dataFolder_))
    platform::dialogs().error(QStringLiteral("%1 cannot be written.").arg(settings_.path()));
  return true;
}

void TFTPForm::end() {
  // Set before programEnds is emitted, so a close or show that follows is accepted or skipped at
  // once.
  ended_ = true;
  TimerImport.stop();
  emit programEnds();
}

void TFTPForm::FormShow() {
  if (ended_) return;
  if (!findDataFolder()) return end();
  // Dates as the main program shows them to this user, in the language he chose there.
  platform::currentDateFormats() =
      shell::dateFormatsOf(shell::chosenLanguage(dataFolder_, platform::userName()));
  // Records this start, with the program version and the computer name, in the shared settings of
  // the data folder.
  platform::settings::SharedSettings(dataFolder_)
      .writeRezuzezovStart(QLatin1String(platform::settings::kProgramVersion), platform::computerName());
  menuBar()->actions().value(0)->setText("&File");
  L_Requests->setText("New requests provided in the online forms:");
  L_Mails->setText("Request mails of the check:");
  ImportDemFreq->setText("Recover the Internet requests at each:");
  L_Next->setText("The next Internet requests download will be in: ");
  setWindowTitle("Velmorant Rezuzezov");
  ComboTime->setToolTip("Select delay");
  ComboTime->setStatusTip(" Select the delay between each check to recover the requests from the Internet.");
  DBGridImport->setStatusTip(
      " Select the requests to be transferred in the Velmorant database.  Double click to modify the details "
      "of the "
      "selected request.");
  // While a check runs, the table is left alone and the button stays disabled; checkFinished
  // reopens the table afterwards.
  if (check_.running()) {
    L_Connect->setText(kConnecting);
    colour(L_Connect, kDarkRed);
    ConnectButton->setEnabled(false);
    return;
  }
  setConnectButton(true);
  openImport();
  L_Connect->clear();
}

// The first call opens the Import table of the data folder, ordered by its DATE tag; later calls
// refresh it. Errors are shown in a dialog, not thrown.
void TFTPForm::openImport() {
  try {
    if (tableImp_.isOpen()) {
      tableImp_.refresh();
    } else {
      tableImp_.setDatabasePath(dataFolder_);
      tableImp_.setTableName("Import");
      tableImp_.open();
      tableImp_.setIndexTag("DATE");
    }
    tableImp_.first();
  } catch (const std::exception& e) {
    platform::dialogs().error(QString::fromUtf8(e.what()));
  }
}

// false shows the stop icon but also disables the button, so nothing can be clicked while a check
// runs.
void TFTPForm::setConnectButton(bool connectState) {
  if (connectState) {
    ConnectButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ConnectButton->setToolTip("Connect");
    ConnectButton->setStatusTip(kConnectHint);
  } else {
    ConnectButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    ConnectButton->setToolTip("Disconnect");
    ConnectButton->setStatusTip(" To disconnect from the Internet email server.");
  }
  ConnectButton->setEnabled(connectState);
}

void TFTPForm::ShowStatus(const QString& text) {
  StatusPanel0->setText(text);
  StatusPanel1->setText(text);
}

void TFTPForm::ShowFileStatus() { StatusPanel0->setText(QString::number(MessageCount)); }

void TFTPForm::ConnectButtonClick() {
  // Checks never overlap: the countdown may reach zero while one runs.
  if (check_.running() || dataFolder_.isEmpty()) return;
  // This still shows the count of the previous check; it is zeroed below and set again on
  // connected.
  ShowFileStatus();
  DBGridEmail->setRowCount(0);
  ImportFinished = false;
  colour(L_Connect, kDarkRed);
  L_Connect->setText(kConnecting);
  countdown_.restart();
  setConnectButton(false);
  const CheckSettings s = readCheckSettings(dataFolder_);
  // The check still starts after a warning; the text only tells the user that a setting was wrong.
  if (!s.warning.isEmpty())
    L_Connect->setText(
        "Connection was unsuccessful. The email server wasn\u00B4t found, check the information!");
  MessageCount = 0;
  StatusPanel1->setText(kManage);
  // The rows the check appends are read again when it ends.
  if (tableImp_.isOpen() && tableImp_.state() != xbase::DatasetState::Browse) tableImp_.cancel();
  check_.start(dataFolder_, s.pop3);
}

void TFTPForm::addMailRow(const MailListEntry& e) {
  const int row = DBGridEmail->rowCount();
  DBGridEmail->insertRow(row);
  const QStringList cells = {platform::shownDate(e.date, true), e.senderName, e.senderAddress, e.subject};
  for (int c = 0; c < cells.size(); ++c) DBGridEmail->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// A busy check reports only the busy text. Lines set aside are counted, mails too large are named
// one by one, and other deleted mails are counted. For example one mail over 5 MB and two others
// give one named line and "2 mail(s) deleted unread".
QString TFTPForm::finishedText(const CheckReport& r) {
  if (r.outcome == CheckReport::Outcome::Busy) return QString::fromLatin1(kBusyText);
  QString text = QStringLiteral("Transfer is finished!");
  if (r.lines.rejected > 0)
    text += QStringLiteral("\r\n%1 request line(s) set aside in request.rejected.txt.").arg(r.lines.rejected);
  if (r.lines.keptWhole > 0)
    text += QStringLiteral(
                "\r\n%1 request line(s) did not fit whole in the list: kept as received in "
                "request.rejected.txt.")
                .arg(r.lines.keptWhole);
  // Only once the server has deleted them (QUIT answered).
  if (r.committed) {
    qsizetype others = 0;
    for (const DeletedMail& m : r.deleted)
      if (m.why == DeletedMail::Why::TooLarge)
        text += QStringLiteral("\r\nA mail over 5 MB was deleted unread (noted in request.deleted.txt): %1.")
                    .arg(describeDeletedMail(m, kStatusPieceChars));
      else
        ++others;
    if (others > 0)
      text += QStringLiteral(
                  "\r\n%1 mail(s) deleted unread, being no request mail or a copy of one imported: noted in "
                  "request.deleted.txt.")
                  .arg(others);
  }
  return text;
}

// Called once per check. Status texts depend on the outcome, and L_Connect always ends up showing
// finishedText.
void TFTPForm::checkFinished(const CheckReport& r) {
  if (r.outcome == CheckReport::Outcome::ConnectFailed) {
    L_Connect->setText("Connection was unsuccessful!");
    MessageCount = 0;
    ShowStatus("No messages on email server.");
  } else if (r.outcome == CheckReport::Outcome::Failed) {
    platform::dialogs().error(r.error);
  } else if (r.outcome == CheckReport::Outcome::Busy) {
    ShowStatus(QString::fromLatin1(kBusyText));
  }
  // A retrieval that ran to its end leaves no "Message n of n" behind; one
  // stopped by an error shows where it stopped.
  if (!statusBeforeRetrieval_.isNull() && r.outcome == CheckReport::Outcome::Done)
    ShowStatus(statusBeforeRetrieval_);
  statusBeforeRetrieval_ = QString();
  // This decides which hint eventFilter shows over the Connect button.
  ImportFinished = r.fileWritten && r.outcome == CheckReport::Outcome::Done;
  setConnectButton(true);
  colour(L_Connect, Qt::darkBlue);
  L_Connect->setText(finishedText(r));
  countdown_.restart();
  DBGridEmail->setRowCount(0);
  ShowFileStatus();
  // The delay is read again from the combo, so a change made during the check takes effect here.
  countdown_.setDelayMinutes(delayMinutes(ComboTime->currentIndex()));
  openImport();
}

// While a check runs, tick stays due every second but no new check starts; checkFinished restarts
// the countdown.
void TFTPForm::TimerImportTimer() {
  const bool due = countdown_.tick();
  const CountdownLabels l = countdown_.labels();
  L_hour->setText(l.hour);
  L_Min->setText(l.min);
  L_Sec->setText(l.sec);
  if (due && !check_.running()) ConnectButtonClick();
}

// Each choice is saved and the countdown restarts from the whole new delay, even when the same
// entry is picked again.
void TFTPForm::ComboTimeCloseUp(int index) {
  countdown_.setDelayMinutes(delayMinutes(index));
  if (!settings_.writeFreq(index))
    platform::dialogs().error(QStringLiteral("%1 cannot be written.").arg(settings_.path()));
  L_Connect->clear();
  countdown_.restart();
}

void TFTPForm::DBGridImportDblClick() {
  // The request dialog is opened only when there is a row to show.
  if (!tableImp_.isOpen() || tableImp_.isEmpty()) return;
  ReqInt->exec();
}

void TFTPForm::FileExitItemClick() { close(); }

void TFTPForm::HelpAboutItemClick() {
  TAboutBox box(dataFolder_, this);
  box.exec();
}

// Without a system tray the window is minimised instead of hidden, so it can still be restored.
void TFTPForm::HideToTray() {
  if (tray_) {
    tray_->show();
    hide();
  } else {
    showMinimized();
  }
}

void TFTPForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The hide is queued to run after this event returns, rather than inside the handling of the
  // state change.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_)
    QTimer::singleShot(0, this, &TFTPForm::HideToTray);
}

void TFTPForm::closeEvent(QCloseEvent* event) {
  // After end() or a confirmed close, the close goes through without asking again.
  if (closing_ || ended_) {
    event->accept();
    return;
  }
  // Ignored first, so every early return below keeps the window open.
  event->ignore();
  TCloseDlg question(this);
  if (question.exec() != TCloseDlg::Yes) {
    HideToTray();
    return;
  }
  // A connection still open counts as a running download even when the check itself has ended.
  if (check_.running() || check_.client().isConnected()) {
    platform::dialogs().warning(
        "Sorry, you cannot quit the program before\r\nthe download of the requests is not finished!\r\n");
    return;
  }
  ImportFinished = false;
  closing_ = true;
  event->accept();
  end();
}

bool TFTPForm::eventFilter(QObject* watched, QEvent* event) {
  // Enter shows a hint for the widget under the pointer; the event still goes on to the base
  // class.
  if (event->type() == QEvent::Enter) {
    if (watched == ConnectButton)
      StatusPanel1->setText(ImportFinished ? QStringLiteral("Connect to the Internet email server.")
                                           : kConnectHint);
    else if (watched == DBGridImport)
      StatusPanel1->setText(" Double-click to modify the selected request.");
    else
      StatusPanel1->setText(kManage);
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace velm::rezuzezov
