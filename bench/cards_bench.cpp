// The cards an administrator opens all day, through the real windows
// (offscreen) on the local disk, beside the people list they are opened
// from: the person card, the company card, and a service saved from its
// card. The practice organisation grown to 5,000 and then to 50,000 people,
// fifty to a company (so that a company's card shows as many people at both
// sizes). For each step: the median time of five, the slowest, and the calls
// the step makes on the data folder (velm::testing::ShareFolder, no delay), at
// both sizes. A step flat in the table's size makes the same calls at both,
// give or take an index level.
//   cards_bench [--quick]   (--quick: 500 and 5,000 people)
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "directory/ui/TCompagnyClient.h"
#include "directory/ui/TCompagnyClient_2.h"
#include "schema/datafolder.h"
#include "services/ui/TServices.h"
#include "services/ui/TServices_2.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/BulkRows.h"
#include "testing/ProgramWindows.h"
#include "testing/ShareFolder.h"
#include "testing/SyncWrites.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "widgets/datagrid.h"
#include "widgets/plaintext.h"

using namespace velm;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

namespace windowName = shell::windowName;
using shell::windows;

constexpr int kPerCompany = 50;
constexpr int kRuns = 5;
const QString kAdministrator = QStringLiteral("00000005");

QString digits(long n, int width) { return QStringLiteral("%1").arg(n, width, 10, QChar(u'0')); }
QString personNumber(int i) { return digits(20000000 + i, 8); }
QString companyNumber(int c) { return digits(30000000 + c, 8); }
QString companyName(int c) { return QStringLiteral("Works %1").arg(c, 5, 10, QChar(u'0')); }

enum Step { PeopleList, PersonCard, CompanyCard, ServiceSave, kSteps };
const char* const kStepNames[kSteps] = {"people list (from the menu)", "person card (Modify in the list)",
                                        "company card (Modify in the list)", "service saved from its card"};

struct Measured {
  std::vector<double> ms[kSteps];
  long calls[kSteps] = {};
  double onShare[kSteps] = {};  // ms of one more run, each call on the folder waiting 1 ms
};

class Office : public velm::testing::WindowTest {
 public:
  explicit Office(int people) : people_(people) {
    SetUp();
    base_ = root() + "office/";
    data_ = layOutPractice(base_);
    const int companies = std::max(1, people / kPerCompany);
    velm::testing::appendInBulk(schema::fileIn(data_, "comp_cli.dbf"), companies,
                                [&](xbase::Table& t, xbase::Row& r, int c) {
                                  r.setText(t.requireField("CUST_NUM"), companyNumber(c));
                                  r.setText(t.requireField("NO_COMPAGN"), companyNumber(c));
                                  r.setText(t.requireField("CUST_NAME"), companyName(c));
                                  r.setText(t.requireField("COMPAGNY"), companyName(c));
                                  r.setText(t.requireField("CITY"), QStringLiteral("Montreal"));
                                });
    velm::testing::appendInBulk(schema::fileIn(data_, "clients.dbf"), people,
                                [&](xbase::Table& t, xbase::Row& r, int i) {
                                  const int c = i % companies;
                                  r.setText(t.requireField("CLIENT_NUM"), personNumber(i));
                                  r.setText(t.requireField("L_NAME"), QStringLiteral("Lavoie%1").arg(i));
                                  r.setText(t.requireField("F_NAME"), QStringLiteral("First%1").arg(i % 97));
                                  r.setText(t.requireField("COMPAGNY"), companyName(c));
                                  r.setText(t.requireField("COMP_NUMB"), companyNumber(c));
                                  r.setText(t.requireField("USER_TYPE"), QStringLiteral("C"));
                                });
    TearDown();
  }
  void TestBody() override {}

  // Logs the administrator in and works each step `kRuns` times, the
  // first time counted.
  bool run(Measured& m) {
    SetUp();
    bool ok = true;
    const velm::testing::ScopedSyncWrites synced(true);
    {
      velm::testing::ShareFolder share(base_ + "share/");
      velm::testing::registerProgramWindows();
      ok = startProgram(base_) && logIn(kAdministrator);
      auto* menu = windows().get<shell::TMain>(windowName::Main);
      bool onShare = false;
      // A step ends when `act` returns, or earlier where it calls stop()
      // (a modal window shown).
      std::chrono::steady_clock::time_point start, stopped;
      long callsAtStop = -1;
      const auto stop = [&] {
        stopped = std::chrono::steady_clock::now();
        callsAtStop = share.calls();
      };
      const auto step = [&](Step s, bool counted, const std::function<bool()>& act) {
        if (!ok) return;
        QCoreApplication::processEvents();
        share.reset();
        share.setDelay(std::chrono::microseconds(onShare ? 1000 : 0));
        callsAtStop = -1;
        start = std::chrono::steady_clock::now();
        ok = act();
        if (callsAtStop < 0) {
          QCoreApplication::processEvents();
          stop();
        }
        share.setDelay(std::chrono::microseconds(0));
        if (onShare)
          m.onShare[s] = Ms(stopped - start).count();
        else
          m.ms[s].push_back(Ms(stopped - start).count());
        if (counted) m.calls[s] = callsAtStop;
        if (!ok) std::fprintf(stderr, "%s failed: %s\n", kStepNames[s], qPrintable(dialogs.lastText()));
      };
      const QString person = personNumber(people_ / 2), company = companyNumber(people_ / kPerCompany / 2);
      // The last run as on a network share, a call being a 1 ms round trip.
      for (int run = 0; run <= kRuns && ok; ++run) {
        const bool counted = run == 0;
        onShare = run == kRuns;
        directory::TAdminClient1er* list = nullptr;
        step(PeopleList, counted, [&] {
          menu->GroupeMouseMove(2);
          menu->ActionClick(2);
          list = windows().get<directory::TAdminClient1er>(windowName::AdminClient1er);
          return list && list->isVisible();
        });
        auto* card = windows().get<directory::TClientFiche>(windowName::ClientFiche);
        if (ok) ok = card && card->TClient.locate({"CLIENT_NUM"}, {person});
        step(PersonCard, counted, [&] {
          list->BModify->click();
          return card->isVisible() && card->TClient.text("CLIENT_NUM").trimmed() == person;
        });
        if (!ok) break;
        card->B_Exit->click();
        list->B_Exit->click();

        // The company card and the service card are modal: each is timed
        // from the click to its showing, the save from its click to its end.
        auto* companies = windows().get<directory::TCompagnyClient>(windowName::CompagnyClient);
        menu->GroupeMouseMove(2);
        menu->ActionClick(1);
        ok =
            companies && companies->isVisible() && companies->TableCompClient.locate({"CUST_NUM"}, {company});
        step(CompanyCard, counted, [&] {
          bool shown = false;
          velm::testing::onModal([&](QWidget* card) {
            shown = card->objectName() == QLatin1String("CompagnyClient_2");
            stop();
            card->close();
          });
          companies->BModify->click();
          return shown;
        });
        if (!ok) break;
        companies->B_Exit->click();

        auto* services = windows().get<services::TServices>(windowName::Services);
        auto* serviceCard = windows().get<services::TServices_2>(windowName::Services_2);
        menu->GroupeMouseMove(3);
        menu->ActionClick(1);
        ok = services && services->isVisible() && serviceCard;
        if (!ok) break;
        bool saved = false;
        velm::testing::onModal([&](QWidget*) {
          // A change as typed, so that the save writes.
          serviceCard->E_Descrip->setText(QStringLiteral("Maintenance %1").arg(run));
          step(ServiceSave, counted, [&] {
            serviceCard->BSave->click();
            return true;
          });
          saved = ok;
          dialogs.answerNo();
          serviceCard->B_Exit->click();
        });
        services->BModify->click();
        ok = ok && saved;
        if (!ok) break;
        services->B_Exit->click();
        if (!menu->isVisible()) {
          std::fprintf(stderr, "the menu did not come back\n");
          ok = false;
        }
      }
      TearDown();
    }
    return ok;
  }

 private:
  int people_;
  QString base_, data_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  widgets::showLabelsAsPlainText();
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int sizes[2] = {quick ? 500 : 5000, quick ? 5000 : 50000};
  Measured m[2];
  for (int s = 0; s < 2; ++s) {
    Office office(sizes[s]);
    if (!office.run(m[s])) return 1;
  }
  std::printf(
      "| Step (real window, local disk) | median ms %d / %d people | slowest ms | calls | ms at 1 ms a call "
      "|\n",
      sizes[0], sizes[1]);
  std::printf("|---|---|---|---|---|\n");
  for (int i = 0; i < kSteps; ++i)
    std::printf("| %s | %.0f / %.0f | %.0f / %.0f | %ld / %ld | %.0f / %.0f |\n", kStepNames[i],
                median(m[0].ms[i]), median(m[1].ms[i]),
                *std::max_element(m[0].ms[i].begin(), m[0].ms[i].end()),
                *std::max_element(m[1].ms[i].begin(), m[1].ms[i].end()), m[0].calls[i], m[1].calls[i],
                m[0].onShare[i], m[1].onShare[i]);
  return 0;
}
