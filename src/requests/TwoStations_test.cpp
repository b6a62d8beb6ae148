// Two stations on one request, in two real processes on one data folder,
// through the rules the windows use: station B opens a new request and
// saves a change (an assignment, a first comment, an edit of a comment)
// while station A opens the same request as a director does, which marks
// it seen and stores it at once, starting a moment after B. Every save B
// was told went through is on the row afterwards, and neither station is
// told of damage that is not there.
//
// The pairs each case runs: VELM_TWO_STATION_PAIRS (a modest number by
// default, so the suite stays quick; a thousand and more by hand).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "requests/RequestDetail.h"
#include "requests/RequesterList.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {
namespace {

constexpr char kFolderVar[] = "VELM_TWO_STATION_FOLDER";
constexpr char kRoleVar[] = "VELM_TWO_STATION_ROLE";

enum class Change { Assignment, FirstComment, CommentEdit };

QString changedField(Change c) { return c == Change::Assignment ? "ASSIGN_L_N" : "COMMENT"; }

QString valueFor(Change c, int pair) {
  switch (c) {
    case Change::Assignment:
      return QStringLiteral("Gagnon%1").arg(pair);
    case Change::FirstComment:
      return QStringLiteral("First look at it, pair %1").arg(pair);
    case Change::CommentEdit:
      break;
  }
  return QStringLiteral("The comment as edited at station B, pair %1").arg(pair);
}

// One line of a message, for the parent to read.
std::string oneLine(QString text) { return text.replace('\r', ' ').replace('\n', ' ').toStdString(); }

// The station side: one step for each line read ("pair no1 change delay"),
// one line written back ("ok" or the message shown).
void runStation(const QString& folder, char role) {
  xbase::Dataset detail;
  std::string line;
  while (std::getline(std::cin, line)) {
    const QStringList parts = QString::fromStdString(line).split(' ');
    if (parts.size() != 4) break;
    const int pair = parts[0].toInt();
    const QString no1 = parts[1];
    const auto change = static_cast<Change>(parts[2].toInt());
    // Both stations start from one moment of the machine's clock.
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::microseconds(parts[3].toLongLong())));
    QString result = QStringLiteral("ok");
    if (detail.isOpen()) detail.cancel();
    const auto located = locateRequest(detail, folder, "A01", no1);
    if (!located.ok()) {
      result = located.message();
    } else if (!located.value()) {
      result = QStringLiteral("not found");
    } else if (role == 'A') {
      const auto opened = openRequest(detail, u'D');
      if (!opened.ok()) result = opened.message();
    } else {
      auto opened = openRequest(detail, u'A');
      if (!opened.ok()) {
        result = opened.message();
      } else {
        DatasetRow(detail).setText(changedField(change).toStdString(), valueFor(change, pair).toStdString());
        const schema::Outcome saved = saveRequest(detail, opened.value(), schema::TimeReqWriter::SaveCommand);
        if (!saved.ok()) result = saved.message();
      }
    }
    std::cout << pair << ' ' << oneLine(result) << std::endl;
  }
}

// ---------------------------------------------------------------- the soak

// What a soak's writer changes: its own field of any request (so that what
// stands can be held against what it was told), or nothing but the seen
// mark of a director's opening.
const char* const kSoakFields[] = {"ASSIGN_L_N", "COMMENT", "ASSIGN_F_N", "DESCRIPTIO", "", ""};
constexpr int kSoakWriters = 6;

QString soakLog(const QString& folder, int writer) {
  return folder + QStringLiteral("soak-%1.log").arg(writer);
}

// A soak's writer, until killed or the stop file appears: new requests,
// and openings and saves of random requests, each step logged before it
// is tried and once it returned (a line written whole survives a kill).
void runSoakWriter(const QString& folder, int writer) {
  std::FILE* log = std::fopen(soakLog(folder, writer).toLocal8Bit().constData(), "a");
  const auto say = [&](const QString& line) {
    std::fputs((line + '\n').toUtf8().constData(), log);
    std::fflush(log);
  };
  const std::string field = kSoakFields[writer];
  QRandomGenerator random(static_cast<quint32>(QCoreApplication::applicationPid()));
  xbase::Dataset detail;
  auto requests = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  const int no1Field = requests->requireField("NO1");
  for (int seq = 0; !QFile::exists(folder + "stop"); ++seq) {
    if (detail.isOpen() && detail.state() != xbase::DatasetState::Browse) detail.cancel();
    const std::uint32_t count = requests->recordCount();
    if (writer == 0 && (count < 20 || random.bounded(5) == 0)) {
      xbase::Row r(*requests);
      r.setText(requests->requireField("CLIENT_NUM"), "00000020");
      r.setText(requests->requireField("CODE_SERV"), "A01");
      r.setNumber(requests->requireField("SEE_REQ"), 1);
      r.setDateTime(requests->requireField("DATEREQTIM"), QDate(2026, 12, 1), QTime(8, 0));
      say(QStringLiteral("new? %1").arg(seq));
      try {
        say(QStringLiteral("new %1").arg(
            QString::fromStdString(schema::appendRequest(*requests, r)).trimmed()));
      } catch (const std::exception& e) {
        say(QStringLiteral("fault %1").arg(QString::fromLocal8Bit(e.what()).replace('\n', ' ')));
      }
      continue;
    }
    if (count == 0) continue;
    xbase::Row r(*requests);
    requests->readRecord(1 + random.bounded(count), r);
    const QString no1 = r.text(no1Field).trimmed();
    const auto located = locateRequest(detail, folder, "A01", no1);
    QString fault;
    if (!located.ok()) {
      fault = located.message();
    } else if (located.value()) {
      auto opened = openRequest(detail, field.empty() ? u'D' : u'A');
      if (!opened.ok()) {
        fault = opened.message();
      } else if (!field.empty()) {
        const QString value =
            QStringLiteral("w%1-%2-%3").arg(writer).arg(QCoreApplication::applicationPid()).arg(seq);
        say(QStringLiteral("try %1 %2").arg(no1, value));
        DatasetRow(detail).setText(field, value.toStdString());
        const schema::Outcome saved = saveRequest(detail, opened.value(), schema::TimeReqWriter::SaveCommand);
        if (saved.ok())
          say(QStringLiteral("done %1 %2").arg(no1, value));
        else if (saved.message().contains("changed at another workstation"))
          say(QStringLiteral("refused %1 %2").arg(no1, value));
        else
          fault = saved.message();
      }
    }
    if (!fault.isEmpty()) say(QStringLiteral("fault %1").arg(oneLine(fault).c_str()));
  }
  std::fclose(log);
}

TEST(TwoStationsChild, Run) {
  const QString folder = qEnvironmentVariable(kFolderVar);
  const QString role = qEnvironmentVariable(kRoleVar);
  if (folder.isEmpty() || role.isEmpty()) GTEST_SKIP() << "started by the two stations' test only";
  if (role.startsWith("soak")) return runSoakWriter(folder, role.mid(4).toInt());
  runStation(folder, role.at(0).toLatin1());
}

struct Tally {
  int pairs = 0, saved = 0, refused = 0, undone = 0, damaged = 0, otherFailures = 0;
  std::string first;
};

class Station {
 public:
  Station(const QString& folder, char role) : Station(folder, QString(QChar(role))) {}
  Station(const QString& folder, const QString& role) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVar, folder);
    env.insert(kRoleVar, role);
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p_.setReadChannel(QProcess::StandardOutput);
    p_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TwoStationsChild.Run"});
  }
  ~Station() {
    p_.closeWriteChannel();
    if (!p_.waitForFinished(30000)) p_.kill();
  }
  bool started() { return p_.waitForStarted(30000); }
  void kill() {
    p_.kill();  // SIGKILL
    p_.waitForFinished(30000);
  }
  void send(const QString& line) {
    p_.write((line + '\n').toUtf8());
    p_.waitForBytesWritten(1000);
  }
  // The answer to pair `pair`: what the rule said.
  QString answer(int pair) {
    while (true) {
      while (!p_.canReadLine())
        if (!p_.waitForReadyRead(60000)) return QStringLiteral("no answer");
      const QString line = QString::fromUtf8(p_.readLine()).trimmed();
      const QString head = QString::number(pair) + ' ';
      if (line.startsWith(head)) return line.mid(head.size());
      // Lines before the station's own (gtest's banner) are passed over.
    }
  }

 private:
  QProcess p_;
};

int pairsToRun() {
  const int asked = qEnvironmentVariableIntValue("VELM_TWO_STATION_PAIRS");
  return asked > 0 ? asked : 200;
}

Tally runPairs(Change change, int pairs) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  schema::buildDataFolder(folder);
  auto requests = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  const int changed = requests->requireField(changedField(change).toStdString());
  Station b(folder, 'B'), a(folder, 'A');
  Tally t;
  if (!b.started() || !a.started()) {
    t.first = "a station did not start";
    ++t.otherFailures;
    return t;
  }
  for (int pair = 1; pair <= pairs; ++pair) {
    xbase::Row r(*requests);
    r.setText(requests->requireField("CLIENT_NUM"), "00000020");
    r.setText(requests->requireField("CODE_SERV"), "A01");
    r.setNumber(requests->requireField("SEE_REQ"), 1);  // new
    r.setDateTime(requests->requireField("DATEREQTIM"), QDate(2026, 12, 1), QTime(8, 0));
    if (change == Change::CommentEdit) r.setMemoText(changed, QStringLiteral("The comment as first written"));
    const QString no1 = QString::fromStdString(schema::appendRequest(*requests, r)).trimmed();
    const std::uint32_t recno = r.recno();
    // A starts 0 to 3 ms after B.
    const long long start = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count() +
                            5000;
    const long long delay = QRandomGenerator::global()->bounded(3000);
    b.send(QStringLiteral("%1 %2 %3 %4").arg(pair).arg(no1).arg(static_cast<int>(change)).arg(start));
    a.send(QStringLiteral("%1 %2 %3 %4").arg(pair).arg(no1).arg(static_cast<int>(change)).arg(start + delay));
    const QString said[] = {b.answer(pair), a.answer(pair)};
    ++t.pairs;
    for (const QString& s : said) {
      if (s == "ok") continue;
      if (s.contains("damaged")) {
        ++t.damaged;
      } else if (&s == &said[0] && s.contains("changed at another workstation")) {
        ++t.refused;
        continue;
      } else {
        ++t.otherFailures;
      }
      if (t.first.empty()) t.first = "pair " + std::to_string(pair) + ": " + s.toStdString();
    }
    if (said[0] != "ok") continue;
    ++t.saved;
    xbase::Row now(*requests);
    requests->readRecord(recno, now);
    const QString stored =
        requests->kind(changed) == xbase::FieldKind::Character ? now.text(changed) : now.memoText(changed);
    if (stored != valueFor(change, pair)) {
      ++t.undone;
      if (t.first.empty())
        t.first = "pair " + std::to_string(pair) + ": the save that returned is gone, the row holds '" +
                  stored.toStdString() + "'";
    }
  }
  return t;
}

// Every save that returned is on the row; no station hears of damage.
TEST(TwoStations, ASaveBesideADirectorsOpeningStaysOnTheRow) {
  const int pairs = pairsToRun();
  const struct {
    Change change;
    const char* name;
  } cases[] = {{Change::Assignment, "assignment"},
               {Change::FirstComment, "first comment"},
               {Change::CommentEdit, "edit of a comment"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Tally t = runPairs(c.change, pairs);
    std::cout << c.name << ": " << t.pairs << " pairs, " << t.saved << " saves returned, " << t.undone
              << " undone, " << t.refused << " refused, " << t.damaged << " false damaged, "
              << t.otherFailures << " other failures\n";
    EXPECT_EQ(t.pairs, pairs);
    EXPECT_EQ(t.undone, 0) << t.first;
    EXPECT_EQ(t.damaged, 0) << t.first;
    EXPECT_EQ(t.otherFailures, 0) << t.first;
    // Nothing is refused either: the opening and the save change different
    // fields, or the same one to the same value.
    EXPECT_EQ(t.refused, 0) << t.first;
  }
}

// Several writers on one data folder for VELM_TWO_STATION_SOAK_SECONDS (run
// by hand: scripts/soak-two-stations.sh), one of them killed (SIGKILL) and
// started again every few seconds: every save a writer was told went
// through is on its row unless a later one of its own replaced it (or one
// it was killed in), no request is there twice or missing, and no writer
// is told of damage.
TEST(TwoStations, SoakWithKills) {
  const int seconds = qEnvironmentVariableIntValue("VELM_TWO_STATION_SOAK_SECONDS");
  if (seconds <= 0) GTEST_SKIP() << "a soak, run by hand (scripts/soak-two-stations.sh)";
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  schema::buildDataFolder(folder);
  std::vector<std::unique_ptr<Station>> writers;
  for (int w = 0; w < kSoakWriters; ++w) {
    writers.push_back(std::make_unique<Station>(folder, QStringLiteral("soak%1").arg(w)));
    ASSERT_TRUE(writers.back()->started());
  }
  int kills = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    QThread::msleep(500 + QRandomGenerator::global()->bounded(2500));
    const int w = static_cast<int>(QRandomGenerator::global()->bounded(kSoakWriters));
    writers[static_cast<std::size_t>(w)]->kill();
    ++kills;
    writers[static_cast<std::size_t>(w)] = std::make_unique<Station>(folder, QStringLiteral("soak%1").arg(w));
    ASSERT_TRUE(writers[static_cast<std::size_t>(w)]->started());
  }
  QFile(folder + "stop").open(QIODevice::WriteOnly);
  writers.clear();

  // What each writer was told, against what stands.
  struct FieldLog {
    QString done;
    QSet<QString> untold;  // tried after the last save told, never told
  };
  QHash<QString, FieldLog> byRow[kSoakWriters];
  QSet<QString> made;
  int saves = 0, refused = 0, damaged = 0, faults = 0, lost = 0, twice = 0, missing = 0;
  std::string first;
  for (int w = 0; w < kSoakWriters; ++w) {
    QFile f(soakLog(folder, w));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QTextStream in(&f);
    for (QString line; in.readLineInto(&line);) {
      const QStringList p = line.split(' ');
      if (p[0] == "new" && p.size() == 2) made.insert(p[1]);
      if (p[0] == "try" && p.size() == 3) byRow[w][p[1]].untold.insert(p[2]);
      if (p[0] == "done" && p.size() == 3) {
        ++saves;
        byRow[w][p[1]] = {p[2], {}};
      }
      if (p[0] == "refused" && p.size() == 3) {
        ++refused;
        byRow[w][p[1]].untold.remove(p[2]);
      }
      if (p[0] == "fault") {
        ++(line.contains("damaged") ? damaged : faults);
        if (first.empty()) first = line.toStdString();
      }
    }
  }
  auto requests = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  QHash<QString, std::uint32_t> rows;
  for (xbase::Scanner s(*requests); s.next();) {
    if (s.view().deleted()) continue;
    const QString no1 = s.view().text(requests->requireField("NO1")).trimmed();
    if (rows.contains(no1)) ++twice;
    rows.insert(no1, s.recno());
  }
  for (const QString& no1 : made) missing += !rows.contains(no1);
  for (int w = 0; w < kSoakWriters; ++w) {
    const std::string field = kSoakFields[w];
    for (auto it = byRow[w].begin(); it != byRow[w].end(); ++it) {
      if (it->done.isEmpty() || !rows.contains(it.key())) continue;
      xbase::Row r(*requests);
      requests->readRecord(rows.value(it.key()), r);
      const int f = requests->requireField(field);
      const QString stands = xbase::isMemoKind(requests->kind(f)) ? r.memoText(f) : r.text(f);
      if (stands != it->done && !it->untold.contains(stands)) {
        ++lost;
        if (first.empty())
          first = "request " + it.key().toStdString() + ", " + field + ": told " + it->done.toStdString() +
                  ", stands " + stands.toStdString();
      }
    }
  }
  std::cout << seconds << " s, " << kSoakWriters << " writers, " << kills << " kills: " << made.size()
            << " requests made, " << saves << " saves told, " << refused << " refused; " << lost << " lost, "
            << twice << " twice, " << missing << " missing, " << damaged << " false damaged, " << faults
            << " other faults\n";
  EXPECT_EQ(lost, 0) << first;
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(damaged, 0) << first;
}

}  // namespace
}  // namespace velm::requests
