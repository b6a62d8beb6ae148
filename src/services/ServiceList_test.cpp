/*
 * Tests the service list and card decisions as plain functions: each screen code's heading,
 * buttons and show/close behaviour, the values a service hands to AppState, the close decisions of
 * a new service's card, and newestRequester. Only the last test touches files; it builds a data
 * folder in a temporary directory and appends request rows by hand.
 */
#include "services/ServiceList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/datafolder.h"
#include "xbase/table.h"

namespace velm::services {
namespace {

TEST(ServiceList, EachScreenCodeShowsItsHeadingAndButtons) {
  struct Case {
    int code;
    const char* heading;
    const char*
        buttons;  // p print, d delete, n new, m modify, o OK, t transfer, s staff, l planned, r models
  } cases[] = {{1, "Select the service for which you wish to administer the staff", "ps"},
               {2, "Administration of services", "pdnm"},
               {3, " Select the service to which you wish to transfer the request", "t"},
               {4, " Select the service", "o"},
               {5, " Select the service!", "l"},
               {6, " Select the service to administrate the requests", "r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ListLook& l = listLook(c.code);
    EXPECT_STREQ(l.heading, c.heading);
    QString shown;
    // The buttons are collected as letters in ListLook's field order, so each expected string
    // lists its letters in that same order.
    for (auto [on, letter] : {std::pair{l.print, 'p'},
                              {l.remove, 'd'},
                              {l.add, 'n'},
                              {l.modify, 'm'},
                              {l.ok, 'o'},
                              {l.transfer, 't'},
                              {l.staff, 's'},
                              {l.planned, 'l'},
                              {l.models, 'r'}})
      if (on) shown += QChar(letter);
    EXPECT_EQ(shown, QString::fromLatin1(c.buttons));
    EXPECT_EQ(takesServiceOnShow(c.code), c.code != 3);
    EXPECT_EQ(menuOnClose(c.code), c.code != 3);
  }
  EXPECT_EQ(listLook(3).gridTitlesOnly, true);
  // Code 0 falls back to the administration look.
  EXPECT_EQ(listLook(0).heading, listLook(2).heading);
}

TEST(ServiceList, ChoosingHandsTheServiceOverWithItsNameCut) {
  shell::AppState s;
  s.CodeServiceDemande = "OLD";
  // 45 characters, five more than the cut.
  const QString longName = QString(45, u'n');
  showService(s, {"B02", longName, "Maple Works"});
  EXPECT_EQ(s.CodeService, "B02");
  EXPECT_EQ(s.NomService, QString(40, u'n'));
  EXPECT_EQ(s.CodeServiceDemande, "OLD");  // showing the list leaves the choice's values
  EXPECT_EQ(s.CompagnieService, "");
  services::chooseService(s, {"C03", "Finances", "Maple Works"});
  EXPECT_EQ(s.CodeService, "C03");
  EXPECT_EQ(s.CodeServiceDemande, "C03");
  EXPECT_EQ(s.CompagnieService, "Maple Works");
  EXPECT_EQ(s.NomService, "Finances");
}

TEST(ServiceCard, ClosingANewServiceDropsRefusesOrAsks) {
  const QString exists = "taken";
  struct Case {
    CardMarks marks;
    QString refusal;
    NewCloseStep step;
    QString text;
  } cases[] = {
      {{true, true, true}, {}, NewCloseStep::Drop, {}},
      {{true, true, true}, exists, NewCloseStep::Drop, {}},
      {{false, true, false},
       {},
       NewCloseStep::Refuse,
       "The fields marked with a red X\r\nmust not be empty!\r\n"},
      {{true, false, true},
       exists,
       NewCloseStep::Refuse,
       "The fields marked with a red X\r\nmust not be empty!\r\n"},
      {{false, false, false}, exists, NewCloseStep::Refuse, exists},
      {{false, false, false}, {}, NewCloseStep::AskCreate, kCreateQuestion},
  };
  for (const Case& c : cases) {
    const NewCloseDecision d = decideNewClose(c.marks, c.refusal);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.text, c.text);
  }
  // A single space counts as empty.
  EXPECT_TRUE(cardMarks(" ", "x", "").name);
  EXPECT_TRUE(cardMarks(" ", "x", "").code);
  EXPECT_FALSE(cardMarks(" ", "x", "").company);
  EXPECT_FALSE(mayDeclineCreation(CardMode::First, "B01"));
  EXPECT_FALSE(mayDeclineCreation(CardMode::New, "A01"));
  EXPECT_TRUE(mayDeclineCreation(CardMode::New, "B01"));
  EXPECT_EQ(cardMode("N"), CardMode::New);
  EXPECT_EQ(cardMode("P"), CardMode::First);
  EXPECT_EQ(cardMode("D"), CardMode::Delete);
  EXPECT_EQ(cardMode(""), CardMode::Modify);
}

TEST(ServiceList, TheNewestRequestStillListedGivesTheRequester) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("data") + "/";
  schema::buildDataFolder(folder);
  // The built folder's A01REQ holds no request, so the value is empty rather than a fault.
  EXPECT_EQ(newestRequester(folder, "A01").value(), "");
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    // Appended out of numeric order; 000004 has SEE_REQ 8 and is skipped, which leaves 000003 as
    // the newest still listed.
    for (auto [no, state, client] :
         {std::tuple{"000001", 1, "00000011"}, std::tuple{"000003", 3, "00000013"},
          std::tuple{"000004", 8, "00000014"}, std::tuple{"000002", 7, "00000012"}}) {
      xbase::Row r(*t);
      r.setText(t->requireField("NO1"), no);
      r.setNumber(t->requireField("SEE_REQ"), state);
      r.setText(t->requireField("CLIENT_NUM"), client);
      t->append(r);
    }
  }
  EXPECT_EQ(newestRequester(folder, "A01").value(), "00000013");
  // The folder has no B02REQ table, so the open fails and the result holds a fault.
  EXPECT_FALSE(newestRequester(folder, "B02"));
}

}  // namespace
}  // namespace velm::services
