/*
 * Tests printPeople against the English Letter templates. The fixture builds a fresh data folder,
 * opens the clients table on the NOM_PRE tag and saves three people through saveCard; each test
 * then prints to a PDF and reads its text back. The list test checks that names come in index
 * order (Roy, Tremblay, Zimmer) whatever the current row, and that the dataset ends at its first
 * row. The card test checks that only the current person appears and that the row stays put. The
 * last test checks that a missing template's message names it.
 */
#include "directory/ui/PeopleReports.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "directory/People.h"
#include "testing/testpdf.h"
#include "schema/datafolder.h"
#include "shell/core/TableLoginStore.h"
#include "testing/testutil.h"

namespace velm::directory {
namespace {

QString reportFolder() { return testing::sourceDir() + "/data/report/EN/Letter"; }

class PeopleReports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    state.CheminData = dir.path() + "/data/";
    schema::buildDataFolder(state.CheminData);
    shell::TableLoginStore store(state.CheminData);
    list.setDatabasePath(state.CheminData);
    list.setTableName("clients");
    list.open();
    list.setIndexTag("NOM_PRE");
    // ModeFiche is set to "N" before each save so saveCard takes the row as a new person; the
    // insertion order Zimmer, Tremblay, Roy is the reverse of the NOM_PRE order the list test
    // expects on paper.
    for (const char* last : {"Zimmer", "Tremblay", "Roy"}) {
      state.ModeFiche = "N";
      list.append();
      list.setText("L_NAME", last);
      list.setText("F_NAME", "Ana");
      list.setText("COMPAGNY", " Autre / Other");
      list.setText("COMP_NUMB", kOtherCompany);
      list.setText("PHONE_OFFI", "5145550101");
      const auto r = saveCard(state, list, store, {}, true);
      ASSERT_TRUE(r.ok() && r->kind == SaveResult::Saved) << r.message().toStdString();
      list.cancel();
    }
  }

  QTemporaryDir dir;
  shell::AppState state;
  xbase::Dataset list;
};

TEST_F(PeopleReports, TheListPrintsItsRowsInItsOrderAndGoesBackToTheFirst) {
  ASSERT_TRUE(list.locate({"L_NAME"}, {"Tremblay"}));
  const QString pdf = dir.filePath("list.pdf");
  const auto r = printPeople(list, state, reportFolder(), kListTemplate, pdf);
  ASSERT_TRUE(r.ok()) << r.message().toStdString();
  const QString text = testing::pdf::text(pdf);
  EXPECT_TRUE(text.contains("List of clients")) << text.toStdString();
  const qsizetype roy = text.indexOf("Roy"), tremblay = text.indexOf("Tremblay"),
                  zimmer = text.indexOf("Zimmer");
  ASSERT_GE(roy, 0);
  EXPECT_LT(roy, tremblay);
  EXPECT_LT(tremblay, zimmer);
  // The first row's number is read, then the list is moved away to Tremblay and printed again, so
  // the final equality shows that the print itself put the list back at its first row.
  list.first();
  const QString first = list.text("CLIENT_NUM");
  ASSERT_TRUE(list.locate({"L_NAME"}, {"Tremblay"}));
  ASSERT_TRUE(printPeople(list, state, reportFolder(), kListTemplate, pdf).ok());
  EXPECT_EQ(list.text("CLIENT_NUM"), first);
}

TEST_F(PeopleReports, ACardPrintsTheCurrentPersonOnly) {
  ASSERT_TRUE(list.locate({"L_NAME"}, {"Tremblay"}));
  const QString pdf = dir.filePath("card.pdf");
  for (const char* name : {kCardTemplate, kReadOnlyCardTemplate}) {
    SCOPED_TRACE(name);
    const auto r = printPeople(list, state, reportFolder(), name, pdf);
    ASSERT_TRUE(r.ok()) << r.message().toStdString();
    const QString text = testing::pdf::text(pdf);
    EXPECT_TRUE(text.contains("Tremblay")) << text.toStdString();
    EXPECT_FALSE(text.contains("Zimmer"));
    EXPECT_FALSE(text.contains("Roy"));
    EXPECT_EQ(list.text("L_NAME").trimmed(), "Tremblay");
  }
}

TEST_F(PeopleReports, AMissingTemplateIsAMessageNamingIt) {
  // dir.path() holds no templates, so ListClient.frf is absent there; the name is searched
  // case-insensitively in the message.
  const auto r = printPeople(list, state, dir.path(), kListTemplate, dir.filePath("x.pdf"));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.message().contains("ListClient.frf", Qt::CaseInsensitive)) << r.message().toStdString();
}

}  // namespace
}  // namespace velm::directory
