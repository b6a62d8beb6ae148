// Two stations on one row of each table a window saves in place (services,
// mail settings, the model bank, requests, the Internet requests waiting in
// Import, suppliers, companies, people, workplaces and departments), the
// way every save there goes: a dataset's edit and post, or a card's save
// of the row it read (saveEdited). Another station's change to another
// field stays beside the save; to the same field, the save is refused with
// the "changed at another workstation" message and nothing is written.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/StoredRow.h"
#include "schema/datafolder.h"
#include "schema/outcome.h"
#include "xbase/record_merge.h"

namespace velm::schema {
namespace {

struct Fields {
  std::string one, two, memo;  // two character fields, and a memo when the table has one
};

Fields fieldsOf(const xbase::Table& t) {
  Fields f;
  for (int i = 0; i < t.fieldCount(); ++i) {
    const xbase::FieldDef& d = t.field(i);
    if (d.type == 'C' && d.width >= 6 && d.name.rfind("_NullFlags", 0) != 0) {
      if (f.one.empty())
        f.one = d.name;
      else if (f.two.empty())
        f.two = d.name;
    }
    if (f.memo.empty() && xbase::isMemoKind(t.kind(i))) f.memo = d.name;
  }
  return f;
}

class TwoStationRows : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    folder = dir.path() + "/";
    buildDataFolder(folder);
    auto t = xbase::Table::open(fileIn(folder, std::string(GetParam()) + ".dbf"));
    fields = fieldsOf(*t);
    ASSERT_FALSE(fields.two.empty()) << "two character fields";
    xbase::Row r(*t);
    r.setText(t->requireField(fields.one), "F0");
    r.setText(t->requireField(fields.two), "S0");
    t->append(r);
    recno = r.recno();
  }
  void open(xbase::Dataset& d) {
    d.setDatabasePath(folder);
    d.setTableName(GetParam());
    d.open();
    ASSERT_TRUE(d.gotoBookmark(recno));
  }
  // Another station's save of `field`.
  void elsewhere(const std::string& field, const QString& value) {
    xbase::Dataset other;
    open(other);
    other.edit();
    if (field == fields.memo)
      other.setMemoText(field, value);
    else
      other.setText(field, value);
    other.post();
  }
  QString stored(const std::string& field) {
    xbase::Dataset d;
    open(d);
    return field == fields.memo ? d.current().memoText(d.fieldIndex(field)) : d.text(field);
  }
  QTemporaryDir dir;
  QString folder;
  Fields fields;
  std::uint32_t recno = 0;
};

TEST_P(TwoStationRows, AnotherFieldStaysAndTheSameFieldIsRefused) {
  xbase::Dataset here;
  open(here);

  // A post: the other's field stays.
  here.edit();
  elsewhere(fields.one, "T1");
  here.setText(fields.two, "M1");
  ASSERT_NO_THROW(here.post());
  EXPECT_EQ(stored(fields.one), "T1");
  EXPECT_EQ(stored(fields.two), "M1");

  // A post of the same field: refused with the message, nothing written.
  here.edit();
  elsewhere(fields.two, "T2");
  here.setText(fields.two, "M2");
  here.setText(fields.one, "A2");
  const Outcome refused = attempt([&] { here.post(); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.fault().code, xbase::ErrorCode::Changed);
  EXPECT_NE(refused.message().indexOf("changed at another workstation"), -1)
      << refused.message().toStdString();
  EXPECT_NE(refused.message().indexOf(QString::fromStdString(fields.two)), -1)
      << refused.message().toStdString();
  EXPECT_EQ(stored(fields.two), "T2");
  EXPECT_EQ(stored(fields.one), "T1");
  here.cancel();

  // A card's save of the row it read (its changes made in the row as the
  // user types, then the save): the same, the fields named for its message.
  const std::string same = fields.memo.empty() ? fields.one : fields.memo;
  here.edit();
  StoredRow opened = readStoredRow(here);
  elsewhere(fields.two, "T3");
  here.setText(fields.one, "M3");
  const auto saved = saveEdited(here, opened, [&] { here.post(); });
  ASSERT_TRUE(saved.ok()) << saved.message().toStdString();
  EXPECT_FALSE(saved.value().any());
  EXPECT_EQ(stored(fields.one), "M3");
  EXPECT_EQ(stored(fields.two), "T3");

  opened = readStoredRow(here);
  elsewhere(same, "T4");
  if (same == fields.memo)
    here.setMemoText(same, "M4");
  else
    here.setText(same, "M4");
  const auto changes = saveEdited(here, opened, [&] { here.post(); });
  ASSERT_TRUE(changes.ok()) << changes.message().toStdString();
  EXPECT_EQ(changes.value().fields, std::vector<std::string>{same});
  EXPECT_EQ(stored(same), "T4");
}

INSTANTIATE_TEST_SUITE_P(EveryPostPath, TwoStationRows,
                         ::testing::Values("services", "emailconf", "A01RES", "A01REQ", "A01SCH", "Import",
                                           "supplier", "comp_cli", "clients", "location", "departe"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace velm::schema
