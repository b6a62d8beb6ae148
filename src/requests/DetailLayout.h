#pragma once
// What the staff detail shows of one request, by the user's role and the
// request's state: which controls are shown, editable or grey, several
// captions and the order of the toolbar buttons that vary. One pass gives a
// sparse set: a property the rules do not name keeps what the window holds,
// so the layout of the previous request lingers where the rules are silent.
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "schema/RequestRules.h"

namespace velm::requests {

enum class DetailControl {
  // priority line
  DBComboPriority,
  L_Prior,
  // kind of assignee
  DBComboFourEmpl,
  L_Int_Ext,
  // assigned to, assigned on
  DBComboFourInt,
  DBComboFouExt,
  DBL_NAME,
  DBEFournisseurExt,
  B_NewClient,
  B_NewSuppl,
  DBEDateAssgn,
  // execution
  L_Terminer,
  Exec,
  DateTimePickExec,
  L_A,
  SpinHour,
  SpinMinute,
  // work fields
  DB_Time,
  DBSpinTimeDoM,
  DB_TimeDeplace,
  SpiTra_M,
  DBCheckCharge,
  RichComent,
  BtSeeTrans,
  TB_Save,
  // the toolbar buttons that vary, in packing order
  TB_VoirReqTrans,
  TB_Transfert,
  TB_Req_Type,
  BT_Schedule,
  TB_Voir_Req_Sch,
  TB_Fourn_Ext,
  BT_Fourn_Int,
  TB_FicheClient,
  TB_QuoiFaire,
  Count
};
inline constexpr int kDetailControlCount = static_cast<int>(DetailControl::Count);

struct ControlProps {
  std::optional<bool> visible, enabled, readOnly;
  std::optional<bool> silver;  // grey when locked, white when open
  std::optional<QString> text;
  std::optional<int> left;  // toolbar buttons: their place, left to right
  bool operator==(const ControlProps&) const = default;
};

// What the layout reads of the request (values being edited count).
struct StaffLayoutInput {
  QChar role;  // StatutUsager: 'A', 'D', 'E' or 'R'
  QString assignLName, assignFName, assLfNum, service, suppliNum, supliName;
  QString trNumReq, trNoServ, trNamSer, trComSer, scheduNo;
  int seeReq = 1;
  double schedule = 0;  // 1 planned, 0 not
  double priority = 2;
  xbase::DateTime dateExec, dateAssig;
  // The window's showing, not a later pass after a choice or a save: a
  // director's pick lists are those of the assignee's kind, a finished
  // request names its assignee, and the hour lists wait for a chosen date.
  bool opening = false;
};
StaffLayoutInput layoutInput(const schema::RequestRow& row, QChar role);

struct StaffLayout {
  std::array<ControlProps, kDetailControlCount> props;
  std::optional<int> kind;  // the kind chooser: 0 service employee, 1 external supplier
  std::optional<DetailControl> focus;
  QDate pickerDate;  // the execution date picker: DATE_EXEC's date, null when empty
  // The toolbar buttons that took part in the packing, in order; empty when
  // the request fits no state of the role (the toolbar stays as it was).
  std::vector<DetailControl> packed;

  ControlProps& operator[](DetailControl c) { return props[static_cast<std::size_t>(c)]; }
  const ControlProps& operator[](DetailControl c) const { return props[static_cast<std::size_t>(c)]; }
};

StaffLayout resolveStaffLayout(const StaffLayoutInput& in);

// The detail's formats for a moment: "December Saturday 12, 2026 " and
// "at 14:30 Hrs".
QString detailDateText(xbase::DateTime moment);
QString detailTimeText(xbase::DateTime moment);
// Date, then the time after a blank unless it is midnight; empty for no date.
QString detailMomentText(xbase::DateTime moment);

// Texts the layout and the detail share.
QString priorityCaption(double priority);  // empty outside 0..3
QString employeeText(const StaffLayoutInput& in, bool secondForm);

}  // namespace velm::requests
