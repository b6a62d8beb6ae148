/*
 * Runs the place rules against both kinds through a fixture instantiated with kWorkplaces and
 * kWorkgroups. The fixture builds a seeded folder, opens the kind's table filtered to company
 * 00000001 and stands on its first row. liveRows counts undeleted rows through a separate shared
 * open. The tests cover the reserved row's refusals at every level, a modify refused after another
 * station's change, append numbering, and a matrix of OK and close decisions.
 */
#include "directory/Workplaces.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/datafolder.h"

namespace velm::directory {
namespace {

// The seeded folder's list of one company, opened as the company list opens
// it: filtered to company "00000001", whose only row is its reserved one.
class PlacesTest : public ::testing::TestWithParam<const PlaceKind*> {
 protected:
  void SetUp() override {
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
    places.setDatabasePath(folder);
    places.setTableName(kind().table.table);
    places.open();
    // Filtered to one company, the list shows one row, though the table holds two.
    places.setFilter(companyFilter("00000001"));
    places.first();
  }
  const PlaceKind& kind() const { return *GetParam(); }
  int liveRows() {
    auto t = openShared(folder, kind().table.table);
    int n = 0;
    // Counts every company's undeleted rows through a separate open, so the dataset's filter hides
    // none of them.
    for (xbase::Scanner s(*t); s.next();) n += !s.view().deleted();
    return n;
  }

  QTemporaryDir dir;
  QString folder;
  xbase::Dataset places;
  const ChosenCompany acme{"00000001", "Acme"};
};

TEST_P(PlacesTest, TheReservedRowRefusesModifyAndDeleteFromEveryCommand) {
  const PlaceTable& t = kind().table;
  // The reserved number starts with a space.
  ASSERT_EQ(places.text(t.numberField), " 0000X");
  // The list's commands all ask placeRefusal before opening the dialog...
  EXPECT_EQ(placeRefusal(kind(), PlaceMode::Modify, " 0000X"), kind().texts.cannotModify);
  EXPECT_EQ(placeRefusal(kind(), PlaceMode::Delete, " 0000X"), kind().texts.cannotDelete);
  // ...the dialogs' OK button asks again...
  EXPECT_EQ(decidePlaceOk(kind(), PlaceMode::Delete, false, "", "", " 0000X").step, PlaceStep::Stay);
  EXPECT_EQ(decidePlaceOk(kind(), PlaceMode::Modify, true, "A1", "Hall", " 0000X").step, PlaceStep::Stay);
  // ...and the rules that write refuse on their own.
  const auto saved = savePlace(places, kind(), PlaceMode::Modify, acme, "A1", "Hall");
  EXPECT_EQ(saved.message(), kind().texts.cannotModify);
  EXPECT_EQ(deletePlace(places, kind()).message(), kind().texts.cannotDelete);
  EXPECT_EQ(places.text(t.numberField), " 0000X");
  EXPECT_EQ(places.text(t.nameField), " Autre / Other");
  // Nothing was written: the two seeded rows are still there.
  EXPECT_EQ(liveRows(), 2);
}

TEST_P(PlacesTest, AModifyOverAnotherStationsSaveIsRefusedAndWritesNothing) {
  const PlaceTable& t = kind().table;
  // The new row is B12, and the dataset stands on it, so the read below takes it.
  ASSERT_TRUE(savePlace(places, kind(), PlaceMode::New, acme, "b12", "Hall"));
  // The dialog opens on the row...
  schema::StoredRow opened = schema::readStoredRow(places);
  // ...while another station, with its own open of the table, renames it.
  {
    xbase::Dataset other;
    other.setDatabasePath(folder);
    other.setTableName(t.table);
    other.open();
    // The locate uses B12, not b12, because savePlace stored the number upper-case.
    ASSERT_TRUE(other.locate({t.numberField}, {"B12"}));
    other.edit();
    other.setText(t.nameField, "Great hall");
    other.post();
  }
  // The opened row predates the rename, so the save is refused. The result is still a success,
  // carrying the changes.
  const auto refused = savePlace(places, kind(), PlaceMode::Modify, acme, "B12", "Hall 2", &opened);
  ASSERT_TRUE(refused) << refused.message().toStdString();
  // Only the changed field is named.
  EXPECT_EQ(refused->changes.fields, std::vector<std::string>{t.nameField});
  EXPECT_TRUE(refused->autoNumber.isEmpty());
  auto stored = openShared(folder, t.table);
  xbase::Row row(*stored);
  stored->readRecord(opened.recno, row);
  // The other station's name is left in the table.
  EXPECT_EQ(row.text(stored->requireField(t.nameField)), "Great hall");

  // Read again, the dialog's save goes through.
  opened = schema::readStoredRow(*stored, opened.recno, {});
  places.cancel();
  const auto saved = savePlace(places, kind(), PlaceMode::Modify, acme, "B12", "Hall 2", &opened);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->changes.any());
  stored->readRecord(opened.recno, row);
  EXPECT_EQ(row.text(stored->requireField(t.nameField)), "Hall 2");
}

TEST_P(PlacesTest, ANewRowIsAppendedOnceUnderTheNextNumberOfTheWholeTable) {
  const PlaceTable& t = kind().table;
  const auto saved = savePlace(places, kind(), PlaceMode::New, acme, "b12", "Hall");
  ASSERT_TRUE(saved) << saved.message().toStdString();
  // Two seeded rows in the whole table make the next number 0000003, though the filtered list
  // showed one.
  EXPECT_EQ(saved->autoNumber, "0000003");
  EXPECT_EQ(liveRows(), 3);
  EXPECT_EQ(places.text(t.numberField), "B12");
  EXPECT_EQ(places.text("COMP_NUMB"), "00000001");
  EXPECT_EQ(places.text("COMPAGNY"), "Acme");
  // The append went through the table, so the dataset is left browsing, not inserting.
  EXPECT_EQ(places.state(), xbase::DatasetState::Browse);

  // Modified, it takes the chosen company again and keeps its number.
  const auto modified =
      savePlace(places, kind(), PlaceMode::Modify, {"00000001", "Acme Ltd"}, "B13", "Lobby");
  ASSERT_TRUE(modified);
  EXPECT_EQ(modified->autoNumber, "0000003");
  EXPECT_EQ(places.text("COMPAGNY"), "Acme Ltd");
  EXPECT_EQ(places.text(t.nameField), "Lobby");
  EXPECT_EQ(liveRows(), 3);

  ASSERT_TRUE(deletePlace(places, kind()));
  EXPECT_EQ(liveRows(), 2);
  // The deleted row is no longer found, while the seeded 0000001 still is.
  EXPECT_FALSE(returnToPlace(places, kind(), "0000003"));
  EXPECT_TRUE(returnToPlace(places, kind(), "0000001"));
}

INSTANTIATE_TEST_SUITE_P(Both, PlacesTest, ::testing::Values(&kWorkplaces, &kWorkgroups),
                         [](const auto& info) { return std::string(info.param->table.table); });

TEST(PlaceDialogs, OkAndCloseMatrices) {
  struct Case {
    PlaceMode mode;
    bool modified;
    const char *number, *description;
    PlaceStep ok;
    const char* okText;  // "#" and "$": the kind's number and description messages
    PlaceStep close;
    const char* closeText;  // "?": the kind's question for a new row, "M": the modifications question
  };
  // The row number "B1" is not reserved, so none of these cases is refused, and the Delete case
  // deletes on OK.
  const Case cases[] = {
      {PlaceMode::New, true, "", "Hall", PlaceStep::Stay, "#", PlaceStep::Stay, "#"},
      {PlaceMode::New, true, "B1", " ", PlaceStep::Stay, "$", PlaceStep::Stay, "$"},
      {PlaceMode::New, true, "B1", "Hall", PlaceStep::Save, "", PlaceStep::Ask, "?"},
      {PlaceMode::New, false, "", "", PlaceStep::Drop, "", PlaceStep::Drop, ""},
      {PlaceMode::Modify, false, "", "", PlaceStep::Drop, "", PlaceStep::Drop, ""},
      {PlaceMode::Modify, true, "", "Hall", PlaceStep::Stay, "#", PlaceStep::Stay, "#"},
      {PlaceMode::Modify, true, "B1", "Hall", PlaceStep::Save, "", PlaceStep::Ask, "M"},
      {PlaceMode::Delete, false, "B1", "Hall", PlaceStep::Delete, "", PlaceStep::Nothing, ""},
  };
  for (const PlaceKind* kind : {&kWorkplaces, &kWorkgroups}) {
    const auto expand = [&](const char* code) {
      const std::string c = code;
      if (c == "#") return QString::fromLatin1(kind->texts.numberMissing);
      if (c == "$") return QString::fromLatin1(kind->texts.descriptionMissing);
      if (c == "?") return QString::fromLatin1(kind->texts.saveNewQuestion);
      // Written out here because Workplaces.cpp keeps the modifications question inside its own
      // unnamed namespace.
      if (c == "M") return QStringLiteral("Would you like to save the modifications\r\nbefore quitting?");
      return QString();
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kind->table.table << " mode " << int(c.mode) << " " << c.number
                                      << "|" << c.description);
      // "B1" stands as the list's row number for every case.
      const PlaceDecision ok = decidePlaceOk(*kind, c.mode, c.modified, c.number, c.description, "B1");
      EXPECT_EQ(ok.step, c.ok);
      EXPECT_EQ(ok.text, expand(c.okText));
      const PlaceDecision close = decidePlaceClose(*kind, c.mode, c.modified, c.number, c.description);
      EXPECT_EQ(close.step, c.close);
      EXPECT_EQ(close.text, expand(c.closeText));
    }
  }
}

}  // namespace
}  // namespace velm::directory
