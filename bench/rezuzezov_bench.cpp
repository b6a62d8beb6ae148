// The messenger's mailbox check on loopback: dovecot (started here with the
// tests' fixture script) holds 1,000 request mails of two requests each; one
// check reads, imports and deletes them all. Counters: mails, rows imported,
// and the peak resident memory of the process. Then the import of
// request.txt alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "rezuzezov/MailboxCheck.h"
#include "schema/datafolder.h"
#include "xbase/table.h"

using namespace velm;

namespace {

// Holds the server's temporary directory, the key/value pairs read from its ports file, and
// whether it started. `started` is true only when the start script exited with 0 and the ports
// file opened.
struct Dovecot {
  QTemporaryDir dir;
  QMap<QByteArray, QByteArray> values;
  bool started = false;

  QString script() const { return QStringLiteral(VELM_SOURCE_DIR "/tests/pop3/dovecot_fixture.py"); }
  void start() {
    // Dovecot's own users must reach the configuration below it.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
    // QProcess::execute returns the script's exit code, or a negative value when python3 cannot be
    // run, so any failure leaves `started` false.
    started = QProcess::execute("/usr/bin/python3", {script(), "start", dir.path() + "/dovecot"}) == 0;
    QFile f(dir.path() + "/dovecot/ports");
    if (!f.open(QIODevice::ReadOnly)) started = false;
    // Each line of the ports file is read as "key value". A line that does not split into exactly
    // two pieces is skipped, such as the empty one after a trailing newline. An unopened file
    // gives no lines.
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> p = line.split(' ');
      if (p.size() == 2) values[p[0]] = p[1];
    }
  }
  // Runs the stop script only when the start succeeded.
  ~Dovecot() {
    if (started) QProcess::execute("/usr/bin/python3", {script(), "stop", dir.path() + "/dovecot"});
  }
};

// Stopped in main, while the application object still exists.
std::unique_ptr<Dovecot> dovecot;

// Builds and starts the server on the first call only. Every later call, from any benchmark,
// returns the same instance even when its start failed, so the skip below repeats without a second
// start.
Dovecot& server() {
  if (!dovecot) {
    dovecot = std::make_unique<Dovecot>();
    dovecot->start();
  }
  return *dovecot;
}

// One pipe-separated record of 17 quoted fields. `n` varies the name and the request text, and `k`
// tells a mail's two lines apart. For example, requestLine(3, 2) carries "Name3" and "Request
// 3.2". The last field, 400 'd' characters, pads each line.
QByteArray requestLine(int n, int k) {
  QStringList f = {"2026-12-01 09:30",
                   "A01",
                   QStringLiteral("Name%1").arg(n),
                   "Jane",
                   "Clerk",
                   "ACME",
                   "1 Main St",
                   "12",
                   "Quebec",
                   "QC",
                   "Canada",
                   "H1H 1H1",
                   "555-1234",
                   "22",
                   "jane@acme.ca",
                   QStringLiteral("Request %1.%2").arg(n).arg(k),
                   QString(400, u'd')};
  // Fields are only wrapped, not escaped; none of the values above contain a quote.
  for (QString& s : f) s = u'"' + s + u'"';
  return f.join(u'|').toUtf8();
}

// A new data folder in `data`.
QString freshFolder(const QTemporaryDir& data) {
  const QString folder = data.path() + "/";
  schema::buildDataFolder(folder);
  return folder;
}

// Peak resident memory in kB, from the VmHWM line of /proc/self/status, or 0 when the file or line
// is absent. For example, "VmHWM:   12345 kB" gives mid(6) "   12345 kB", which is trimmed and
// split down to 12345.
qint64 peakResidentKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

void BM_CheckThousandRequestMails(benchmark::State& state) {
  Dovecot& d = server();
  if (!d.started) {
    state.SkipWithError("dovecot did not start");
    return;
  }
  const QString maildir = QString::fromUtf8(d.values["maildir"]);
  const int mails = int(state.range(0));
  int rows = 0;
  // Making the data folder and delivering the mails are paused out of the timing, so only the
  // check, from start to its finished signal, is measured.
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir data;
    const QString folder = freshFolder(data);
    for (int i = 0; i < mails; ++i) {
      // The Message-ID joins the mail's index with the current milliseconds, so mails differ
      // within an iteration and from those of earlier ones.
      const QByteArray msg = "From: Web form <form@example.org>\r\nSubject: Request\r\nMessage-ID: <" +
                             QByteArray::number(i) + "." +
                             QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                             "@bench>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                             requestLine(i, 1) + "\r\n" + requestLine(i, 2) + "\r\n";
      const QString name = QStringLiteral("%1.B%2.bench").arg(QDateTime::currentSecsSinceEpoch()).arg(i);
      QFile f(maildir + "/tmp/" + name);
      if (!f.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the Maildir");
        return;
      }
      f.write(msg);
      f.close();
      // Written in tmp and then renamed into new, as Maildir delivery does, so the server never
      // lists a half-written mail.
      QFile::rename(maildir + "/tmp/" + name, maildir + "/new/" + name);
    }
    net::Pop3Settings s;
    s.host = "127.0.0.1";
    s.port = quint16(d.values["pop3"].toInt());
    s.user = QString::fromUtf8(d.values["user"]);
    s.password = QString::fromUtf8(d.values["password"]);
    s.security = net::Pop3Security::None;
    rezuzezov::MailboxCheck check;
    rezuzezov::CheckReport report;
    QEventLoop loop;
    // The report is copied out before the loop quits, because `check` and its signal end with the
    // iteration.
    QObject::connect(&check, &rezuzezov::MailboxCheck::finished, [&](const rezuzezov::CheckReport& r) {
      report = r;
      loop.quit();
    });
    state.ResumeTiming();
    check.start(folder, s);
    // If the check already finished inside start(), quit() ran before exec() and would not end it,
    // so the loop is entered only while the check is still running.
    if (check.running()) loop.exec();
    state.PauseTiming();
    // Only the last iteration's count reaches the counter.
    rows = report.lines.imported;
    if (report.outcome != rezuzezov::CheckReport::Outcome::Done) {
      state.SkipWithError(report.error.toStdString().c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["mails"] = mails;
  state.counters["rows"] = rows;
  // VmHWM covers the whole process so far, including the data folders' building, and is converted
  // from kB to MB; 204800 kB gives 200.0.
  state.counters["peak_rss_MB"] = double(peakResidentKb()) / 1024.0;
}
BENCHMARK(BM_CheckThousandRequestMails)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

// The import of request.txt alone, into an empty Import: `mails` mails of
// two lines each, with the marker line naming each mail ("#mail uid:...")
// or without (a file an older program wrote), synced unless
// VELM_SYNC_WRITES=0.
void BM_ImportRequestFile(benchmark::State& state) {
  const int mails = int(state.range(0));
  const bool marked = state.range(1) != 0;
  QByteArray text;
  for (int i = 0; i < mails; ++i) {
    // The marker line comes before each mail's two request lines, with uid U0, U1 and so on.
    if (marked) text += "#mail uid:U" + QByteArray::number(i) + "\r\n";
    text += requestLine(i, 1) + "\r\n" + requestLine(i, 2) + "\r\n";
  }
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir data;
    const QString folder = freshFolder(data);
    QFile f(folder + "request.txt");
    // A short write counts as a failure, as does a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
      state.SkipWithError("cannot write request.txt");
      return;
    }
    f.close();
    state.ResumeTiming();
    // Only the import is timed; the folder and the file are built while paused.
    rows = rezuzezov::importRequestFile(folder).imported;
  }
  state.counters["rows"] = rows;
}
// 500 mails, so 1,000 rows, first without and then with marker lines, three iterations each.
BENCHMARK(BM_ImportRequestFile)->Args({500, 0})->Args({500, 1})->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dovecot.reset();
  return 0;
}
