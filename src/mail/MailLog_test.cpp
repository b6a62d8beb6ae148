// Which mails each role sees in each order and lookup, over a small log.
#include "mail/MailLog.h"

#include <gtest/gtest.h>

#include "testing/MemoryRows.h"

namespace velm::mail {
namespace {

class MailLogTest : public ::testing::Test {
 protected:
  MailLogTest() : log(testing::fieldsOf("email")) {
    log.open();
    struct Mail {
      const char *no, *service, *sender, *client, *company, *custNo;
    } mails[] = {
        {"1", "A01", "00000030", "00000017", "00000004", ""},  // employee 30 to a requester of Acme
        {"2", "A01", "00000031", "00000017", "00000004",
         "0000000009"},                                            // external order sent to a client of Acme
        {"3", "B02", "00000032", "00000017", "00000004", ""},      // another service
        {"4", "A01", "00000030", "", "0000000009", "0000000009"},  // employee 30 to the supplier
        {"5", "A01", "00000031", "00000020", "00000005", ""},      // director 31 to another company
    };
    for (const Mail& m : mails) {
      log.append();
      log.setText("NO_EMAIL", m.no);
      log.setText("SERVICE_NU", m.service);
      log.setText("CLI_NUM_DE", m.sender);
      log.setText("CLIENT_NUM", m.client);
      log.setText("COMP_NUMB", m.company);
      log.setText("CUST_NO", m.custNo);
      log.post();
    }
  }
  QString seen(QChar role, LogOrder order, LogLookup lookup = {}) {
    const LogScope scope{role, "A01", role == u'E' ? "00000030" : "00000031"};
    log.setFilter(
        std::make_shared<xbase::Predicate>(logPredicate(logConditions(scope, order, lookup), log.table())));
    QString out;
    for (log.first(); !log.eof(); log.next()) out += log.text("NO_EMAIL");
    return out;
  }
  xbase::MemoryDataset log;
};

TEST_F(MailLogTest, RoleOrderAndLookup) {
  const LogLookup acme{LogLookup::Company, "00000004"}, anne{LogLookup::Client, "00000017"},
      fixit{LogLookup::Supplier, "0000000009"};
  struct Case {
    char role;
    LogOrder order;
    LogLookup lookup;
    const char* rows;
  } cases[] = {
      {'A', LogOrder::SendDate, {}, "12345"},
      {'D', LogOrder::SendDate, {}, "1245"},
      {'R', LogOrder::SendDate, {}, "1245"},
      {'E', LogOrder::SendDate, {}, "14"},  // only what he sent, in the service
      {'A', LogOrder::Companies, {}, "135"},
      {'D', LogOrder::Companies, {}, "15"},
      {'E', LogOrder::Clients, {}, "1"},
      {'A', LogOrder::Suppliers, {}, "24"},  // every mail with a supplier number
      {'D', LogOrder::Suppliers, {}, "24"},
      // An administrator's company keeps the supplier mails too; the others' not.
      {'A', LogOrder::Companies, acme, "123"},
      {'D', LogOrder::Companies, acme, "1"},
      {'E', LogOrder::Companies, acme, "1"},
      {'A', LogOrder::Clients, anne, "13"},
      {'D', LogOrder::Clients, anne, "1"},
      {'E', LogOrder::Clients, anne, "1"},
      {'A', LogOrder::Suppliers, fixit, "24"},
      {'R', LogOrder::Suppliers, fixit, "24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.role) + " order " + std::to_string(int(c.order)) + " lookup " +
                 std::to_string(int(c.lookup.kind)));
    EXPECT_EQ(seen(QChar(c.role), c.order, c.lookup), c.rows);
  }
}

TEST_F(MailLogTest, NoServiceOrUserSeesNothing) {
  const LogScope noService{u'D', "", "00000031"};
  log.setFilter(std::make_shared<xbase::Predicate>(
      logPredicate(logConditions(noService, LogOrder::SendDate), log.table())));
  log.first();
  EXPECT_TRUE(log.isEmpty());
}

TEST(MailLogTexts, OrdersTagsAndCaptions) {
  EXPECT_EQ(logOrders(u'E'), (QList<LogOrder>{LogOrder::SendDate, LogOrder::Companies, LogOrder::Clients}));
  for (QChar role : {u'A', u'D', u'R'}) EXPECT_EQ(logOrders(role).size(), 4);
  EXPECT_EQ(logOrderTag(LogOrder::SendDate), "NO_EMAIL");
  EXPECT_EQ(logOrderTag(LogOrder::Clients), "NOM_PRE");
  EXPECT_EQ(logOrderTag(LogOrder::Suppliers), "COMP_FNAME");
  for (int lang = 0; lang <= 7; ++lang) EXPECT_EQ(logToCaption(lang), lang > 5 ? "At :" : "À :") << lang;
  EXPECT_EQ(logTitle(u'A', "Fleet"), " Management of emails (System administrator)");
  EXPECT_EQ(logTitle(u'E', "Fleet"), " Management of emails on this service : Fleet");
  // The conditions are readable values: the base of each role.
  EXPECT_TRUE(logBase({u'A', "A01", "1"}).isEmpty());
  EXPECT_EQ(logBase({u'E', "A01", "00000030"}),
            (QList<LogCondition>{{LogCondition::Equals, "CLI_NUM_DE", "00000030"},
                                 {LogCondition::Equals, "SERVICE_NU", "A01"}}));
}

}  // namespace
}  // namespace velm::mail
