/*
 * Turns one request row and the user's role into a sparse StaffLayout: layoutInput copies the
 * row's fields into a StaffLayoutInput, and resolveStaffLayout runs the private Rules class over
 * it. Rules writes into one StaffLayout in a fixed order: the execution label, the opening's base,
 * the role's states, the common rules, then the opening's end. Each later step overwrites whatever
 * an earlier one set on the same property, so the order decides the result. The role's states
 * place the varying toolbar buttons from a fixed left edge in steps of 25. The date, time,
 * priority and employee texts are public so that callers can use the same formats.
 */
#include "requests/DetailLayout.h"

#include <QTime>
#include <algorithm>

#include "platform/cp1252.h"
#include "platform/dates.h"

namespace velm::requests {

namespace {

using C = DetailControl;

// The design's toolbar: the fixed buttons end with the paste button at 156,
// every button 23 wide.
constexpr int kPasteLeft = 156, kButtonWidth = 23;

// Combines the Julian day and the milliseconds since midnight into the platform's day count, which
// is what formatDateTime takes.
platform::DayCount dayCount(xbase::DateTime m) {
  return platform::toDayCount(QDate::fromJulianDay(m.julian), QTime::fromMSecsSinceStartOfDay(m.millis));
}

// Each instance yields one StaffLayout. It holds a reference to the input, so the input must
// outlive run(). out_ only accumulates, so a second run() would start from the first run's output.
class Rules {
 public:
  Rules(const StaffLayoutInput& in) : in_(in) {}

  // Derives the five flags that every step reads: an assignee last name means an employee, a
  // supplier number means a supplier, SEE_REQ 7 means finished, a copy number means transferred,
  // and SCHEDULE 1 means planned.
  StaffLayout run() {
    emp_ = !in_.assignLName.isEmpty();
    sup_ = !in_.suppliNum.isEmpty();
    fin_ = in_.seeReq == 7;
    tr_ = !in_.trNumReq.isEmpty();
    planned_ = in_.schedule == 1;
    // Step 1: the execution label.
    out_[C::Exec].text = detailMomentText(in_.dateExec);
    if (in_.opening) openingBase();
    // Step 2: the role's states.
    switch (in_.role.unicode()) {
      case u'D':
      case u'A':
        directorStates();
        break;
      case u'E':
        employeeStates();
        break;
      case u'R':
        receptionistRows();
        break;
      default:
        break;
    }
    // The common rules run after the role's states so that they win; for example, a finished
    // request ends locked whatever its state set. The opening's end then overrides both.
    commonRules();
    if (in_.opening) openingEnd();
    return out_;
  }

 private:
  void show(std::initializer_list<C> cs, bool visible = true) {
    for (C c : cs) out_[c].visible = visible;
  }
  void hide(std::initializer_list<C> cs) { show(cs, false); }
  // Enables and whitens the work fields and makes the charge check, hour lists and comment
  // editable; it sets no visibility.
  void opened() {
    for (C c : {C::DB_Time, C::DBSpinTimeDoM, C::DB_TimeDeplace, C::SpiTra_M}) {
      out_[c].enabled = true;
      out_[c].readOnly = false;
      out_[c].silver = false;
    }
    out_[C::DBCheckCharge].readOnly = false;
    for (C c : {C::SpinHour, C::SpinMinute, C::RichComent}) {
      out_[c].readOnly = false;
      out_[c].silver = false;
    }
  }
  // The reverse of opened(), and it also hides the hour lists and their label. The hour lists get
  // no read-only or grey value here.
  void locked() {
    hide({C::SpinHour, C::SpinMinute, C::L_A});
    for (C c : {C::DB_Time, C::DBSpinTimeDoM, C::DB_TimeDeplace, C::SpiTra_M}) {
      out_[c].enabled = false;
      out_[c].readOnly = true;
      out_[c].silver = true;
    }
    out_[C::DBCheckCharge].readOnly = true;
    out_[C::RichComent].readOnly = true;
    out_[C::RichComent].silver = true;
  }
  void assignmentDate() {
    out_[C::DBEDateAssgn].visible = true;
    QString text = detailDateText(in_.dateAssig);
    // The time is added only when the request was not made from a planned one (SCHEDU_NO empty).
    // The date text's trailing blank separates the two, giving "..., yyyy at 09:00 Hrs".
    if (in_.scheduNo.isEmpty()) text += detailTimeText(in_.dateAssig);
    out_[C::DBEDateAssgn].text = text;
  }
  void priorityLabel() {
    out_[C::L_Prior].visible = true;
    const QString text = priorityCaption(in_.priority);
    // A priority outside 0..3 still shows the label but leaves its text as the window held it.
    if (!text.isEmpty()) out_[C::L_Prior].text = text;
  }
  void supplierLabel() {
    // The supplier and employee labels exclude each other: each shows its own control and hides
    // the other's.
    out_[C::DBEFournisseurExt].visible = true;
    out_[C::DBEFournisseurExt].text = in_.supliName;
    out_[C::DBL_NAME].visible = false;
  }
  void employeeLabel(bool secondForm = false) {
    out_[C::DBL_NAME].visible = true;
    out_[C::DBL_NAME].text = employeeText(in_, secondForm);
    out_[C::DBEFournisseurExt].visible = false;
  }
  void kindLabel(const char* text) {
    out_[C::L_Int_Ext].visible = true;
    out_[C::L_Int_Ext].text = QString::fromLatin1(text);
  }
  C scheduleButton() {
    // Hides the schedule button that does not apply and returns the one to pack: TB_Voir_Req_Sch
    // when planned, otherwise BT_Schedule.
    out_[planned_ ? C::BT_Schedule : C::TB_Voir_Req_Sch].visible = false;
    return planned_ ? C::TB_Voir_Req_Sch : C::BT_Schedule;
  }
  // The buttons taking part, left to right after the fixed ones; the copy
  // button's visibility is the transfer mark's (common rule 2).
  void pack(std::vector<C> buttons, std::initializer_list<C> hidden) {
    hide(hidden);
    // The first packed button lands at 156 + 23 + 7 = 186, and each next one 25 further on: 211,
    // 236, 261, 286, 311.
    int x = kPasteLeft + kButtonWidth + 7;
    for (C b : buttons) {
      if (b != C::TB_VoirReqTrans) out_[b].visible = true;
      out_[b].left = x;
      x += kButtonWidth + 2;
    }
    // Recorded so that the caller knows which buttons were placed; states that return early never
    // reach here, so packed stays empty.
    out_.packed = std::move(buttons);
  }
  std::vector<C> whenTransferred(std::vector<C> rest) {
    // The copy button goes first, and only when the request carries a copy number (TR_NUM_REQ).
    if (tr_) rest.insert(rest.begin(), C::TB_VoirReqTrans);
    return rest;
  }

  void directorStates() {
    // Only SCHEDULE 0 and 1 are known. Any other value leaves the role's part empty: nothing is
    // packed and TB_Save stays unset.
    if (in_.schedule != 0 && in_.schedule != 1) return;
    const bool none = !emp_ && !sup_;
    // Seven states are keyed on who is assigned, whether the request is finished and whether it is
    // transferred. Any other combination, such as both kinds assigned or an open transferred
    // request, falls to the final else and sets nothing, not even TB_Save.
    if (none && !fin_ && !tr_) {  // 1
      hide({C::DBEDateAssgn, C::L_Prior, C::DBComboFouExt, C::B_NewSuppl, C::DBL_NAME, C::DBEFournisseurExt});
      out_.kind = 0;
      show({C::DBComboPriority, C::DBComboFourInt, C::B_NewClient});
      out_[C::DBEFournisseurExt].text = QString();
      opened();
      pack({C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::TB_FicheClient, C::TB_QuoiFaire},
           {C::TB_Fourn_Ext, C::BT_Fourn_Int});
    } else if (none && fin_ && !tr_) {  // 2
      hide({C::DBEDateAssgn});
      priorityLabel();
      hide({C::DBL_NAME, C::DBEFournisseurExt, C::L_Int_Ext});
      // Finished, with no assignee and not transferred: the hour lists turn read-only. State 3
      // below makes them editable instead.
      out_[C::SpinHour].readOnly = out_[C::SpinMinute].readOnly = true;
      out_.focus = C::RichComent;
      pack({C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::TB_FicheClient},
           {C::TB_Fourn_Ext, C::BT_Fourn_Int, C::TB_QuoiFaire});
    } else if (none && fin_ && tr_) {  // 3
      hide({C::DBEDateAssgn});
      priorityLabel();
      out_.kind = 0;
      hide({C::DBL_NAME, C::L_Int_Ext, C::DBEFournisseurExt});
      out_[C::DBEFournisseurExt].text = QString();
      for (C c : {C::SpinHour, C::SpinMinute}) {
        out_[c].readOnly = false;
        out_[c].silver = false;
      }
      out_.focus = C::RichComent;
      pack({C::TB_VoirReqTrans, C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::TB_FicheClient},
           {C::TB_Fourn_Ext, C::BT_Fourn_Int, C::TB_QuoiFaire});
    } else if (sup_ && !emp_ && !fin_ && !tr_) {  // 4
      assignmentDate();
      hide({C::L_Prior, C::DBComboFourInt, C::B_NewClient});
      out_.kind = 1;
      show({C::DBComboPriority, C::DBComboFouExt, C::B_NewSuppl});
      supplierLabel();
      opened();
      pack({C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::TB_Fourn_Ext, C::TB_FicheClient,
            C::TB_QuoiFaire},
           {C::BT_Fourn_Int});
    } else if (sup_ && !emp_ && fin_) {  // 5
      assignmentDate();
      priorityLabel();
      kindLabel("External supplier");
      supplierLabel();
      pack(whenTransferred(
               {C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::TB_Fourn_Ext, C::TB_FicheClient}),
           {C::BT_Fourn_Int, C::TB_QuoiFaire});
    } else if (emp_ && !sup_ && !fin_ && !tr_) {  // 6
      assignmentDate();
      hide({C::L_Prior, C::DBComboFouExt, C::B_NewSuppl});
      out_.kind = 0;
      show({C::DBComboPriority, C::DBComboFourInt, C::B_NewClient});
      employeeLabel();
      opened();
      pack({C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::BT_Fourn_Int, C::TB_FicheClient,
            C::TB_QuoiFaire},
           {C::TB_Fourn_Ext});
    } else if (emp_ && !sup_ && fin_) {  // 7
      assignmentDate();
      priorityLabel();
      kindLabel("Service employee");
      // The second name form, with wider gaps, is used only when the request is neither
      // transferred nor planned.
      employeeLabel(!tr_ && !planned_);
      pack(whenTransferred(
               {C::TB_Transfert, C::TB_Req_Type, scheduleButton(), C::BT_Fourn_Int, C::TB_FicheClient}),
           {C::TB_Fourn_Ext, C::TB_QuoiFaire});
    } else {
      return;
    }
    // Only the seven listed states reach this line; the early returns leave the save button as the
    // window had it.
    out_[C::TB_Save].enabled = true;
  }

  void employeeStates() {
    // An employee always gets saving and the client card and loses the director's action buttons.
    // E1's packing shows TB_Req_Type again, and any other request stops after these lines.
    out_[C::TB_Save].enabled = true;
    show({C::TB_FicheClient});
    hide({C::TB_Transfert, C::TB_Req_Type, C::BT_Schedule, C::TB_Voir_Req_Sch, C::TB_QuoiFaire});
    if (emp_ && !sup_ && !fin_ && !tr_) {  // E1
      assignmentDate();
      priorityLabel();
      hide({C::DBComboPriority, C::DBComboFourInt, C::B_NewClient, C::DBComboFouExt, C::B_NewSuppl});
      employeeLabel();
      opened();
      pack({C::TB_Req_Type, C::BT_Fourn_Int, C::TB_FicheClient, C::TB_QuoiFaire}, {C::TB_Fourn_Ext});
    } else if (emp_ && !sup_ && fin_) {  // E2
      assignmentDate();
      priorityLabel();
      kindLabel("Service employee");
      employeeLabel();
      pack(whenTransferred({C::BT_Fourn_Int, C::TB_FicheClient}), {C::TB_Fourn_Ext});
    }
  }

  void receptionistRows() {
    // For a finished request the employee number decides whether an employee is assigned;
    // otherwise the last name decides.
    const bool noEmployee = fin_ ? in_.assLfNum.isEmpty() : !emp_;
    // Shared by every receptionist row: no saving, read-only grey work fields, and no pick lists
    // or execution controls.
    const auto every = [this] {
      out_[C::TB_Save].enabled = false;
      priorityLabel();
      hide({C::Exec, C::DateTimePickExec, C::DBComboPriority, C::DBComboFourEmpl, C::DBComboFourInt,
            C::B_NewClient, C::DBComboFouExt, C::B_NewSuppl});
      locked();
    };
    // The buttons not listed are hidden.
    const auto packOnly = [this](std::vector<C> buttons) {
      std::vector<C> others;
      // Covers TB_Transfert through TB_QuoiFaire only. The copy button comes before that range in
      // the enum, so its visibility stays with common rule 2.
      for (int i = static_cast<int>(C::TB_Transfert); i <= static_cast<int>(C::TB_QuoiFaire); ++i)
        if (std::find(buttons.begin(), buttons.end(), C(i)) == buttons.end()) out_[C(i)].visible = false;
      pack(std::move(buttons), {});
    };
    if (!emp_ && !sup_) {  // R1
      every();
      hide({C::DBEDateAssgn, C::L_Int_Ext, C::DBL_NAME, C::DBEFournisseurExt});
      packOnly(whenTransferred({C::TB_FicheClient}));
    } else if (sup_ && noEmployee && (fin_ || !tr_)) {  // R2
      every();
      assignmentDate();
      kindLabel("External supplier");
      supplierLabel();
      packOnly(whenTransferred({C::TB_Fourn_Ext, C::TB_FicheClient}));
    } else if (emp_ && !sup_) {  // R3
      every();
      assignmentDate();
      kindLabel("Service employee");
      employeeLabel();
      packOnly(whenTransferred({C::BT_Fourn_Int, C::TB_FicheClient}));
    }
  }

  // Under the role's states: no kind label yet; a director's pick list and
  // its button are the assignee's kind's.
  void openingBase() {
    hide({C::L_Int_Ext});
    // A director or administrator with at most one kind gets that kind's pick list and new-entry
    // button, and the internal ones when nobody is assigned. These defaults only survive where no
    // role state names the lists.
    if ((in_.role == u'D' || in_.role == u'A') && !(emp_ && sup_)) {
      show({C::DBComboFourInt, C::B_NewClient}, !sup_);
      show({C::DBComboFouExt, C::B_NewSuppl}, sup_);
    }
  }
  // Over them: a finished request shows whom it went to, nothing to choose;
  // the hour and minute come with a chosen date.
  void openingEnd() {
    if (fin_) {
      show({C::Exec});
      hide({C::DateTimePickExec});
      // The kind label is shown for exactly one kind; with both or neither it is hidden.
      show({C::L_Int_Ext}, emp_ != sup_);
      show({C::DBL_NAME}, emp_ && !sup_);
      show({C::DBEFournisseurExt}, sup_ && !emp_);
      if (emp_ && !sup_) {
        out_[C::L_Int_Ext].text = QStringLiteral("Service employee");
        // Unlike employeeText, this gives last and first name with two blanks and no service.
        out_[C::DBL_NAME].text = in_.assignLName + QStringLiteral("  ") + in_.assignFName;
      } else if (sup_ && !emp_) {
        out_[C::L_Int_Ext].text = QStringLiteral("External supplier");
        out_[C::DBEFournisseurExt].text = in_.supliName;
      }
      out_.kind = sup_ && !emp_ ? 1 : 0;
      show({C::L_Prior});
      hide({C::DBComboFourInt, C::DBComboFouExt, C::B_NewClient, C::B_NewSuppl, C::DBComboPriority,
            C::DBComboFourEmpl});
    }
    // Runs for every request at opening, so it also undoes common rule 4's showing of the hour
    // lists.
    hide({C::L_A, C::SpinHour, C::SpinMinute});
  }

  void commonRules() {
    if (fin_) {  // 1
      locked();
      hide({C::DBComboPriority, C::DBComboFourEmpl, C::DBComboFourInt, C::B_NewClient, C::DBComboFouExt,
            C::B_NewSuppl, C::DateTimePickExec});
      show({C::Exec});
      out_[C::Exec].text = detailMomentText(in_.dateExec);
    }
    // Keyed on TR_NO_SERV, not on the copy number that whenTransferred reads. A mark without a
    // number therefore shows the copy button with no place in the toolbar.
    if (in_.trNoServ.isEmpty()) {  // 2
      hide({C::BtSeeTrans, C::TB_VoirReqTrans});
      out_[C::L_Terminer].text = QStringLiteral("Finished on :");
    } else {
      show({C::BtSeeTrans, C::TB_VoirReqTrans});
      out_[C::L_Terminer].text = QStringLiteral("Transferred to:");
      out_[C::BtSeeTrans].text =
          QStringLiteral("Request transferred to the service :   %1 ,   %2").arg(in_.trNamSer, in_.trComSer);
    }
    // 3
    out_.pickerDate = in_.dateExec.julian > 0 ? QDate::fromJulianDay(in_.dateExec.julian) : QDate();
    const QChar role = in_.role;
    // An administrator gets the picker and hour lists even on a finished request, after rule 1
    // locked it; a director gets them only while the request is open.
    if ((role == u'D' && !fin_) || role == u'A') {  // 4
      hide({C::Exec, C::L_Int_Ext});
      show({C::DateTimePickExec, C::L_A, C::SpinHour, C::SpinMinute, C::DBComboFourEmpl});
      out_.focus = C::RichComent;
    } else if (role == u'E' && !fin_) {  // 5
      hide({C::Exec, C::DBComboFourEmpl});
      show({C::DateTimePickExec, C::L_A, C::SpinHour, C::SpinMinute});
      kindLabel("Service employee");
      out_.focus = C::RichComent;
    }
  }

  const StaffLayoutInput& in_;
  StaffLayout out_;
  bool emp_ = false, sup_ = false, fin_ = false, tr_ = false, planned_ = false;
};

// Reads the field's raw CP1252 text and converts it to Unicode.
QString field(const schema::RequestRow& row, std::string_view name) {
  return cp1252::toUnicode(std::string_view(row.text(name)));
}

}  // namespace

// SEE_REQ is truncated to int. SCHEDULE and PRIORITY stay doubles, so the exact comparisons in
// Rules and priorityCaption see the stored value.
StaffLayoutInput layoutInput(const schema::RequestRow& row, QChar role) {
  StaffLayoutInput in;
  in.role = role;
  in.assignLName = field(row, "ASSIGN_L_N");
  in.assignFName = field(row, "ASSIGN_F_N");
  in.assLfNum = field(row, "ASS_LF_NUM");
  in.service = field(row, "SERVICE");
  in.suppliNum = field(row, "SUPPLI_NUM");
  in.supliName = field(row, "SUPLI_NAME");
  in.trNumReq = field(row, "TR_NUM_REQ");
  in.trNoServ = field(row, "TR_NO_SERV");
  in.trNamSer = field(row, "TR_NAM_SER");
  in.trComSer = field(row, "TR_COM_SER");
  in.scheduNo = field(row, "SCHEDU_NO");
  in.seeReq = static_cast<int>(row.number("SEE_REQ"));
  in.schedule = row.number("SCHEDULE");
  in.priority = row.number("PRIORITY");
  in.dateExec = row.moment("DATE_EXEC");
  in.dateAssig = row.moment("DATE_ASSIG");
  return in;
}

// A fresh Rules on each call, so nothing carries over between calls here; lingering comes only
// from applying the sparse result.
StaffLayout resolveStaffLayout(const StaffLayoutInput& in) { return Rules(in).run(); }

QString detailDateText(xbase::DateTime m) {
  // A Julian day of 0 or less means no date and gives an empty string.
  return m.julian > 0 ? platform::formatDateTime(u"mmmmm dddd d, yyyy ", dayCount(m)) : QString();
}

QString detailTimeText(xbase::DateTime m) {
  return m.julian > 0 ? platform::formatDateTime(u"'at 'hh':'nn' Hrs'", dayCount(m)) : QString();
}

QString detailMomentText(xbase::DateTime m) {
  if (m.julian <= 0) return {};
  QString text = detailDateText(m);
  // Exact midnight (millis 0) shows the date alone. Any other time, even 1 ms past midnight, adds
  // the time after a blank; with the date's trailing blank that makes two blanks before "at".
  if (m.millis != 0) text += u' ' + detailTimeText(m);
  return text;
}

QString priorityCaption(double priority) {
  static const char* const texts[] = {"Immediate", "Urgent", "Normal", "Rejected"};
  // Only the exact values 0 to 3 index the table: 2.5, 4 or NaN give an empty string, which
  // priorityLabel reads as leaving the text alone.
  if (priority != 0 && priority != 1 && priority != 2 && priority != 3) return {};
  return QString::fromLatin1(texts[static_cast<int>(priority)]);
}

QString employeeText(const StaffLayoutInput& in, bool secondForm) {
  // First form: last name, one blank, first name, a comma and three blanks, then the service. The
  // second form doubles the gap between the names and uses five blanks after the comma.
  return in.assignLName + (secondForm ? QStringLiteral("  ") : QStringLiteral(" ")) + in.assignFName +
         (secondForm ? QStringLiteral(",     ") : QStringLiteral(",   ")) + in.service;
}

}  // namespace velm::requests
