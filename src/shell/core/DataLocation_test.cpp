/*
 * Tests data location and the first-installation copy against real folders, using a Drives fixture
 * that builds four roots in a temporary directory and writes marker files under them. startUp runs
 * the steps in the order the program needs: locateSharedData, then applyLanguage, then locateData.
 * The decision table checks, for each layout, the next step, the chosen roots, ModeReseau and the
 * single notice. Further tests cover the INI language and last client, the byte-order version
 * check, the sync-write default and the copy's counts, kept files and failures.
 */
#include "shell/core/DataLocation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "platform/ini.h"
#include "shell/core/Language.h"
#include "xbase/table.h"
#include "testing/testutil.h"

namespace velm::shell {
namespace {

using platform::DriveTable;

// Four roots standing in for drives; files are made under them by relative path.
class Drives {
 public:
  // Each root ends with a slash so relative paths can be appended directly; all roots go away with
  // the temporary directory when the fixture is destroyed.
  Drives() {
    for (int i = 0; i < 4; ++i) {
      const QString root = dir_.path() + QStringLiteral("/root%1/").arg(i);
      QDir().mkpath(root);
      roots_ << root;
    }
  }
  const QString& root(int i) const { return roots_[i]; }
  DriveTable table() const { return DriveTable(roots_); }
  // Makes any missing parent folders first, so a single call lays down a deep marker path; the
  // content defaults to "x".
  void file(int i, const QString& relative, const QByteArray& bytes = "x") const {
    const QString path = roots_[i] + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    testing::writeFile(path, bytes);
  }
  bool exists(int i, const QString& relative) const { return QFileInfo::exists(roots_[i] + relative); }

 private:
  QTemporaryDir dir_;
  QStringList roots_;
};

// kLocal sits under the English Letter report folder, which is what applyLanguage gives when no
// shared data selects another language.
const QString kData = QStringLiteral("Velmor/DATA53/REQUEST.DBF");
const QString kLocal = QStringLiteral("Velmor/Report/EN/Letter/ClientReq.frf");
const QString kDelivered = QStringLiteral("Velmor/ZodeR/enregist.dbf");

AppState freshState() {
  AppState s;
  // These user and computer names are the keys the INI files below are written with.
  s.UsagerWindows = QStringLiteral("alice");
  s.NomOrdinateur = QStringLiteral("WS1");
  return s;
}

// The whole start-up decision: splash, language, data location.
struct Outcome {
  LocationResult result;
  AppState state;
};
// applyLanguage must run between the two calls, because it sets DossierRapports, which locateData
// needs to find the local mark.
Outcome startUp(const Drives& d) {
  Outcome o{{}, freshState()};
  locateSharedData(o.state, d.table());
  applyLanguage(o.state, o.state.NoLangue);
  o.result = locateData(o.state, d.table());
  return o;
}

TEST(DataLocation, DecisionTable) {
  using Next = LocationResult::Next;
  struct Case {
    const char* name;
    std::function<void(const Drives&)> setup;
    Next next;
    int dataRoot;        // -1: none
    int localRoot;       // -1: none
    const char* notice;  // start of the one notice, or nullptr for none
  };
  const Case cases[] = {
      {"data on two roots: the last wins",
       [](const Drives& d) {
         d.file(1, kData);
         d.file(3, kData);
         d.file(0, kLocal);
       },
       Next::Proceed, 3, 0, nullptr},
      {"local installation on two roots: the first wins",
       [](const Drives& d) {
         d.file(3, kData);
         d.file(1, kLocal);
         d.file(2, kLocal);
       },
       Next::Proceed, 3, 1, nullptr},
      {"no data, a recorded network root: the warning and no copy",
       [](const Drives& d) {
         d.file(0, kLocal);
         d.file(0, kDelivered);
         // With no data folder and the delivered database present, the network root recorded for
         // alice leads to the branch that ends with the drive warning.
         d.file(0, "Velmor/INI/USERS.INI", "[NetWorkDrive]\r\nalice=/mnt/gone/\r\n");
       },
       Next::End, -1, 0, "You are using the network drive  /mnt/gone/\r\nthis drive is not available !"},
      {"no data, mixed-case delivered names: the copy is offered",
       [](const Drives& d) {
         // Lower-case folders with upper-case file names still count as the marks, so these
         // lookups do not depend on case.
         d.file(0, "velmor/report/en/letter/CLIENTREQ.FRF");
         d.file(0, "velmor/zoder/ENREGIST.DBF");
       },
       Next::OfferCopy, -1, 0, nullptr},
      {"no data, no delivered database", [](const Drives& d) { d.file(0, kLocal); }, Next::End, -1, 0,
       "The database is not accessible : \"\\Velmor\\ZodeR\"."},
      {"no data, no local installation: no copy it could not use",
       [](const Drives& d) { d.file(1, kDelivered); }, Next::End, -1, -1,
       "The flowing folders are not found or incomplete"},
      {"data without a local installation", [](const Drives& d) { d.file(2, kData); }, Next::End, 2, -1,
       "The flowing folders are not found or incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drives d;
    c.setup(d);
    const Outcome o = startUp(d);
    EXPECT_EQ(o.result.next, c.next);
    EXPECT_EQ(o.state.DisqueData, c.dataRoot < 0 ? QString() : d.root(c.dataRoot));
    EXPECT_EQ(o.state.DisqueLocal, c.localRoot < 0 ? QString() : d.root(c.localRoot));
    // ModeReseau is true exactly where a data root was found, including the layout that ends
    // because there is no local installation.
    EXPECT_EQ(o.state.ModeReseau, c.dataRoot >= 0);
    if (c.notice) {
      // Exactly one notice is expected: in these layouts every start-up folder can be made, so no
      // folder error is added.
      ASSERT_EQ(o.result.notices.size(), 1u);
      EXPECT_TRUE(o.result.notices[0].text.startsWith(QString::fromUtf8(c.notice)))
          << o.result.notices[0].text.toStdString();
    } else {
      EXPECT_TRUE(o.result.notices.empty());
    }
  }
}

TEST(DataLocation, SharedDataGivesFoldersLanguageAndLastUser) {
  Drives d;
  d.file(1, kData);
  // NoLang 2 selects the French A4 report folder, so the local mark is placed there, and computer
  // WS1 is recorded with its last client.
  d.file(1, "Velmor/DATA53/INI/!Velmor.INI",
         "[Installation]\r\nNoLang =2\r\nVLMLang =FR\r\nTelFormat =E\r\n");
  d.file(0, "Velmor/Report/FR/A4/ClientReq.frf");
  d.file(0, "Velmor/INI/USERS.INI", "[Computer User]\r\nWS1=00000007\r\n");
  const Outcome o = startUp(d);
  ASSERT_EQ(o.result.next, LocationResult::Next::Proceed);
  EXPECT_EQ(o.state.NoLangue, 2);
  EXPECT_EQ(o.state.DossierRapports, "Velmor/Report/FR/A4/");
  EXPECT_EQ(o.state.CheminData, d.root(1) + "Velmor/DATA53/");
  EXPECT_EQ(o.state.NoClientChoisi, "00000007");
  // Data-side folders are made on the data root, and local ones under Velmor on the local root.
  for (const char* f : {"Velmor/DATA53/Internet", "Velmor/DATA53/Rezuzezov", "Velmor/DATA53/INI"})
    EXPECT_TRUE(d.exists(1, f)) << f;
  for (const char* f : {"Velmor/INI", "Velmor/Temp", "Velmor/Export"}) EXPECT_TRUE(d.exists(0, f)) << f;
}

TEST(DataLocation, NewerVersionIsByteOrder) {
  // The expected text shows the program's version is 5.3.3. Byte by byte, "5.3.10" sorts before it
  // because '1' is below '3', so it gives no warning, and an equal version gives none either.
  const std::pair<const char*, bool> cases[] = {{"5.3.10", false}, {"5.4.0", true}, {"5.3.3", false}};
  for (const auto& [stored, warned] : cases) {
    Drives d;
    d.file(0, kData);
    d.file(0, "Velmor/DATA53/INI/!Velmor.INI", QByteArray("[Installation]\r\nVersion =") + stored + "\r\n");
    AppState s = freshState();
    const auto n = locateSharedData(s, d.table());
    EXPECT_EQ(n.has_value(), warned) << stored;
    if (n) {
      EXPECT_EQ(n->text.left(48), "Your version of Velmorant is : 5.3.3,\r\nthe versi");
    }
  }
}

// Saves wait for the data folder's disk unless its shared settings say
// the server writes through.
TEST(DataLocation, TheSharedSettingsSayWhetherSavesWaitForTheDisk) {
  const QByteArray suite = qgetenv("VELM_SYNC_WRITES");
  // The suite's value is saved above and put back at the end.
  qunsetenv("VELM_SYNC_WRITES");  // the product's default, not the test suite's
  // A missing line means synced writes. The spaced lower-case line shows that key and value are
  // matched regardless of case and surrounding spaces.
  const std::pair<const char*, bool> cases[] = {{"", true},
                                                {"SyncWrites =0\r\n", false},
                                                {"SyncWrites =1\r\n", true},
                                                {"SyncWrites=0\r\n", false},
                                                {"  syncwrites  = 0 \r\n", false},
                                                {"SyncWrites=1\r\n", true}};
  for (const auto& [line, synced] : cases) {
    Drives d;
    d.file(0, kData);
    d.file(0, "Velmor/DATA53/INI/!Velmor.INI", QByteArray("[Installation]\r\n") + line);
    AppState s = freshState();
    locateSharedData(s, d.table());
    EXPECT_EQ(xbase::syncByDefault(s.CheminData + QStringLiteral("REQUEST.DBF")), synced) << line;
    // A file outside the data folder keeps synced writes, so the setting applies only under
    // CheminData.
    EXPECT_TRUE(xbase::syncByDefault(d.root(1) + QStringLiteral("other.dbf"))) << line;
  }
  qputenv("VELM_SYNC_WRITES", suite);
}

TEST(DataLocation, WithoutDataTheLanguageIsEnglishUsa) {
  Drives d;
  AppState s = freshState();
  // Preset to another language to show that it is replaced by 6 when no data is found.
  s.NoLangue = 2;
  locateSharedData(s, d.table());
  applyLanguage(s, s.NoLangue);
  EXPECT_EQ(s.NoLangue, 6);
  EXPECT_EQ(s.DossierRapports, "Velmor/Report/EN/Letter/");
  EXPECT_FALSE(s.ModeReseau);
}

TEST(FirstInstallCopy, KeepsPreExistingFilesAndLeavesAllWritable) {
  Drives d;
  d.file(0, "Velmor/ZodeR/REQUEST.DBF", "request");
  d.file(0, "Velmor/ZodeR/clients.dbf", "delivered clients");
  d.file(0, "Velmor/ZodeR/Rezuzezov/Install Rezuzezov.exe", "setup");
  // The source REQUEST.DBF and the target's existing clients.dbf are made read-only, to check that
  // both end up writable.
  QFile::setPermissions(d.root(0) + "Velmor/ZodeR/REQUEST.DBF", QFile::ReadOwner);
  d.file(2, "Velmor/DATA53/clients.dbf", "clients in use");
  QFile::setPermissions(d.root(2) + "Velmor/DATA53/clients.dbf", QFile::ReadOwner);

  FirstInstallCopy copy(d.table());
  ASSERT_EQ(copy.source(), d.root(0) + "Velmor/ZodeR");
  const auto prepared = copy.prepare(d.root(2));
  EXPECT_TRUE(prepared.notices.empty());
  EXPECT_TRUE(d.exists(2, "Velmor/DATA53/INI"));
  EXPECT_TRUE(d.exists(2, "Velmor/Temp"));

  const auto counts = copy.count();
  // Three files, including the one in the Rezuzezov subfolder.
  EXPECT_EQ(counts.files, 3);
  EXPECT_EQ(counts.folders, 2);  // Rezuzezov and the source itself
  EXPECT_EQ(FirstInstallCopy::countText(counts), "Copy 3 files contained in 2 folder(s)");

  int steps = 0;
  const auto r = copy.copy(prepared.target, [&] { ++steps; });
  // Progress runs once per file, the kept one included.
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(r.copied, 2);
  EXPECT_EQ(r.kept, 1);
  EXPECT_TRUE(r.failed.isEmpty());
  EXPECT_TRUE(r.succeeded);
  // The file that was already in the target keeps its own content.
  EXPECT_EQ(testing::readFile(d.root(2) + "Velmor/DATA53/clients.dbf"), "clients in use");
  EXPECT_EQ(testing::readFile(d.root(2) + "Velmor/DATA53/Rezuzezov/Install Rezuzezov.exe"), "setup");
  for (const char* f : {"REQUEST.DBF", "clients.dbf"})
    EXPECT_TRUE(QFileInfo(d.root(2) + "Velmor/DATA53/" + f).isWritable()) << f;
}

TEST(FirstInstallCopy, ListsWhatCouldNotBeCopied) {
  Drives d;
  d.file(0, "Velmor/ZodeR/REQUEST.DBF", "request");
  d.file(0, "Velmor/ZodeR/Sub/inner.txt", "inner");
  // A file where the copy needs a folder: neither the folder nor its file can be made.
  d.file(1, "Velmor/DATA53/Sub", "in the way");

  FirstInstallCopy copy(d.table());
  const auto prepared = copy.prepare(d.root(1));
  const auto r = copy.copy(prepared.target);
  EXPECT_FALSE(r.succeeded);
  EXPECT_EQ(r.failed, QStringList{"Sub/inner.txt"});
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_TRUE(r.notices[0].text.startsWith("Cannot create the folder,\r\n\r\n "));
  EXPECT_TRUE(FirstInstallCopy::failedFilesText(prepared.target, r.failed).endsWith("\r\n\r\nSub/inner.txt"));
}

TEST(FirstInstallCopy, AfterCopyFindsTheNewDataFolder) {
  Drives d;
  d.file(0, "Velmor/ZodeR/REQUEST.DBF");
  d.file(0, kLocal);
  AppState s = freshState();
  FirstInstallCopy copy(d.table());
  // The copy goes to root 3, the only root that then holds the data mark, so afterCopy picks it,
  // with the local mark on root 0, and answers Proceed.
  copy.copy(copy.prepare(d.root(3)).target);
  const auto r = afterCopy(s, d.table());
  EXPECT_EQ(r.next, LocationResult::Next::Proceed);
  EXPECT_EQ(s.DisqueData, d.root(3));
  EXPECT_TRUE(s.ModeReseau);
  EXPECT_TRUE(s.sharedDataInUse());
}

}  // namespace
}  // namespace velm::shell
