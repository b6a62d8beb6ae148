#pragma once
// The messenger's own settings (!Rezuzezov.INI, section Server), its delays
// and countdown, the data folder it works on, and what it reads of the
// shared settings for a mailbox check.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "net/pop3.h"
#include "platform/drives.h"
#include "shell/core/MailConfig.h"

namespace velm::rezuzezov {

inline constexpr char kServerSection[] = "Server";
inline constexpr char kAdrData[] = "AdrData ";
inline constexpr char kFreq[] = "Freq ";

// !Rezuzezov.INI beside the program when it is there, else in the user's
// configuration folder (an installed program's folder is not writable).
QString settingsPath(const QString& programFolder);

class MessengerSettings {
 public:
  explicit MessengerSettings(QString path) : path_(std::move(path)) {}
  const QString& path() const { return path_; }
  QString adrData() const;
  bool writeAdrData(const QString& folder);
  // 0 to 9; anything else (or nothing) reads 0.
  int freq() const;
  bool writeFreq(int index);

 private:
  QString path_;
};

// The ten delays: index -> minutes.
inline constexpr std::array<int, 10> kDelayMinutes = {5, 15, 30, 45, 60, 90, 120, 360, 720, 1440};
int delayMinutes(int index);  // an index outside 0-9 gives the first delay
// The texts of the delay list ("5 Minutes", "1 hour", "1:30 hours" ...).
QStringList delayTexts();

// The countdown to the next check, in whole seconds.
struct CountdownLabels {
  QString hour, min, sec;
};
class Countdown {
 public:
  void setDelayMinutes(int minutes) { delayMinutes_ = minutes; }
  int delayMinutes() const { return delayMinutes_; }
  // Back to the full delay.
  void restart() { elapsed_ = 0; }
  // One second passed; true when a check is due (nothing left, or less).
  bool tick() { return ++elapsed_, remaining() <= 0; }
  int remaining() const { return delayMinutes_ * 60 - elapsed_; }
  int elapsed() const { return elapsed_; }
  // "0 Hrs ", ": 04 min ", ": 59 sec"; nothing below zero is shown.
  CountdownLabels labels() const;

 private:
  int delayMinutes_ = 5;
  int elapsed_ = 0;
};
CountdownLabels countdownLabels(int remainingSeconds);

// The data folder: it holds Inter.dbf.
bool isDataFolder(const QString& folder);
// The folder Velmor\DATA53\ under the last root of the drive table that
// holds Velmor\DATA53\REQUEST.DBF, with a trailing separator; empty when none.
QString searchDataFolder(const platform::DriveTable& drives);
// The folder of a chosen file, with its trailing separator.
QString folderOfFile(const QString& filePath);
// A folder with one trailing separator.
QString withSeparator(const QString& folder);

// What a check needs of the shared settings.
struct CheckSettings {
  net::Pop3Settings pop3;
  // Not empty when a setting could not be read (a port that is no number).
  QString warning;
};
// The POP3 account of the mail settings ("ServerPort " 110 when missing),
// its security and the CA file.
CheckSettings readCheckSettings(const QString& dataFolder);
// Automatic is POP3S on 995, else STLS when the server offers it.
net::Pop3Security pop3Security(shell::MailSecurity security, int port);

}  // namespace velm::rezuzezov
