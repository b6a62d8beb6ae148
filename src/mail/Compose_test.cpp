// The compose rules: presets, language, send checks and the chooser, over
// rows in the delivered layouts.
#include "mail/Compose.h"

#include <gtest/gtest.h>

#include "testing/MemoryRows.h"

namespace velm::mail {
namespace {

using testing::MemoryRow;

// Each case checks the opening preset, then both re-chosen templates for the same origin. The
// staff cases show that re-choosing never gives back an _0 opening.
TEST(ComposePreset, FourOpeningsAndTheFormChoice) {
  struct Case {
    Origin origin;
    Form assigned;
    const char* opening;
    bool shown, toSupplier;
    const char* internalAgain;
    const char* externalAgain;
  } cases[] = {
      {Origin::NewRequest, Form::Internal, "ClientReqEmail.frf", false, false, "ClientReqEmail.frf",
       "ClientReqEmailFournExt.frf"},
      {Origin::NewRequest, Form::External, "ClientReqEmailFournExt.frf", true, true, "ClientReqEmail.frf",
       "ClientReqEmailFournExt.frf"},
      {Origin::StaffRequest, Form::Internal, "ClientEmailEx_0.frf", false, false, "ClientEmailEx_1.frf",
       "ClientReqEmailFourEx.frf"},
      {Origin::StaffRequest, Form::External, "ClientEmailFourEx_0.frf", true, true, "ClientEmailEx_1.frf",
       "ClientReqEmailFourEx.frf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    const Preset p = preset(c.origin, c.assigned);
    EXPECT_EQ(p.templateName, c.opening);
    EXPECT_EQ(p.formChoiceShown, c.shown);
    EXPECT_EQ(p.toSupplier, c.toSupplier);
    EXPECT_EQ(p.form, c.assigned);
    EXPECT_EQ(formTemplate(c.origin, Form::Internal), c.internalAgain);
    EXPECT_EQ(formTemplate(c.origin, Form::External), c.externalAgain);
  }
}

// The cases cover the 5/6 boundary of the working language, a blank CHK trimmed to empty, and an
// unknown mark that gives nullopt.
TEST(ComposeLanguage, RequesterMarkElseWorkingLanguage) {
  struct Case {
    const char* chk;
    int noLangue;
    std::optional<bool> french;
  } cases[] = {
      {"En", 3, false}, {"Fr", 7, true}, {"", 3, true},    {"", 0, true},           {"", 5, true},
      {"", 6, false},   {"", 7, false},  {"  ", 7, false}, {"De", 3, std::nullopt},  // a hand-made mark
                                                                                     // changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chk) + "/" + std::to_string(c.noLangue));
    EXPECT_EQ(mailIsFrench(c.chk, c.noLangue), c.french);
  }
  // Both expected formats end in a blank.
  EXPECT_EQ(mailShortDateFormat(true), "dd/mm/yyyy ");
  EXPECT_EQ(mailShortDateFormat(false), "mm/dd/yyyy ");
}

// Each test gets a fresh prepared row in the email layout. It is opened and appended so that
// setText has a row to write. The three source rows are a requester, a supplier whose address is
// longer than the row keeps, and a second client.
class ComposeRowTest : public ::testing::Test {
 protected:
  ComposeRowTest() : prepared(testing::fieldsOf("email")) {
    prepared.open();
    prepared.append();
    requester.set("CLIENT_NUM", "00000017")
        .set("L_NAME", "Tremblay")
        .set("F_NAME", "Anne")
        .set("COMPAGNY", "Acme")
        .set("COMP_NUMB", "00000004")
        .set("EMAIL", "anne@acme.example")
        .set("CHK", "Fr");
    // The supplier row has no COMPAGNY or CLIENT_NUM, so anything in those fields after a supplier
    // pick comes from SUPPL_NAME or from an earlier write.
    supplier.set("SUP_NUM", "0000000009")
        .set("SUPPL_NAME", "Fixit")
        .set("L_NAME", "Roy")
        .set("F_NAME", "Paul")
        .set("ADRESS", "12 Main St")
        .set("CITY", "Laval")
        // Forty-seven characters: more than the log row keeps.
        .set("EMAIL", "paul.roy.of.the.fixit.repairs@fixit.example.org");
    other.set("CLIENT_NUM", "00000020")
        .set("L_NAME", "Bell")
        .set("F_NAME", "Jo")
        .set("COMPAGNY", "Zed")
        .set("EMAIL", "jo@zed.example");
  }
  QString row(const char* f) const { return prepared.text(f); }

  xbase::MemoryDataset prepared;
  MemoryRow requester{"clients"}, supplier{"supplier"}, other{"clients"};
  // One Recipients is shared by every call in a test, so each call sees what the earlier ones left
  // in it.
  Recipients to;
};

// A staff internal preset has toSupplier false, so the requester is used and the null supplier is
// never read.
TEST_F(ComposeRowTest, PresetFillsTheRequesterOrTheSupplier) {
  auto r = presetRecipient(prepared, preset(Origin::StaffRequest, Form::Internal), requester.row(), nullptr,
                           ListBy::ByName, "Our Co", "00000001", to);
  EXPECT_EQ(r.toText, "Tremblay  Anne ,  Acme  [anne@acme.example]");
  EXPECT_TRUE(r.notice.isEmpty());
  EXPECT_EQ(row("CLIENT_NUM"), "00000017");
  EXPECT_EQ(row("COMP_NUMB"), "00000004");
  EXPECT_EQ(row("ADR_EMAIL"), "anne@acme.example");
  EXPECT_EQ(row("COMP_DE"), "Our Co");
  EXPECT_EQ(row("COMP_NU_DE"), "00000001");
  EXPECT_EQ(clientText(ListBy::ByCompany, *requester.row()), "Acme ,  Tremblay  Anne  [anne@acme.example]");
  EXPECT_EQ(clientText(ListBy::None, *requester.row()), "");

  // New external preset: the supplier is used and the requester is ignored; ByName does not affect
  // the supplier text.
  r = presetRecipient(prepared, preset(Origin::NewRequest, Form::External), requester.row(), supplier.row(),
                      ListBy::ByName, "Our Co", "00000001", to);
  EXPECT_EQ(r.toText, "Fixit ,  12 Main St   Laval  [paul.roy.of.the.fixit.repairs@fixit.example.org]");
  EXPECT_EQ(row("CUSTOMER"), "Fixit");
  EXPECT_EQ(row("CUST_NO"), "0000000009");
  // COMP_NUMB now holds the supplier's SUP_NUM, overwriting the requester's 00000004.
  EXPECT_EQ(row("COMP_NUMB"), "0000000009");
  // The row keeps its forty characters, the mail goes to the whole address.
  EXPECT_EQ(row("ADR_EMAIL").size(), 40);
  EXPECT_EQ(to.to, "paul.roy.of.the.fixit.repairs@fixit.example.org");
}

// This first fills the row from `other`, so the empty fields afterwards prove they were cleared
// and not just never written.
TEST_F(ComposeRowTest, AMissingRequesterOrSupplierLeavesToEmptyWithANotice) {
  presetRecipient(prepared, preset(Origin::StaffRequest, Form::Internal), other.row(), nullptr,
                  ListBy::ByName, "", "", to);
  ASSERT_FALSE(row("ADR_EMAIL").isEmpty());
  for (Form form : {Form::Internal, Form::External}) {
    const auto r = presetRecipient(prepared, preset(Origin::StaffRequest, form), nullptr, nullptr,
                                   ListBy::ByName, "", "", to);
    EXPECT_TRUE(r.toText.isEmpty());
    // External presets set toSupplier, so with both rows null the supplier notice is expected;
    // internal ones give the requester notice.
    EXPECT_EQ(r.notice, form == Form::External ? supplierGoneNotice() : requesterGoneNotice());
    EXPECT_TRUE(row("ADR_EMAIL").isEmpty());
    EXPECT_TRUE(row("L_NAME").isEmpty());
    // CLIENT_NUM, written by the earlier client pick, is among the fields clearRecipient empties.
    EXPECT_TRUE(row("CLIENT_NUM").isEmpty());
    EXPECT_TRUE(to.to.isEmpty());
  }
}

// base() passes every check; each case changes one thing. A null text skips the text comparison,
// for messages built elsewhere.
TEST(ComposeSendCheck, TheOrderOfTheChecks) {
  shell::MailConfig ok;
  ok.ServeurSmtp = "smtp.example";
  ok.UsagerSmtp = "me";
  ok.MotPasseSmtp = "pw";
  ok.TypeAuthentificationSmtp = 1;  // a password matters only to a server asking for a login
  auto base = [&] {
    SendCheckInput in;
    in.config = ok;
    in.toShown = "Tremblay  Anne";
    in.addresses.to = "anne@acme.example";
    in.L_NAME = "Tremblay";
    in.F_NAME = "Anne";
    in.COMPAGNY = "Acme";
    in.L_NAME_CC = "Bell";
    in.F_NAME_CC = "Jo";
    in.COMP_CC = "Zed";
    in.EmailUsager = "me@our.example";
    return in;
  };
  struct Case {
    const char* name;
    std::function<void(SendCheckInput&)> change;
    SendBlock block;
    const char* text;
  } cases[] = {
      {"all set", [](SendCheckInput&) {}, SendBlock::None, ""},
      {"no password", [](SendCheckInput& in) { in.config.MotPasseSmtp.clear(); }, SendBlock::Settings,
       nullptr},
      {"invalid copy, Cc field empty", [](SendCheckInput& in) { in.addresses.cc = "nobody"; },
       SendBlock::None, ""},
      {"invalid copy shown",
       [](SendCheckInput& in) {
         // A shown Cc makes the copy address be checked; without it "nobody" passes, as the case
         // before shows.
         in.ccShown = "Bell  Jo";
         in.addresses.cc = "nobody";
       },
       SendBlock::CcInvalid,
       "Your email can't be sent to Bell Jo.\r\n\r\nThe email address is not valid !\r\n   nobody"},
      {"invalid copy shown, external",
       [](SendCheckInput& in) {
         // The external form switches invalidText to the layout that names the company, Zed.
         in.form = Form::External;
         in.ccShown = "Bell  Jo";
         in.addresses.cc = "jo@zed";
       },
       SendBlock::CcInvalid,
       "Your email can't be sent to\r\n Bell Jo at Zed.\r\n\r\nThe email address is not valid !\r\n\r\n   "
       "jo@zed"},
      {"empty To, valid row address", [](SendCheckInput& in) { in.toShown.clear(); }, SendBlock::NoRecipient,
       "Your email can't be sent.\r\nYou have not specified an email recipient !"},
      {"recipient shown, invalid", [](SendCheckInput& in) { in.addresses.to = "anne@acme"; },
       SendBlock::ToInvalid,
       "Your email can't be sent to Tremblay Anne.\r\n\r\nThe email address is not valid !\r\n   anne@acme"},
      // Well formed by the old rule, but not one plain address: refused alike.
      {"recipient with a comma",
       [](SendCheckInput& in) { in.addresses.to = "anne@acme.example,x@y.example"; }, SendBlock::ToInvalid,
       nullptr},
      {"recipient with a blank", [](SendCheckInput& in) { in.addresses.to = "an ne@acme.example"; },
       SendBlock::ToInvalid, nullptr},
      {"sender empty", [](SendCheckInput& in) { in.EmailUsager.clear(); }, SendBlock::SenderEmpty,
       "Your \"client's form\" doesn't contain an email address\r\nto receive the answers."},
      {"sender invalid", [](SendCheckInput& in) { in.EmailUsager = "me@our"; }, SendBlock::SenderInvalid,
       "Your email can't be sent.\r\nThe sender's email address is not valid !"},
      {"settings before the recipient",
       [](SendCheckInput& in) {
         // Both the server and To are cleared to show that Settings is reported before
         // NoRecipient.
         in.config.ServeurSmtp.clear();
         in.toShown.clear();
       },
       SendBlock::Settings, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendCheckInput in = base();
    c.change(in);
    const SendCheck r = checkSend(in);
    EXPECT_EQ(r.block, c.block);
    if (c.text) {
      EXPECT_EQ(r.text.toStdString(), c.text);
    }
    // This holds for every case, including None, where no warning is expected.
    EXPECT_EQ(r.warning, c.block == SendBlock::Settings || c.block == SendBlock::SenderEmpty);
  }
}

TEST(Chooser, OpeningListAndLabels) {
  EXPECT_EQ(listByFromSetting(std::nullopt), ListBy::ByCompany);  // no setting yet
  EXPECT_EQ(listByFromSetting(QString("Cl")), ListBy::ByName);
  EXPECT_EQ(listByFromSetting(QString("Co")), ListBy::ByCompany);
  // Any unknown stored value gives None, not the by-company default.
  EXPECT_EQ(listByFromSetting(QString("Xx")), ListBy::None);

  // The internal cases map the stored list to its tag, with None leaving the tag empty. External
  // cases open on suppliers whatever is stored.
  struct Case {
    ListBy stored;
    bool external;
    ListBy list;
    bool supplierLabel;
    const char* tag;
  } cases[] = {
      {ListBy::ByName, false, ListBy::ByName, false, "LFCNU_NAME"},
      {ListBy::ByCompany, false, ListBy::ByCompany, false, "COMP_FNAME"},
      {ListBy::None, false, ListBy::None, false, ""},
      {ListBy::ByName, true, ListBy::Suppliers, true, ""},
      {ListBy::ByCompany, true, ListBy::Suppliers, true, ""},
  };
  for (const Case& c : cases) {
    const ChooserShowing s = chooserShowing(c.stored, c.external);
    EXPECT_EQ(s.list, c.list);
    EXPECT_EQ(s.supplierLabelShown, c.supplierLabel);
    EXPECT_EQ(s.clientTag, c.tag);
  }

  // "Clients" is stored at once, "Supplier" never.
  EXPECT_EQ(labelChoice(ListBy::ByName, Target::To, false).store, QString("Cl"));
  EXPECT_EQ(labelChoice(ListBy::ByCompany, Target::To, false).store, QString("Co"));
  EXPECT_EQ(labelChoice(ListBy::Suppliers, Target::To, false).store, std::nullopt);
  // By company: the To list by company, the copy list stays by name, a
  // supplier mail's list keeps its order.
  EXPECT_EQ(labelChoice(ListBy::ByCompany, Target::To, false).clientTag, QString("COMP_FNAME"));
  // Target::Cc keeps the copy list ordered by name, even after By company is clicked.
  EXPECT_EQ(labelChoice(ListBy::ByCompany, Target::Cc, false).clientTag, QString("LFCNU_NAME"));
  // A supplier request leaves the order unset (nullopt) and keeps the list as it was.
  EXPECT_EQ(labelChoice(ListBy::ByCompany, Target::To, true).clientTag, std::nullopt);
}

// The steps build on each other: the preset fills To with the requester, two copy picks follow,
// then the cancels, then a supplier is picked as To.
TEST_F(ComposeRowTest, ChooserOkWritesTheTargetAndCancelOnlyEmptiesACopyFromClients) {
  presetRecipient(prepared, preset(Origin::StaffRequest, Form::Internal), requester.row(), nullptr,
                  ListBy::ByName, "", "", to);
  // The copy pick from a client list uses the ByName layout for `other` and leaves ADR_EMAIL as
  // the preset wrote it.
  EXPECT_EQ(chooserOk(prepared, Target::Cc, ListBy::ByName, *other.row(), to),
            "Bell  Jo ,  Zed  [jo@zed.example]");
  EXPECT_EQ(row("EMAI_CC"), "jo@zed.example");
  EXPECT_EQ(row("COMP_CC"), "Zed");
  EXPECT_EQ(row("ADR_EMAIL"), "anne@acme.example");  // To untouched
  // A copy from the supplier list gets COMP_CC from SUPPL_NAME and F_NAME_CC from the supplier's
  // own F_NAME (Paul).
  EXPECT_EQ(chooserOk(prepared, Target::Cc, ListBy::Suppliers, *supplier.row(), to),
            "Fixit  Laval  [paul.roy.of.the.fixit.repairs@fixit.example.org]");
  EXPECT_EQ(row("COMP_CC"), "Fixit");

  // Cancel from the supplier list keeps the copy; from a client list empties it.
  EXPECT_FALSE(chooserCancel(prepared, Target::Cc, ListBy::Suppliers, to));
  // Cancel on the supplier list returned false, so the supplier's copy is still there.
  EXPECT_EQ(row("F_NAME_CC"), "Paul");
  // Cancel with the To target returns false and leaves the preset's To fields untouched.
  EXPECT_FALSE(chooserCancel(prepared, Target::To, ListBy::ByName, to));
  EXPECT_EQ(row("ADR_EMAIL"), "anne@acme.example");
  // Cancel with a copy from a client list empties all four copy fields and recipients.cc.
  EXPECT_TRUE(chooserCancel(prepared, Target::Cc, ListBy::ByCompany, to));
  for (const char* f : {"L_NAME_CC", "F_NAME_CC", "COMP_CC", "EMAI_CC"}) EXPECT_TRUE(row(f).isEmpty()) << f;
  EXPECT_TRUE(to.cc.isEmpty());

  // A supplier as recipient: its number in the customer fields.
  chooserOk(prepared, Target::To, ListBy::Suppliers, *supplier.row(), to);
  // A supplier picked as To puts its SUP_NUM in CUST_NO and its SUPPL_NAME in COMPAGNY.
  EXPECT_EQ(row("CUST_NO"), "0000000009");
  EXPECT_EQ(row("COMPAGNY"), "Fixit");
}

}  // namespace
}  // namespace velm::mail
