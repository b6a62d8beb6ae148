/*
 * Tests the requester list and the request detail rules against a real data folder. SetUp builds a
 * temporary folder with three services; add() appends one row to a service's request table and
 * returns the number appendRequest gave it; listed() opens the requester list and flattens it to
 * "NO1 OBJET" strings. The tests cover which rows the list shows and in what order, the hand-over
 * to the app state and its restore, progress colours, transfer chains, detail layouts, display
 * texts and report values.
 */
#include "requests/RequesterList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {
namespace {

class Requester : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp stops the test before any file is touched when the temporary directory could
    // not be made.
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + "/";
    schema::DataFolderOptions o;
    // Three services give the transfer tests a source, a target and a table that can be deleted.
    o.services = {{"A01", "Buildings"}, {"B02", "Finances"}, {"C03", "Software"}};
    schema::buildDataFolder(folder, o);
  }

  // Defaults for one row; empty strings mean no employee, supplier or transfer. Designated
  // initializers must follow this declaration order, so reordering the members breaks every add()
  // call.
  struct Fields {
    const char* client = "00000005";
    const char* objet = "Leak";
    const char* employee = "";
    const char* supplier = "";
    const char* supliName = "";
    int state = 1;
    // transfer: the receiving service's code and the copy's number
    const char* trService = "";
    const char* trNo1 = "";
  };
  // Each call appends to "<code>REQ.dbf", so numbers run per service: the first row of A01 is
  // 000001, the third 000003.
  QString add(const char* code, const Fields& f) {
    auto t = xbase::Table::open(schema::fileIn(folder, std::string(code) + "REQ.dbf"));
    xbase::Row r(*t);
    // The field is looked up by name on each call, so a misspelt field name fails in requireField
    // rather than writing nowhere.
    const auto set = [&](const char* field, const QString& v) { r.setText(t->requireField(field), v); };
    set("CLIENT_NUM", f.client);
    set("OBJET", f.objet);
    set("CODE_SERV", code);
    set("SERVICE", QStringLiteral("Service ") + code);
    set("COMP_SERV", "Velmorant Inc.");
    set("ASS_LF_NUM", f.employee);
    set("ASSIGN_L_N", f.employee[0] ? "Roy" : "");
    set("ASSIGN_F_N", f.employee[0] ? "Ann" : "");
    set("SUPPLI_NUM", f.supplier);
    set("SUPLI_NAME", f.supliName);
    set("TR_NO_SERV", f.trService);
    set("TR_NUM_REQ", f.trNo1);
    set("TR_NAM_SER", f.trService[0] ? QStringLiteral("Service ") + f.trService : QString());
    set("TR_COM_SER", f.trService[0] ? "Velmorant Inc." : "");
    // SEE_REQ holds the request's state; the default of 1 is the state a new request is filed
    // with.
    r.setNumber(t->requireField("SEE_REQ"), f.state);
    return QString::fromStdString(schema::appendRequest(*t, r));
  }
  // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros only work in functions
  // returning void.
  QStringList listed(const QString& code, const QString& client) {
    xbase::Dataset list;
    EXPECT_TRUE(openRequesterList(list, folder, code, client).ok());
    QStringList out;
    for (list.first(); !list.eof(); list.next()) out << list.text("NO1") + " " + list.text("OBJET");
    return out;
  }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(Requester, AStaffMemberSeesOnlyTheRequestsHeFiledNewestFirst) {
  add("A01", {.client = "00000005", .objet = "Mine, old"});
  add("A01", {.client = "00000009", .objet = "Someone else's", .employee = "00000005"});
  add("A01", {.client = "00000005 ", .objet = "Mine, new"});
  add("A01", {.client = "0000005", .objet = "A shorter number"});
  // Row 3's "00000005 " matches despite the trailing blank, row 4's shorter "0000005" does not,
  // and row 2 is left out although its employee number matches. The result is 000003 before
  // 000001.
  EXPECT_EQ(listed("A01", "00000005"), QStringList({"000003 Mine, new", "000001 Mine, old"}));
  // An empty number lists nothing; another service has its own rows.
  EXPECT_TRUE(listed("A01", "").isEmpty());
  // B02's table has no rows yet, so the same client number lists nothing there.
  EXPECT_TRUE(listed("B02", "00000005").isEmpty());
}

TEST_F(Requester, ClosingTheListPutsBackTheStaffMembersServiceValues) {
  add("B02", {.client = "00000005", .objet = "Mine"});
  shell::AppState s;
  s.CodeServiceDetail = "A01";
  s.NomService = "Buildings";
  s.CompagnieService = "Own service company";
  s.NoDemandeDetail = s.NoDemandeChoisie = "000042";
  // The save must come before writeHandOver, which overwrites the service code, name, company and
  // both request numbers with the listed row's values.
  const DetailHandOver saved = DetailHandOver::save(s);

  xbase::Dataset list;
  ASSERT_TRUE(openRequesterList(list, folder, "B02", "00000005").ok());
  writeHandOver(list, s);
  EXPECT_EQ(s.CodeServiceDetail, "B02");
  EXPECT_EQ(s.NoDemandeDetail, "000001");
  EXPECT_EQ(s.NoDemandeChoisie, "000001");
  EXPECT_EQ(s.NoClientDetail, "00000005");
  EXPECT_EQ(s.CompagnieService, "Velmorant Inc.");
  EXPECT_EQ(s.NomService, "Service B02");

  saved.restore(s);
  EXPECT_EQ(s.CodeServiceDetail, "A01");
  EXPECT_EQ(s.NomService, "Buildings");
  EXPECT_EQ(s.CompagnieService, "Own service company");
  EXPECT_EQ(s.NoDemandeChoisie, "000042");
}

TEST_F(Requester, ProgressColours) {
  // A company of blanks counts as empty, so the state is ignored; with a company, state 7 is
  // Finished and 5 is Assigned.
  EXPECT_EQ(progressColour("", 1), ProgressColour::Unassigned);
  EXPECT_EQ(progressColour("  ", 7), ProgressColour::Unassigned);  // red even when finished
  EXPECT_EQ(progressColour("Velmorant Inc.", 5), ProgressColour::Assigned);
  EXPECT_EQ(progressColour("Velmorant Inc.", 7), ProgressColour::Finished);
}

TEST_F(Requester, ATwoStepTransferChainIsFollowedOneStepAtATime) {
  // Rows are added from the end of the chain back, so each transfer points at a row that already
  // exists.
  add("C03", {.objet = "Third"});
  add("B02", {.objet = "Second", .trService = "C03", .trNo1 = "000001"});
  add("A01", {.objet = "First", .trService = "B02", .trNo1 = "000001"});
  xbase::Dataset detail;
  auto found = locateRequest(detail, folder, "A01", "000001");
  ASSERT_TRUE(found.ok() && found.value());
  // The text joins the target's service name and company, taken from TR_NAM_SER and TR_COM_SER.
  EXPECT_EQ(detailLayout(detail, u'C').transferText,
            "Transferred to the service : Service B02, Velmorant Inc.");

  auto r = followTransfer(detail, folder);
  ASSERT_TRUE(r.ok()) << r.message().toStdString();
  EXPECT_EQ(r.value(), FollowResult::Followed);
  EXPECT_EQ(detail.text("OBJET"), "Second");
  EXPECT_TRUE(detailLayout(detail, u'C').transferShown);

  EXPECT_EQ(followTransfer(detail, folder).value(), FollowResult::Followed);
  EXPECT_EQ(detail.text("OBJET"), "Third");
  const DetailLayout last = detailLayout(detail, u'C');
  EXPECT_FALSE(last.transferShown);
  EXPECT_EQ(last.finishedCaption, "Finished on :");
  // C03's row carries no transfer, so following it reports Missing and leaves the detail on
  // "Third".
  EXPECT_EQ(followTransfer(detail, folder).value(), FollowResult::Missing);
  EXPECT_EQ(detail.text("OBJET"), "Third");
}

TEST_F(Requester, ATransferToADeletedServiceOrAMissingCopyKeepsTheRequestShown) {
  add("A01", {.objet = "To a gone service", .trService = "B02", .trNo1 = "000001"});
  add("A01", {.objet = "To a missing copy", .trService = "C03", .trNo1 = "000077"});
  // Deleting B02's table after filing makes the first row point at a service whose table is gone.
  ASSERT_TRUE(QFile::remove(schema::fileIn(folder, "B02REQ.dbf")));
  xbase::Dataset detail;
  ASSERT_TRUE(locateRequest(detail, folder, "A01", "000001").value());
  EXPECT_EQ(followTransfer(detail, folder).value(), FollowResult::ServiceDeleted);
  EXPECT_EQ(detail.text("OBJET"), "To a gone service");
  ASSERT_TRUE(locateRequest(detail, folder, "A01", "000002").value());
  EXPECT_EQ(followTransfer(detail, folder).value(), FollowResult::Missing);
  EXPECT_EQ(detail.text("OBJET"), "To a missing copy");
  // A service code that is no plain file name names no table.
  EXPECT_FALSE(serviceTableExists(folder, "../A01"));
  // A lower-case code still finds A01's table.
  EXPECT_TRUE(serviceTableExists(folder, "a01"));
}

TEST_F(Requester, ARequestThatCannotBeLocatedIsNotFound) {
  add("A01", {.objet = "Someone's"});
  xbase::Dataset detail;
  auto r = locateRequest(detail, folder, "A01", "000009");
  ASSERT_TRUE(r.ok());
  // An unknown number is a successful lookup that finds nothing.
  EXPECT_FALSE(r.value());
  EXPECT_FALSE(locateRequest(detail, folder, "A01", "").value());
  // An unknown service is an error, not merely "not found".
  EXPECT_FALSE(locateRequest(detail, folder, "Z99", "000001").ok());
}

TEST_F(Requester, TheLayoutFollowsTheAssigneeTheTransferAndTheRole) {
  const struct {
    Fields f;
    QChar role;
    const char* assignee;
    bool employeeCard, supplierCard, transfer, priority;
  } cases[] = {
      {{.employee = "00000003"}, u'C', "Roy  Ann,    ", true, false, false, false},
      {{.employee = "00000003", .supliName = "Velmorant Inc.", .trService = "B02", .trNo1 = "000001"},
       u'D',
       "Roy  Ann,    Velmorant Inc.",
       true,
       false,
       true,
       true},
      {{.supplier = "S1", .supliName = "Pumps Ltd"}, u'D', "Pumps Ltd", false, true, false, true},
      {{.supplier = "S1", .supliName = "Pumps Ltd"}, u'C', "Pumps Ltd", false, false, false, false},
      {{.trService = "B02", .trNo1 = "000001"}, u'C', "", false, false, true, false},
      {{}, u'E', "", false, false, false, true},
      // both set: the employee's line and both cards for staff
      {{.employee = "00000003", .supplier = "S1", .supliName = "Pumps Ltd"},
       u'D',
       "Roy  Ann,    Pumps Ltd",
       true,
       true,
       false,
       true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The case index is added to every failure message in this iteration.
    SCOPED_TRACE(n);
    // Rows pile up in A01 across cases, so each case locates the number add() returned rather than
    // a fixed one.
    const QString no1 = add("A01", c.f);
    xbase::Dataset d;
    ASSERT_TRUE(locateRequest(d, folder, "A01", no1).value());
    const DetailLayout l = detailLayout(d, c.role);
    EXPECT_EQ(l.assignee, c.assignee);
    EXPECT_EQ(l.employeeCard, c.employeeCard);
    EXPECT_EQ(l.supplierCard, c.supplierCard);
    EXPECT_EQ(l.transferShown, c.transfer);
    // The finished caption switches to "Transferred to:" exactly when the transfer is shown.
    EXPECT_EQ(l.finishedCaption, c.transfer ? "Transferred to:" : "Finished on :");
    // Priority is shown for roles D and E and hidden for C. The supplier card also needs role D,
    // as the two "Pumps Ltd" cases show.
    EXPECT_EQ(l.priorityShown, c.priority);
    ++n;
  }
}

TEST(RequesterTexts, TimesPrioritiesAndDates) {
  // Minutes are padded to two digits and hours are not.
  EXPECT_EQ(hoursText(1, 5), "1 H. 05 min.");
  EXPECT_EQ(hoursText(0, 7), "0 H. 07 min.");
  EXPECT_EQ(hoursText(12, 45), "12 H. 45 min.");
  EXPECT_EQ(priorityText(0), "Immediate");
  EXPECT_EQ(priorityText(3), "Rejected");
  EXPECT_EQ(priorityText(8), "8");
  // Dates show from midnight on 1 January 1995 onward; a null QDateTime never shows.
  EXPECT_FALSE(isShownDate(QDateTime(QDate(1994, 12, 31), QTime(23, 0))));
  EXPECT_TRUE(isShownDate(QDateTime(QDate(1995, 1, 1), QTime(0, 0))));
  EXPECT_FALSE(isShownDate(QDateTime()));
}

TEST_F(Requester, TheReportHeadsWithTheServicesOwnCompany) {
  add("A01", {.supliName = "Pumps Ltd"});
  xbase::Dataset d;
  ASSERT_TRUE(locateRequest(d, folder, "A01", "000001").value());
  shell::AppState s;
  s.StatutUsager = "C";
  s.LigneOrganisation = "Org";
  // The company and service come from the row's COMP_SERV and SERVICE, the role and organisation
  // from the app state.
  const RequesterReportValues v = requesterReportValues(d, s);
  EXPECT_EQ(v.company, "Velmorant Inc.");
  EXPECT_EQ(v.service, "Service A01");
  EXPECT_EQ(v.role, "C");
  EXPECT_EQ(v.organisation, "Org");
}

}  // namespace
}  // namespace velm::requests
