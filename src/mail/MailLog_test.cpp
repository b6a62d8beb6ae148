// Which mails each role sees in each order and lookup, over a small log.
#include "mail/MailLog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "mail/LogList.h"
#include "schema/datafolder.h"
#include "testing/BulkRows.h"
#include "testing/MemoReads.h"
#include "testing/MemoryRows.h"
#include "xbase/share_env.h"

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

TEST(MailLogTexts, ColumnsLookupsAndHeader) {
  const auto fields = [](LogOrder o) {
    QStringList out;
    for (const LogColumn& c : logColumns(o)) out << QString("%1 %2").arg(c.field).arg(c.widthChars);
    return out.join(", ");
  };
  EXPECT_EQ(fields(LogOrder::SendDate),
            "DATE 20, L_NAME 15, F_NAME 15, COMPAGNY 30, NO_DEMANDE 12, OBJET 30");
  EXPECT_EQ(fields(LogOrder::Companies),
            "COMPAGNY 30, DATE 20, L_NAME 15, F_NAME 15, NO_DEMANDE 12, OBJET 30");
  EXPECT_EQ(fields(LogOrder::Clients), "L_NAME 15, F_NAME 15, DATE 20, COMPAGNY 30, NO_DEMANDE 12, OBJET 30");
  EXPECT_EQ(fields(LogOrder::Suppliers), "CUSTOMER 30, DATE 20, COMPAGNY 30, NO_DEMANDE 12, OBJET 30");
  EXPECT_STREQ(logColumns(LogOrder::Suppliers).front().title, "Supplier");

  EXPECT_EQ(logLookupTable(LogOrder::SendDate).kind, LogLookup::None);
  EXPECT_EQ(logLookupTable(LogOrder::Suppliers).label, " Select the supplier :  ");
  EXPECT_STREQ(logLookupTable(LogOrder::Clients).key, "CLIENT_NUM");

  testing::MemoryRow company("comp_cli");
  company.set("CUST_NAME", "Acme").set("ADRESS", "1 Main St").set("CITY", "Lyon");
  EXPECT_EQ(logLookupText(LogLookup::Company, *company.row()), "Acme  ,   1 Main St  ( Lyon )");
  testing::MemoryRow client("clients");
  client.set("L_NAME", "Roy").set("F_NAME", "Anne").set("COMPAGNY", "Acme").set("ADRESS", "1 Main St");
  EXPECT_EQ(logLookupText(LogLookup::Client, *client.row()), "Roy  Anne   Acme ,   1 Main St");

  testing::MemoryRow mail("email");
  mail.set("L_NAME_DE", "Tremblay").set("F_NAME_DE", "Elise").set("EMAIL_DE", "elise@example.org");
  mail.set("OBJET", "Lamp").set("L_NAME", "Roy").set("F_NAME", "Anne").set("ADR_EMAIL", "anne@example.com");
  const LogHeader h = logHeader(*mail.row());
  EXPECT_EQ(h.from, "Tremblay  Elise [ elise@example.org ] ");
  EXPECT_EQ(h.object, "Lamp");
  EXPECT_EQ(h.to, "Roy  Anne [ anne@example.com ] ");
  EXPECT_EQ(h.cc, "   [  ]");  // no copy: the frame stays, as the window always wrote it
}

TEST(MailLogPage, WrittenAsStoredOrAFaultNamingTheFile) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const QByteArray page("<p>Caf\xe9 \x80</p>");  // cp1252 bytes, kept as they are
  const auto written = writeLogPage(folder, kShownPage, page);
  ASSERT_TRUE(written.ok());
  QFile f(written.value());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), page);
  f.close();
  // A second mail replaces the first.
  ASSERT_TRUE(writeLogPage(folder, kShownPage, "<p>x</p>").ok());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "<p>x</p>");

  const auto missing = writeLogPage(folder + "gone/", kOpenedPage, page);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.message().startsWith("Cannot create file \"" + folder + "gone/Resultat1.htm\"."))
      << missing.message().toStdString();
}

// The list reads the log a batch at a time, newest first, without reading
// a page; the first page read is the one asked for.
TEST(MailLogList, BatchesInOrderWithoutReadingThePages) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  schema::createTable(folder, *schema::findTable("email"));
  {
    auto t = xbase::Table::open(folder + "email.dbf");
    xbase::Row r(*t);
    for (int i = 0; i < 150; ++i) {
      r.clear();
      r.setText(t->requireField("NO_EMAIL"), QString("%1").arg(i, 9, 10, QChar('0')));
      r.setText(t->requireField("SERVICE_NU"), i % 3 == 0 ? "B01" : "A01");
      r.setMemo(t->requireField("HTML1"), QByteArray("<p>mail ") + QByteArray::number(i) + "</p>");
      t->append(r);
    }
    t->flush();
  }
  testing::MemoReads env;
  xbase::OpenOptions options;
  options.env = &env;
  LogList list;
  list.open(folder, options);
  const long header = env.reads;  // the memo file's header, read as the table opens
  list.apply(LogOrder::SendDate, logConditions({u'D', "A01", "00000031"}, LogOrder::SendDate));
  std::vector<std::unique_ptr<xbase::Row>> rows, batch;
  for (int n : {64, 64, 64}) {
    batch = list.next(n);
    for (auto& r : batch) rows.push_back(std::move(r));
  }
  EXPECT_TRUE(list.atEnd());
  ASSERT_EQ(rows.size(), 100u);  // the service's mails only
  const int no = list.table().requireField("NO_EMAIL");
  EXPECT_EQ(rows.front()->text(no), "000000149");
  EXPECT_EQ(rows.back()->text(no), "000000001");
  EXPECT_EQ(env.reads, header);
  EXPECT_EQ(rows[1]->memoBytes(list.table().requireField("HTML1")), "<p>mail 148</p>");
  EXPECT_GT(env.reads, header);

  // Another order starts again from its top.
  list.apply(LogOrder::SendDate, logConditions({u'A', "", ""}, LogOrder::SendDate));
  EXPECT_EQ(list.next(1).front()->text(no), "000000149");
  EXPECT_EQ(list.next(200).size(), 149u);
}

// Mails are logged as they are sent, so a screen of the newest lies side by
// side in the file: on a share it costs a read or two of the table, not a
// read per mail, and a mail of another service among them is still left out.
TEST(MailLogList, AScreenOfMailsLoggedInTurnCostsAFewReads) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  schema::createTable(folder, *schema::findTable("email"));
  testing::appendInBulk(folder + "email.dbf", 3000, [](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO_EMAIL"), QString("%1").arg(i, 9, 10, QChar('0')));
    r.setText(t.requireField("SERVICE_NU"), i % 10 == 3 ? "B01" : "A01");
  });
  xbase::ShareEnv share;
  xbase::OpenOptions options;
  options.env = &share;
  LogList list;
  list.open(folder, options);
  list.apply(LogOrder::SendDate, logConditions({u'D', "A01", "00000031"}, LogOrder::SendDate));
  share.reset();
  const auto rows = list.next(32);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows.front()->text(list.table().requireField("NO_EMAIL")), "000002999");
  EXPECT_EQ(rows.back()->text(list.table().requireField("NO_EMAIL")), "000002965");
  // The index's change count and leaves, two runs of records: far fewer
  // than the 35 records walked.
  EXPECT_LE(share.counts().reads, 6);
}

// A condition that keeps a few mails among thousands: the table is read
// whole once the walk has read enough for nothing, and the list is the same,
// in the same order, without the deleted mail.
TEST(MailLogList, AFewMailsAmongManyComeInOrder) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  schema::createTable(folder, *schema::findTable("email"));
  const int mails = 3 * LogList::kMissesBeforeScan;
  {
    auto t = xbase::Table::open(folder + "email.dbf");
    xbase::Row r(*t);
    for (int i = 0; i < mails; ++i) {
      r.clear();
      r.setText(t->requireField("NO_EMAIL"), QString("%1").arg(i, 9, 10, QChar('0')));
      r.setText(t->requireField("CLIENT_NUM"), i % 1000 == 7 ? "00000017" : "00000020");
      t->append(r);
    }
    t->setDeleted(2008, true);  // mail 2007
    t->flush();
  }
  LogList list;
  list.open(folder);
  list.apply(LogOrder::SendDate,
             logConditions({u'A', "", ""}, LogOrder::SendDate, {LogLookup::Client, "00000017"}));
  QStringList numbers;
  for (const auto& r : list.next(64)) numbers << r->text(list.table().requireField("NO_EMAIL"));
  EXPECT_TRUE(list.atEnd());
  QStringList expected;
  for (int i = mails - 1; i >= 0; --i)
    if (i % 1000 == 7 && i != 2007) expected << QString("%1").arg(i, 9, 10, QChar('0'));
  EXPECT_EQ(numbers, expected);

  // From the end (Ctrl+End), the same mails the other way, a batch at a time,
  // whether the table was read whole already or not; then from the top again.
  QStringList reversed = expected;
  std::reverse(reversed.begin(), reversed.end());
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "fresh" : "after the forward walk");
    if (fresh)
      list.apply(LogOrder::SendDate,
                 logConditions({u'A', "", ""}, LogOrder::SendDate, {LogLookup::Client, "00000017"}));
    list.startAtEnd();
    EXPECT_TRUE(list.atEnd());
    EXPECT_FALSE(list.atStart());
    EXPECT_TRUE(list.next(64).empty());
    QStringList backward;
    for (int n : {2, 64})
      for (const auto& r : list.prior(n)) backward << r->text(list.table().requireField("NO_EMAIL"));
    EXPECT_TRUE(list.atStart());
    EXPECT_EQ(backward, reversed);
    list.restart();
    EXPECT_TRUE(list.atStart());
    QStringList again;
    for (const auto& r : list.next(64)) again << r->text(list.table().requireField("NO_EMAIL"));
    EXPECT_EQ(again, expected);
  }
}

}  // namespace
}  // namespace velm::mail
