/*
 * Checks resolveStaffLayout against a table of roles and request states. Each case is built by
 * request() from a role letter, assignee letters, a state and a transfer flag. A case lists the
 * packed toolbar order with each button's left edge, the controls that must be shown or hidden,
 * and optional extra checks. Further tests cover what the rules leave unset, the assignment and
 * execution date texts, and the opening pass. Expectations compare optionals, so an unset property
 * fails an EXPECT_EQ against true or false; tests of silence use has_value() or a default
 * ControlProps.
 */
#include "requests/DetailLayout.h"

#include <gtest/gtest.h>

#include <functional>

namespace velm::requests {
namespace {

using C = DetailControl;

// The execution moment is 14:30 plus one millisecond, so detailMomentText adds its time. The
// assignment moment is 09:00 exactly.
const xbase::DateTime kExec{static_cast<std::int32_t>(QDate(2026, 12, 12).toJulianDay()),
                            14 * 3600000 + 1800001};
const xbase::DateTime kAssigned{static_cast<std::int32_t>(QDate(2026, 12, 1).toJulianDay()), 9 * 3600000};

// In `who`, e sets an employee with number and service and s sets a supplier; either one sets the
// assignment moment. State 7 means finished and gets the execution moment. `transferred` fills
// both the copy number and the destination service fields.
StaffLayoutInput request(char role, const char* who = "", int state = 1, bool transferred = false) {
  StaffLayoutInput in;
  in.role = QChar(role);
  if (QByteArray(who).contains('e')) {
    in.assignLName = "Gagnon";
    in.assignFName = "Luc";
    in.assLfNum = "00000031";
    in.service = "Buildings";
    in.dateAssig = kAssigned;
  }
  if (QByteArray(who).contains('s')) {
    in.suppliNum = "S77";
    in.supliName = "Plumbers Co";
    in.dateAssig = kAssigned;
  }
  in.seeReq = state;
  if (state == 7) in.dateExec = kExec;
  if (transferred) {
    in.trNumReq = "000004";
    in.trNoServ = "B02";
    in.trNamSer = "Computers";
    in.trComSer = "Velmorant Inc.";
  }
  return in;
}

// Names used in failure messages. The static_assert only checks the count, so a reordered enum
// would still compile with wrong names.
const char* name(C c) {
  static const char* const names[] = {"DBComboPriority",
                                      "L_Prior",
                                      "DBComboFourEmpl",
                                      "L_Int_Ext",
                                      "DBComboFourInt",
                                      "DBComboFouExt",
                                      "DBL_NAME",
                                      "DBEFournisseurExt",
                                      "B_NewClient",
                                      "B_NewSuppl",
                                      "DBEDateAssgn",
                                      "L_Terminer",
                                      "Exec",
                                      "DateTimePickExec",
                                      "L_A",
                                      "SpinHour",
                                      "SpinMinute",
                                      "DB_Time",
                                      "DBSpinTimeDoM",
                                      "DB_TimeDeplace",
                                      "SpiTra_M",
                                      "DBCheckCharge",
                                      "RichComent",
                                      "BtSeeTrans",
                                      "TB_Save",
                                      "TB_VoirReqTrans",
                                      "TB_Transfert",
                                      "TB_Req_Type",
                                      "BT_Schedule",
                                      "TB_Voir_Req_Sch",
                                      "TB_Fourn_Ext",
                                      "BT_Fourn_Int",
                                      "TB_FicheClient",
                                      "TB_QuoiFaire"};
  static_assert(std::size(names) == kDetailControlCount);
  return names[static_cast<int>(c)];
}

const std::vector<C> kVariable = {C::TB_VoirReqTrans, C::TB_Transfert,    C::TB_Req_Type,
                                  C::BT_Schedule,     C::TB_Voir_Req_Sch, C::TB_Fourn_Ext,
                                  C::BT_Fourn_Int,    C::TB_FicheClient,  C::TB_QuoiFaire};
// The four work fields that opened() and locked() switch together.
const std::vector<C> kWork = {C::DB_Time, C::DBSpinTimeDoM, C::DB_TimeDeplace, C::SpiTra_M};

// A case pairs an input with the layout it must produce.
struct Case {
  const char* what;
  StaffLayoutInput in;
  // The variable buttons shown, in order, and where they land.
  std::vector<std::pair<C, int>> toolbar;
  // These lists only check the visible property.
  std::vector<C> shown, hidden;
  // Runs after the common checks, for anything else the case needs.
  std::function<void(const StaffLayout&)> more = {};
};

// Open means each work field is enabled, editable and white, and the comment and charge check are
// editable.
void expectOpenWork(const StaffLayout& l) {
  for (C c : kWork) {
    EXPECT_EQ(l[c].enabled, true) << name(c);
    EXPECT_EQ(l[c].readOnly, false) << name(c);
    EXPECT_EQ(l[c].silver, false) << name(c);
  }
  EXPECT_EQ(l[C::RichComent].readOnly, false);
  EXPECT_EQ(l[C::DBCheckCharge].readOnly, false);
}

// Locked also requires the comment to be grey, which opened() does not check the other way.
void expectLockedWork(const StaffLayout& l) {
  for (C c : kWork) {
    EXPECT_EQ(l[c].enabled, false) << name(c);
    EXPECT_EQ(l[c].readOnly, true) << name(c);
    EXPECT_EQ(l[c].silver, true) << name(c);
  }
  EXPECT_EQ(l[C::RichComent].readOnly, true);
  EXPECT_EQ(l[C::RichComent].silver, true);
  EXPECT_EQ(l[C::DBCheckCharge].readOnly, true);
}

// Takes the input by value and returns a changed copy, so calls can be nested inside the case
// table.
StaffLayoutInput planned(StaffLayoutInput in) {
  in.schedule = 1;
  return in;
}
StaffLayoutInput withPriority(StaffLayoutInput in, double p) {
  in.priority = p;
  return in;
}

TEST(StaffDetailLayout, EachRoleAndStateShowsItsControlsAndPacksItsToolbar) {
  const Case cases[] = {
      {"director, new, nothing assigned",
       request('D'),
       {{C::TB_Transfert, 186},
        {C::TB_Req_Type, 211},
        {C::BT_Schedule, 236},
        {C::TB_FicheClient, 261},
        {C::TB_QuoiFaire, 286}},
       {C::DBComboPriority, C::DBComboFourInt, C::B_NewClient, C::DateTimePickExec, C::L_A, C::SpinHour,
        C::SpinMinute, C::DBComboFourEmpl},
       {C::TB_VoirReqTrans, C::TB_Voir_Req_Sch, C::TB_Fourn_Ext, C::BT_Fourn_Int, C::Exec, C::DBComboFouExt,
        C::B_NewSuppl, C::L_Prior, C::DBEDateAssgn, C::L_Int_Ext, C::BtSeeTrans},
       [](const StaffLayout& l) {
         // State 1 sets kind 0 and opens the work fields. The focus, like the picker, hour lists
         // and employee pick list shown above, comes from common rule 4.
         EXPECT_EQ(l.kind, 0);
         expectOpenWork(l);
         EXPECT_EQ(l.focus, C::RichComent);
         EXPECT_EQ(l[C::TB_Save].enabled, true);
         // There is no TR_NO_SERV, so common rule 2 gives the finished caption.
         EXPECT_EQ(l[C::L_Terminer].text, "Finished on :");
       }},
      {"director, new, planned",
       planned(request('D')),
       {{C::TB_Transfert, 186},
        {C::TB_Req_Type, 211},
        {C::TB_Voir_Req_Sch, 236},
        {C::TB_FicheClient, 261},
        {C::TB_QuoiFaire, 286}},
       {},
       {C::BT_Schedule}},
      {"director, supplier, open",
       request('D', "s", 5),
       {{C::TB_Transfert, 186},
        {C::TB_Req_Type, 211},
        {C::BT_Schedule, 236},
        {C::TB_Fourn_Ext, 261},
        {C::TB_FicheClient, 286},
        {C::TB_QuoiFaire, 311}},
       {C::DBComboFouExt, C::B_NewSuppl, C::DBEFournisseurExt, C::DBComboPriority, C::DBEDateAssgn},
       {C::DBComboFourInt, C::B_NewClient, C::BT_Fourn_Int, C::DBL_NAME, C::L_Prior},
       [](const StaffLayout& l) {
         // State 4 picks the supplier kind and names the supplier.
         EXPECT_EQ(l.kind, 1);
         EXPECT_EQ(l[C::DBEFournisseurExt].text, "Plumbers Co");
       }},
      {"director, employee, open",
       request('D', "e", 5),
       {{C::TB_Transfert, 186},
        {C::TB_Req_Type, 211},
        {C::BT_Schedule, 236},
        {C::BT_Fourn_Int, 261},
        {C::TB_FicheClient, 286},
        {C::TB_QuoiFaire, 311}},
       {C::DBComboFourInt, C::B_NewClient, C::DBL_NAME},
       {C::TB_Fourn_Ext, C::DBComboFouExt, C::B_NewSuppl, C::DBEFournisseurExt},
       [](const StaffLayout& l) {
         EXPECT_EQ(l.kind, 0);
         // The first name form: one blank between the names, then a comma and three blanks.
         EXPECT_EQ(l[C::DBL_NAME].text, "Gagnon Luc,   Buildings");
         // No SCHEDU_NO, so the assignment date carries its time.
         EXPECT_EQ(l[C::DBEDateAssgn].text, "December Tuesday 1, 2026 at 09:00 Hrs");
       }},
      {"director, employee, finished and transferred",
       request('D', "e", 7, true),
       {{C::TB_VoirReqTrans, 186},
        {C::TB_Transfert, 211},
        {C::TB_Req_Type, 236},
        {C::BT_Schedule, 261},
        {C::BT_Fourn_Int, 286},
        {C::TB_FicheClient, 311}},
       {C::Exec, C::BtSeeTrans, C::L_Int_Ext, C::L_Prior},
       {C::DBComboPriority, C::DBComboFourEmpl, C::DBComboFourInt, C::DBComboFouExt, C::B_NewClient,
        C::B_NewSuppl, C::DateTimePickExec, C::SpinHour, C::SpinMinute, C::L_A, C::TB_QuoiFaire},
       [](const StaffLayout& l) {
         // Common rule 1 locks the finished request over the state's own settings.
         expectLockedWork(l);
         // Two blanks: the date's trailing blank plus the one detailMomentText adds.
         EXPECT_EQ(l[C::Exec].text, "December Saturday 12, 2026  at 14:30 Hrs");
         EXPECT_EQ(l[C::L_Terminer].text, "Transferred to:");
         EXPECT_EQ(l[C::BtSeeTrans].text,
                   "Request transferred to the service :   Computers ,   Velmorant Inc.");
         // Transferred, so state 7 passes false and the first form is used.
         EXPECT_EQ(l[C::DBL_NAME].text, "Gagnon Luc,   Buildings");  // transferred: the first form
         // The picker takes DATE_EXEC's date even when it is hidden.
         EXPECT_EQ(l.pickerDate, QDate(2026, 12, 12));
       }},
      {"director, employee, finished, neither transferred nor planned: the second form",
       request('D', "e", 7),
       {{C::TB_Transfert, 186},
        {C::TB_Req_Type, 211},
        {C::BT_Schedule, 236},
        {C::BT_Fourn_Int, 261},
        {C::TB_FicheClient, 286}},
       {},
       {C::TB_VoirReqTrans, C::BtSeeTrans},
       [](const StaffLayout& l) { EXPECT_EQ(l[C::DBL_NAME].text, "Gagnon  Luc,     Buildings"); }},
      {"administrator, employee, finished and transferred",
       request('A', "e", 7, true),
       {{C::TB_VoirReqTrans, 186},
        {C::TB_Transfert, 211},
        {C::TB_Req_Type, 236},
        {C::BT_Schedule, 261},
        {C::BT_Fourn_Int, 286},
        {C::TB_FicheClient, 311}},
       {C::DateTimePickExec, C::L_A, C::SpinHour, C::SpinMinute, C::DBComboFourEmpl},
       {C::Exec, C::L_Int_Ext, C::DBComboPriority, C::DBComboFourInt},
       expectLockedWork},
      {"administrator, finished without assignee, not transferred: hour lists read-only",
       request('A', "", 7),
       {{C::TB_Transfert, 186}, {C::TB_Req_Type, 211}, {C::BT_Schedule, 236}, {C::TB_FicheClient, 261}},
       {C::SpinHour, C::SpinMinute},
       {},
       [](const StaffLayout& l) {
         // State 2 makes the hour lists read-only; they are still shown by common rule 4 for an
         // administrator.
         EXPECT_EQ(l[C::SpinHour].readOnly, true);
         EXPECT_EQ(l[C::SpinMinute].readOnly, true);
       }},
      {"administrator, finished without assignee, transferred: hour lists editable",
       request('A', "", 7, true),
       {{C::TB_VoirReqTrans, 186},
        {C::TB_Transfert, 211},
        {C::TB_Req_Type, 236},
        {C::BT_Schedule, 261},
        {C::TB_FicheClient, 286}},
       {C::SpinHour, C::SpinMinute},
       {},
       [](const StaffLayout& l) {
         // State 3, the transferred one, makes them editable and white instead.
         EXPECT_EQ(l[C::SpinHour].readOnly, false);
         EXPECT_EQ(l[C::SpinHour].silver, false);
       }},
      {"employee, open request of his",
       request('E', "e", 5),
       {{C::TB_Req_Type, 186}, {C::BT_Fourn_Int, 211}, {C::TB_FicheClient, 236}, {C::TB_QuoiFaire, 261}},
       {C::L_Prior, C::L_Int_Ext, C::DateTimePickExec, C::SpinHour},
       {C::TB_Transfert, C::BT_Schedule, C::TB_Voir_Req_Sch, C::DBComboPriority, C::DBComboFourEmpl,
        C::DBComboFourInt, C::DBComboFouExt, C::Exec},
       [](const StaffLayout& l) {
         // The kind label comes from common rule 5; the default priority 2 reads "Normal".
         EXPECT_EQ(l[C::L_Int_Ext].text, "Service employee");
         EXPECT_EQ(l[C::L_Prior].text, "Normal");
         expectOpenWork(l);
         EXPECT_EQ(l[C::TB_Save].enabled, true);
       }},
      {"employee, finished",
       request('E', "e", 7),
       {{C::BT_Fourn_Int, 186}, {C::TB_FicheClient, 211}},
       {C::Exec},
       {C::TB_Transfert, C::TB_Req_Type, C::TB_QuoiFaire, C::DateTimePickExec},
       [](const StaffLayout& l) {
         // Finished locks the work fields, yet employeeStates has already enabled saving and
         // nothing turns it off.
         expectLockedWork(l);
         EXPECT_EQ(l[C::TB_Save].enabled, true);
       }},
      {"receptionist, nothing assigned",
       request('R'),
       {{C::TB_FicheClient, 186}},
       {C::L_Prior},
       {C::TB_Transfert, C::TB_Req_Type, C::BT_Schedule, C::TB_Voir_Req_Sch, C::TB_Fourn_Ext, C::BT_Fourn_Int,
        C::TB_QuoiFaire, C::DBEDateAssgn, C::L_Int_Ext, C::DBL_NAME, C::DBEFournisseurExt, C::Exec,
        C::DateTimePickExec, C::DBComboPriority},
       [](const StaffLayout& l) {
         // Receptionist rows always disable saving and lock the work fields.
         EXPECT_EQ(l[C::TB_Save].enabled, false);
         expectLockedWork(l);
       }},
      {"receptionist, finished without assignee: no earlier assignee lingers",
       request('R', "", 7),
       {{C::TB_FicheClient, 186}},
       {},
       {C::DBEDateAssgn, C::L_Int_Ext, C::DBL_NAME, C::DBEFournisseurExt}},
      {"receptionist, employee, finished and transferred",
       request('R', "e", 7, true),
       {{C::TB_VoirReqTrans, 186}, {C::BT_Fourn_Int, 211}, {C::TB_FicheClient, 236}},
       {C::L_Int_Ext, C::DBL_NAME, C::TB_VoirReqTrans},
       {C::TB_Fourn_Ext},
       [](const StaffLayout& l) { EXPECT_EQ(l[C::TB_Save].enabled, false); }},
      {"receptionist, supplier, open",
       request('R', "s", 5),
       {{C::TB_Fourn_Ext, 186}, {C::TB_FicheClient, 211}},
       {C::DBEFournisseurExt, C::L_Int_Ext},
       {C::DBL_NAME},
       [](const StaffLayout& l) { EXPECT_EQ(l[C::L_Int_Ext].text, "External supplier"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StaffLayout l = resolveStaffLayout(c.in);
    std::vector<C> packed;
    // Each listed button must sit at its left edge. The copy button's visibility is not checked
    // here, because pack leaves it to common rule 2.
    for (auto [button, left] : c.toolbar) {
      packed.push_back(button);
      EXPECT_EQ(l[button].left, left) << name(button);
      if (button != C::TB_VoirReqTrans) {
        EXPECT_EQ(l[button].visible, true) << name(button);
      }
    }
    // Must equal the listed order exactly, so an extra or missing packed button fails.
    EXPECT_EQ(l.packed, packed);
    for (C s : c.shown) EXPECT_EQ(l[s].visible, true) << name(s);
    for (C h : c.hidden) EXPECT_EQ(l[h].visible, false) << name(h);
    if (c.more) c.more(l);
  }
}

TEST(StaffDetailLayout, WhereTheRulesAreSilentThePreviousLayoutStays) {
  // Both kinds of assignee (no writer of this program leaves that): only the
  // execution label and the common rules speak.
  StaffLayoutInput both = request('D', "es", 5);
  // With both kinds assigned, directorStates falls to its final else.
  StaffLayout l = resolveStaffLayout(both);
  EXPECT_TRUE(l.packed.empty());
  // Equal to a default ControlProps means every optional of these controls was left unset.
  for (C c : {C::DBComboPriority, C::L_Prior, C::DBComboFourInt, C::DBComboFouExt, C::DBL_NAME,
              C::DBEFournisseurExt, C::TB_Save, C::TB_Transfert, C::TB_QuoiFaire})
    EXPECT_EQ(l[c], ControlProps{}) << name(c);
  // Rule 4 still speaks for a director on an open request.
  EXPECT_EQ(l[C::DateTimePickExec].visible, true);  // common rule 4

  // A planning mark the rules do not know: the same.
  StaffLayoutInput odd = request('D');
  // SCHEDULE 2 makes directorStates return before any state, so neither packing nor saving is set.
  odd.schedule = 2;
  EXPECT_TRUE(resolveStaffLayout(odd).packed.empty());
  EXPECT_FALSE(resolveStaffLayout(odd)[C::TB_Save].enabled.has_value());

  // A priority outside the list leaves the caption; 3 reads "Rejected".
  EXPECT_EQ(resolveStaffLayout(withPriority(request('E', "e", 5), 3))[C::L_Prior].text, "Rejected");
  // Priority 4 has no caption: the text stays unset while priorityLabel still shows the label.
  EXPECT_FALSE(resolveStaffLayout(withPriority(request('E', "e", 5), 4))[C::L_Prior].text.has_value());
  EXPECT_EQ(resolveStaffLayout(withPriority(request('E', "e", 5), 4))[C::L_Prior].visible, true);

  // A copy mark without the copy's number: the copy button shows where it stood.
  StaffLayoutInput marked = request('D', "e", 5);
  // TR_NO_SERV is set without TR_NUM_REQ: rule 2 shows the copy button, but whenTransferred never
  // packs it.
  marked.trNoServ = "B02";
  l = resolveStaffLayout(marked);
  EXPECT_EQ(l[C::TB_VoirReqTrans].visible, true);
  // It was never packed, so it has no left edge.
  EXPECT_FALSE(l[C::TB_VoirReqTrans].left.has_value());
}

TEST(StaffDetailLayout, DatesOfAssignmentAndExecution) {
  StaffLayoutInput in = request('D', "e", 5);
  in.scheduNo = "000003";  // made from a planned request: the date alone
  // The date alone keeps its trailing blank.
  EXPECT_EQ(resolveStaffLayout(in)[C::DBEDateAssgn].text, "December Tuesday 1, 2026 ");
  // No execution date: the picker gets the zero date, the label nothing.
  const StaffLayout open = resolveStaffLayout(request('D'));
  // A missing DATE_EXEC gives a null picker date and an empty execution label.
  EXPECT_TRUE(open.pickerDate.isNull());
  EXPECT_EQ(open[C::Exec].text, "");
  // Midnight shows the date alone; the detail's own 00:00:00.001 shows its time.
  EXPECT_EQ(detailMomentText({kExec.julian, 0}), "December Saturday 12, 2026 ");
  EXPECT_EQ(detailMomentText({kExec.julian, 1}), "December Saturday 12, 2026  at 00:00 Hrs");
}

// The showing's own pass over the role's states: a director's pick list is
// the assignee's kind's where no state names it, a finished request names
// whom it went to with nothing to choose, and the hour lists wait for a date.
TEST(StaffDetailLayout, TheOpeningNamesTheAssigneeAndWaitsForADate) {
  // The same input, with only the opening flag set.
  const auto opening = [](StaffLayoutInput in) {
    in.opening = true;
    return resolveStaffLayout(in);
  };
  for (const char* who : {"", "e", "s"}) {
    SCOPED_TRACE(who);
    const StaffLayout l = opening(request('D', who));
    // At opening the hour lists stay hidden for every assignee, although rule 4 shows them on a
    // later pass.
    for (C c : {C::L_A, C::SpinHour, C::SpinMinute}) EXPECT_EQ(l[c].visible, false) << name(c);
    EXPECT_EQ(resolveStaffLayout(request('D', who))[C::SpinHour].visible, true);  // after a choice: shown
  }
  // Not finished, transferred (no state of the role names the lists).
  StaffLayout l = opening(request('A', "s", 5, true));
  EXPECT_EQ(l[C::DBComboFouExt].visible, true);
  EXPECT_EQ(l[C::B_NewSuppl].visible, true);
  EXPECT_EQ(l[C::DBComboFourInt].visible, false);
  EXPECT_EQ(l[C::L_Int_Ext].visible, false);
  // Without opening, the same list is left unset.
  EXPECT_FALSE(resolveStaffLayout(request('A', "s", 5, true))[C::DBComboFouExt].visible.has_value());

  l = opening(request('E', "e", 7));
  // The opening's name form: two blanks and no service.
  EXPECT_EQ(l[C::DBL_NAME].text, "Gagnon  Luc");
  EXPECT_EQ(l[C::L_Int_Ext].text, "Service employee");
  EXPECT_EQ(l[C::L_Prior].visible, true);
  // openingEnd sets kind 0 for anything but a supplier alone.
  EXPECT_EQ(l.kind, 0);
  // A receptionist's finished supplier request: R2 and openingEnd both name the supplier and hide
  // the employee name.
  l = opening(request('R', "s", 7));
  EXPECT_EQ(l[C::DBEFournisseurExt].text, "Plumbers Co");
  EXPECT_EQ(l[C::DBL_NAME].visible, false);
  EXPECT_EQ(l[C::L_Int_Ext].text, "External supplier");
  EXPECT_EQ(l.kind, 1);
  // Both kinds, finished: there is no kind label and nothing to pick, but the execution and
  // priority labels show.
  l = opening(request('D', "es", 7));
  EXPECT_EQ(l[C::L_Int_Ext].visible, false);
  for (C c : {C::Exec, C::L_Prior}) EXPECT_EQ(l[c].visible, true) << name(c);
  for (C c : {C::DateTimePickExec, C::DBComboPriority, C::DBComboFourEmpl, C::DBComboFourInt,
              C::DBComboFouExt, C::B_NewClient, C::B_NewSuppl, C::DBL_NAME, C::DBEFournisseurExt})
    EXPECT_EQ(l[c].visible, false) << name(c);
}

}  // namespace
}  // namespace velm::requests
