/*
 * Checks the bank rules against a fresh data folder built in a temporary directory for each test.
 * The fixture's helpers write requests and models straight through xbase::Table. The rules are
 * then run on Datasets opened by openBankTable, and results are checked by reopening the tables.
 * The cases cover the keyword matcher and its order, the 25-hit limit, agreement between the block
 * scan and the walk, deletion with the grid's shifting rows, the options for each role, and the
 * ways a new model can end.
 */
#include "requests/ModelBank.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {
namespace {

class Bank : public ::testing::Test {
 protected:
  // Each test gets an empty folder, so request numbers start again at 000001, as the expected
  // numbers assume.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
  }

  // A request of A01 with this object; its number.
  QString request(const QString& objet, bool inBank = false) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    r.setText(t->requireField("OBJET"), objet);
    r.setText(t->requireField("CLIENT_NUM"), "00000007");
    r.setText(t->requireField("CODE_SERV"), "A01");
    r.setNumber(t->requireField("SEE_REQ"), 7);
    r.setNumber(t->requireField("TIME_DO"), 2);
    r.setLogical(t->requireField("RESOLUTION"), inBank);
    return QString::fromStdString(schema::appendRequest(*t, r));
  }
  // A model of A01 with this number and object.
  void model(const QString& no1, const QString& objet) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01RES.dbf"));
    xbase::Row r(*t);
    r.setText(t->requireField("NO1"), no1);
    r.setText(t->requireField("OBJET"), objet);
    t->append(r);
  }
  // Requests and their models alike, numbered 1 to n.
  void modelsOf(const QStringList& objets) {
    // Each request is marked in the bank and its model takes the same number, so the nth object
    // gets number n.
    for (const QString& o : objets) model(request(o, true), o);
  }
  QStringList numbers(const BankSearch& s) {
    QStringList out;
    for (const BankHit& h : s.hits) out << h.no1;
    return out;
  }
  // Each search opens its own dataset, starting from the first row of a freshly opened table.
  BankSearch search(BankTable which, const QString& keywords) {
    xbase::Dataset t;
    EXPECT_TRUE(openBankTable(t, folder, "A01", which).ok());
    auto r = searchBank(t, keywords);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    // On failure the expectation has already failed; an empty result lets the later checks still
    // run.
    return r.ok() ? r.value() : BankSearch{};
  }
  bool inBank(const QString& no1) {
    xbase::Dataset t;
    EXPECT_TRUE(openBankTable(t, folder, "A01", BankTable::Requests).ok());
    EXPECT_TRUE(t.locate({"NO1"}, {no1}));
    return t.current().logical(t.table().requireField("RESOLUTION"));
  }
  int modelCount() {
    xbase::Dataset t;
    EXPECT_TRUE(openBankTable(t, folder, "A01", BankTable::Models).ok());
    int n = 0;
    // Counted through the dataset, so a removed model is not counted.
    for (t.first(); !t.eof(); t.next()) ++n;
    return n;
  }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(Bank, SearchScansNewestFirstWithTheMatcherAndTheCodePagesUpperCase) {
  modelsOf({"Motor cut", "New motor", "Automotor", QString::fromUtf8("Élévateur bloqué"), "Pump"});
  // "moto" finds objects where a word starts with it, but not "Automotor"; the leading '*' in
  // "*MOTO" also finds it inside a word. Newest first, so 000002 precedes 000001.
  EXPECT_EQ(numbers(search(BankTable::Models, "moto")), QStringList({"000002", "000001"}));
  EXPECT_EQ(numbers(search(BankTable::Models, "*MOTO")), QStringList({"000003", "000002", "000001"}));
  // Lower-case accents in the keywords find the capitals of the subject.
  EXPECT_EQ(numbers(search(BankTable::Models, QString::fromUtf8("élé bloq"))), QStringList({"000004"}));
  // Delimiters only, or blanks: no word, nothing found (no empty-keyword fault).
  EXPECT_TRUE(search(BankTable::Models, "- ;-").hits.empty());
  // Blanks are not missing keywords: they reach the search and find nothing.
  EXPECT_FALSE(keywordsMissing("   "));
  EXPECT_TRUE(keywordsMissing(""));
  // The previous requests are searched the same way.
  request("Motor seized");
  // modelsOf used numbers 1 to 5, so this unmarked sixth request is 000006, searched in the REQ
  // table.
  EXPECT_EQ(numbers(search(BankTable::Requests, "moto seiz")), QStringList({"000006"}));
}

TEST_F(Bank, TheLimitMessageNeedsARowAfterTheTwentyFifthHit) {
  // The oldest row is the last one scanned: 25 hits ending on it.
  QStringList objets;
  // Numbers 000001 to 000025; in descending order 000001 is both the last row walked and the 25th
  // hit.
  for (int i = 0; i < 25; ++i) objets << "Motor " + QString::number(i);
  modelsOf(objets);
  BankSearch s = search(BankTable::Models, "motor");
  EXPECT_EQ(s.hits.size(), 25u);
  EXPECT_FALSE(s.limitReached);

  // Any further row, even one that would not match, raises the limit.
  model("000000", "Pump");
  // "000000" comes after "000001" in NO_DESC, so it is a row after the 25th hit even though it
  // does not match.
  s = search(BankTable::Models, "motor");
  EXPECT_EQ(s.hits.size(), 25u);
  EXPECT_TRUE(s.limitReached);
  EXPECT_EQ(s.hits.front().no1, "000025");
}

// The search reads the table in blocks and orders the hits itself: it finds
// what the walk in NO_DESC order finds (a dataset with a filter is walked),
// with numbers out of physical order, a number twice and deleted rows.
TEST_F(Bank, SearchInBlocksFindsWhatTheWalkFinds) {
  for (int i = 0; i < 40; ++i) {
    // 17 and 40 share no factor, so i*17 mod 40 goes through 0 to 39 once each: i = 0, 1, 2 give
    // numbers 1, 18, 35. Numbers divisible by 3 get "Pump".
    const int no = (i * 17) % 40 + 1;  // every number once, out of order
    model(QString("%1").arg(no, 6, 10, QChar('0')), no % 3 ? "Motor " + QString::number(no) : "Pump");
  }
  // A second 000030 makes equal keys that must be ordered by record number, and 000000 becomes the
  // last row in NO_DESC.
  model("000030", "Motor again");
  model("000000", "Pump");
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01RES.dbf"));
    for (std::uint32_t r : {3u, 11u, 41u}) t->setDeleted(r, true);
  }
  for (const char* words : {"motor", "pump", "again", "nothing", "motor 3"}) {
    SCOPED_TRACE(words);
    xbase::Dataset scanned, walked;
    ASSERT_TRUE(openBankTable(scanned, folder, "A01", BankTable::Models).ok());
    ASSERT_TRUE(openBankTable(walked, folder, "A01", BankTable::Models).ok());
    // A filter that keeps every row still sends searchBank to walkBank, so both paths run over the
    // same rows.
    walked.setFilter(".T.");
    const auto a = searchBank(scanned, words), b = searchBank(walked, words);
    ASSERT_TRUE(a.ok() && b.ok());
    // BankHit compares both strings, so equal lists mean the same rows in the same order.
    EXPECT_EQ(a->hits, b->hits);
    EXPECT_EQ(a->limitReached, b->limitReached);
  }
}

TEST_F(Bank, DeletingTheSecondOfFiveHitsMovesTheOthersUpAndUnmarksItsRequest) {
  modelsOf({"Motor a", "Motor b", "Motor c", "Motor d", "Motor e"});
  // Five hits, 000005 down to 000001; the empty row below stands for the grid's row after the last
  // hit.
  std::vector<BankHit> rows = search(BankTable::Models, "motor").hits;
  rows.push_back({});  // the empty row after the last hit
  ASSERT_EQ(rows.size(), 6u);

  xbase::Dataset models, requests;
  ASSERT_TRUE(openBankTable(models, folder, "A01", BankTable::Models).ok());
  ASSERT_TRUE(openBankTable(requests, folder, "A01", BankTable::Requests).ok());
  // rows[1] is 000004.
  auto r = deleteModel(models, requests, rows[1].no1.toLower());
  ASSERT_TRUE(r.ok()) << r.message().toStdString();
  EXPECT_TRUE(r.value());
  removeHitRow(rows, 1);
  const std::vector<BankHit> expected = {
      {"000005", "Motor e"}, {"000003", "Motor c"}, {"000002", "Motor b"}, {"000001", "Motor a"}, {}, {}};
  // 000004 is gone, the others move up, and a second empty row keeps the count at six.
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(modelCount(), 4);
  EXPECT_FALSE(inBank("000004"));
  // Only the deleted model's request loses its mark.
  EXPECT_TRUE(inBank("000003"));

  // A number not in the bank changes nothing; a model whose request is gone
  // is deleted alone.
  EXPECT_FALSE(deleteModel(models, requests, "000004").value());
  model("000099", "Orphan");
  // A model with no request is deleted alone, and the count returns to 4.
  EXPECT_TRUE(deleteModel(models, requests, "000099").value());
  EXPECT_EQ(modelCount(), 4);
}

TEST_F(Bank, OnlyDirectorsEmployeesAndAdministratorsDeleteAndTheRequestSearchNever) {
  for (QChar role : {QChar(u'D'), QChar(u'E'), QChar(u'A')})
    EXPECT_TRUE(optionLook(BankOption::AllModels, role).deleteShown);
  // Any other role, including the null character, gets no delete button.
  for (QChar role : {QChar(u'R'), QChar(u'C'), QChar()})
    EXPECT_FALSE(optionLook(BankOption::FindModels, role).deleteShown);
  // The request search never shows it, even to a director, and is read-only.
  EXPECT_FALSE(optionLook(BankOption::FindRequests, u'D').deleteShown);
  EXPECT_TRUE(optionLook(BankOption::FindRequests, u'D').readOnly);
  EXPECT_FALSE(optionLook(BankOption::FindModels, u'D').readOnly);
}

class NewModelFromRequest : public Bank {
 protected:
  void SetUp() override {
    Bank::SetUp();
    no1 = request("Motor cut");
    ASSERT_TRUE(openBankTable(requests, folder, "A01", BankTable::Requests).ok());
    ASSERT_TRUE(openBankTable(models, folder, "A01", BankTable::Models).ok());
    // Located so that startModel copies this request's row.
    ASSERT_TRUE(requests.locate({"NO1"}, {no1}));
    requests.edit();  // as the staff detail holds it
  }
  NewModel start() {
    auto r = startModel(requests, models, "{\\rtf1 description}", "{\\rtf1 action}");
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? r.value() : NewModel::AlreadyInBank;
  }

  QString no1;
  xbase::Dataset requests, models;
};

TEST_F(NewModelFromRequest, QuitWithNoLeavesNoModelAndTheRequestUnmarked) {
  ASSERT_EQ(start(), NewModel::Started);
  // A started model is left unposted in insert state.
  EXPECT_EQ(models.state(), xbase::DatasetState::Insert);
  // No cancels the insert, so nothing is stored and the mark stays off.
  ASSERT_TRUE(finishNewModel(models, requests, false, "d", "a").ok());
  EXPECT_EQ(modelCount(), 0);
  EXPECT_FALSE(inBank(no1));
}

TEST_F(NewModelFromRequest, QuitWithYesStoresTheModelAndMarksTheRequestOnce) {
  ASSERT_EQ(start(), NewModel::Started);
  ASSERT_TRUE(finishNewModel(models, requests, true, "{\\rtf1 description}", "{\\rtf1 action}").ok());
  EXPECT_EQ(modelCount(), 1);
  EXPECT_TRUE(inBank(no1));
  // The request is back in edit after its mark is posted.
  EXPECT_EQ(requests.state(), xbase::DatasetState::Edit);
  ASSERT_TRUE(models.locate({"NO1"}, {no1}));
  EXPECT_EQ(models.text("OBJET"), "Motor cut");
  EXPECT_EQ(models.text("CLIENT_NUM"), "00000007");
  // TIME_DO and CLIENT_NUM come through the copied-field list; the two memos come from the texts
  // given to finishNewModel.
  EXPECT_EQ(models.current().integer(models.table().requireField("TIME_DO")), 2);
  EXPECT_EQ(models.current().memoText(models.table().requireField("COMMENT")), "{\\rtf1 action}");
  EXPECT_EQ(models.current().memoText(models.table().requireField("DESCRIPTIO")), "{\\rtf1 description}");

  // A second copy is refused and makes nothing.
  EXPECT_EQ(start(), NewModel::AlreadyInBank);
  EXPECT_EQ(modelCount(), 1);
  // Once its model is deleted the request can be copied again.
  ASSERT_TRUE(deleteModel(models, requests, no1).value());
  // deleteModel moved the requests dataset and posted it, so the request is located again before
  // the next copy.
  ASSERT_TRUE(requests.locate({"NO1"}, {no1}));
  EXPECT_EQ(start(), NewModel::Started);
}

TEST_F(NewModelFromRequest, AModelSavedBeforeTheQuestionStaysWhateverTheAnswer) {
  ASSERT_EQ(start(), NewModel::Started);
  // saveModel posts and leaves the model in edit, so the change below is still pending when No is
  // answered.
  ASSERT_TRUE(saveModel(models, "d", "saved").ok());
  models.setText("OBJET", "Changed after the save");
  ASSERT_TRUE(finishNewModel(models, requests, false, "d", "a").ok());
  EXPECT_EQ(modelCount(), 1);
  EXPECT_TRUE(inBank(no1));
  ASSERT_TRUE(models.locate({"NO1"}, {no1}));
  // The cancel undid only the change made after the save.
  EXPECT_EQ(models.text("OBJET"), "Motor cut");
}

TEST_F(NewModelFromRequest, ANumberTheBankHoldsIsNotCopiedAgainEvenUnmarked) {
  // A model with this number is written straight to the table, and its request is left unmarked.
  model(no1, "Made at another station");
  EXPECT_EQ(start(), NewModel::AlreadyInBank);
  // Browse state shows that no row was appended.
  EXPECT_EQ(models.state(), xbase::DatasetState::Browse);
  EXPECT_EQ(modelCount(), 1);
}

TEST_F(Bank, SavingAModelWritesItsTextsAndLeavesItInEdit) {
  modelsOf({"Motor"});
  xbase::Dataset models;
  ASSERT_TRUE(openBankTable(models, folder, "A01", BankTable::Models).ok());
  ASSERT_TRUE(saveModel(models, "d", "a").ok());
  EXPECT_EQ(models.state(), xbase::DatasetState::Edit);
  // The cancel drops only the trailing edit.
  models.cancel();
  xbase::Dataset again;
  ASSERT_TRUE(openBankTable(again, folder, "A01", BankTable::Models).ok());
  // A reopened dataset sees the text, so the post happened before the final edit.
  EXPECT_EQ(again.current().memoText(again.table().requireField("COMMENT")), "a");
}

TEST(BankFaults, ATableNotOpenIsAFaultNotACrash) {
  xbase::Dataset closed;
  EXPECT_FALSE(searchBank(closed, "x").ok());
  // A folder that does not exist gives a failed Outcome rather than an exception.
  EXPECT_FALSE(openBankTable(closed, "/nonexistent/", "A01", BankTable::Models).ok());
}

}  // namespace
}  // namespace velm::requests
