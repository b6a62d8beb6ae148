/*
 * Checks the texts faultOf builds from engine errors, and how attempt turns a returned value or a
 * thrown exception into a RuleResult. The first two tests run tables of cases, each pairing an
 * engine message with what the user must see. The third runs attempt with lambdas that return a
 * value, return nothing, or throw.
 */
#include "schema/outcome.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velm::schema {
namespace {

using xbase::ErrorCode;

TEST(Outcome, EngineErrorsNameTheFileTheyHit) {
  struct Case {
    ErrorCode code;
    const char* what;
    const char* file;
    const char* start;
    bool repair;  // the administrator is sent to the maintenance
  };
  // The Overflow case names no file, so its file stays empty and its text opens with the generic
  // subject "A shared table".
  const Case cases[] = {
      {ErrorCode::Corrupt,
       "damaged index /srv/Velmor/DATA53/Clients.CDX: tag NOM_PRE has its header outside the file",
       "Clients.CDX", "The shared table Clients.CDX is damaged:\r\ndamaged index /srv/", true},
      {ErrorCode::Corrupt, "table clients.dbf claims 91 records but the file holds only 41", "clients.dbf",
       "The shared table clients.dbf is damaged:", true},
      {ErrorCode::Io, "cannot read \"/mnt/share/REQUEST.DBF\": Input/output error", "REQUEST.DBF",
       "The shared table REQUEST.DBF cannot be read or written:", false},
      {ErrorCode::Overflow, "value out of range", "", "A shared table cannot be used as it is:", true},
      {ErrorCode::Corrupt, "memo file a01req.fpt is missing", "a01req.fpt", "The shared table a01req.fpt",
       true},
  };
  for (const Case& c : cases) {
    // Labels any failure with the engine message of the case that produced it.
    SCOPED_TRACE(c.what);
    const Fault f = faultOf(xbase::Error(c.code, c.what));
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.file, c.file);
    // Only the opening is compared, since the rest repeats the engine's message and, for most
    // codes, the repair advice.
    EXPECT_TRUE(f.text.startsWith(c.start)) << f.text.toStdString();
    // Unlike a lock, damaged and unreachable tables keep the engine's own words, path included, in
    // the text.
    EXPECT_TRUE(f.text.contains(c.what));
    // Io is the only code here whose text leaves out the maintenance advice.
    EXPECT_EQ(f.text.contains("\"System tools\" in the main menu"), c.repair);
  }
}

// A table held by others: one text per holder, naming the table (the one
// an index belongs to) and never the engine's words or a folder.
TEST(Outcome, ALockedTableSaysWhatHoldsIt) {
  using xbase::Work;
  struct Case {
    const char* what;
    Work holder;
    const char* text;
  };
  // The third case names an index inside a folder: the text names a01req.dbf, the table the index
  // belongs to, lowercase like the index name.
  const Case cases[] = {
      {"record 3 of table passhash.dbf is locked by another user", Work::Unknown,
       "The shared table passhash.dbf is in use by another workstation.\r\n\r\nTry again in a moment."},
      {"the header of table A01REQ.dbf is locked by another user", Work::Transfer,
       "The shared table A01REQ.dbf is in use by another workstation's transfer of Internet requests."
       "\r\n\r\nTry again in a moment."},
      {"index /srv/Velmor/DATA53/a01req.cdx is in use by another user", Work::Generation,
       "The shared table a01req.dbf is in use by another workstation's generation of planned requests."
       "\r\n\r\nTry again in a moment."},
      {"the header of table comp_cli.dbf is locked by another user", Work::Import,
       "The shared table comp_cli.dbf is in use by another workstation's import.\r\n\r\nTry again in a "
       "moment."},
      {"table clients.dbf is opened exclusively by another user", Work::Maintenance,
       "The shared table clients.dbf is in use by the database maintenance.\r\n\r\nTry again once it has "
       "ended."},
  };
  for (const Case& c : cases) {
    const Fault f = faultOf(xbase::Error(ErrorCode::Locked, c.what, c.holder));
    EXPECT_EQ(f.code, ErrorCode::Locked);
    // The whole text is compared, so any change to the wording or line breaks in lockedText shows
    // up here.
    EXPECT_EQ(f.text.toStdString(), c.text);
  }
}

TEST(Outcome, AttemptGivesTheValueOrTheFault) {
  const RuleResult<int> value = attempt([] { return 7; });
  ASSERT_TRUE(value);
  EXPECT_EQ(value.value(), 7);
  EXPECT_TRUE(value.message().isEmpty());

  int ran = 0;
  // A lambda returning nothing gives an Outcome, which is true once the body has run exactly once.
  EXPECT_TRUE(attempt([&] { ++ran; }));
  EXPECT_EQ(ran, 1);

  const RuleResult<int> locked = attempt(
      []() -> int { throw xbase::Error(ErrorCode::Locked, "table clients.dbf is in use by another user"); });
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.fault().code, ErrorCode::Locked);
  // The thrown error reaches faultOf through currentFault, so the file is found exactly as in a
  // direct call.
  EXPECT_EQ(locked.fault().file, "clients.dbf");

  // Not an error of the tables: said as it is, without a code.
  const Outcome other = attempt([] { throw std::runtime_error("out of memory while hashing a password"); });
  ASSERT_FALSE(other);
  EXPECT_FALSE(other.fault().code);
  EXPECT_EQ(other.message(),
            "The operation could not be completed:\r\nout of memory while hashing a password");
  // A thrown int reaches the catch-all in currentFault and still yields a failed result instead of
  // escaping attempt.
  EXPECT_FALSE(attempt([] { throw 42; }));
}

}  // namespace
}  // namespace velm::schema
