#pragma once
// The rules of composing one work-order e-mail, without a screen: which
// template, form and recipient a mail opens with, its language, the checks
// before it is sent, the recipient chooser's lists and what a pick writes
// into the prepared log row.
//
// The prepared row keeps each address cut to its field; the mail goes to
// the full address, so the compose window keeps both (Recipients).
#include <QString>
#include <optional>

#include "mail/WorkOrder.h"
#include "shell/core/MailConfig.h"
#include "xbase/dataset.h"

namespace velm::mail {

// ---------------------------------------------------------------- presets

struct Preset {
  Form form = Form::Internal;
  bool formChoiceShown = false;  // the form choice is offered only for an external mail
  bool toSupplier = false;       // the recipient is the request's supplier, else its requester
  QString templateName;          // the preview's template
};
// `assigned`: the request's assignment (internal employee or external supplier).
Preset preset(Origin origin, Form assigned);
// The preview's template once the form has been chosen again.
QString formTemplate(Origin origin, Form chosen);

// ---------------------------------------------------------------- language

// French for a requester's CHK "Fr", English for "En"; an empty CHK takes
// the working language (0-5 French, 6-7 English). Any other CHK changes
// nothing: nullopt. A supplier mail passes the requester's CHK.
std::optional<bool> mailIsFrench(const QString& chk, int noLangue);

// ---------------------------------------------------------------- recipients

enum class Target { To, Cc };                              // EmailTarget "A", "C"
enum class ListBy { ByName, ByCompany, Suppliers, None };  // EmailListBy "Cl", "Co", "Fo", anything else

// The per-user setting "By " as read: absent gives "Co".
ListBy listByFromSetting(const std::optional<QString>& stored);

// The text of a person in the compose window's field.
QString clientText(ListBy list, const xbase::RowView& client);  // "Cl" or "Co" layout; empty otherwise
QString supplierPresetText(const xbase::RowView& supplier);     // SUPPL_NAME , ADRESS CITY [EMAIL]
QString supplierPickText(const xbase::RowView& supplier);       // SUPPL_NAME CITY [EMAIL]

// The full addresses the mail goes to; the row keeps them cut.
struct Recipients {
  QString to, cc;
};

// Writes the picked person into the prepared row (being inserted or
// edited) for the target and the kind of list, and the full address into
// `recipients`.
void writePick(xbase::Dataset& prepared, Target target, bool supplier, const xbase::RowView& picked,
               Recipients& recipients);
// Empties the copy of the prepared row.
void clearCopy(xbase::Dataset& prepared, Recipients& recipients);

struct PresetRecipient {
  QString toText;  // edtTo
  QString notice;  // shown when the requester or supplier is gone
};
// Fills the prepared row's recipient from the requester or the supplier of
// the preset. A missing row leaves To and the recipient fields empty and
// gives a notice: filling them from whatever row a table stood on would
// mail somebody else.
PresetRecipient presetRecipient(xbase::Dataset& prepared, const Preset& preset,
                                const xbase::RowView* requester, const xbase::RowView* supplier, ListBy list,
                                const QString& CompagnieUsager, const QString& NoCompagnieUsager,
                                Recipients& recipients);
QString requesterGoneNotice();
QString supplierGoneNotice();

// ---------------------------------------------------------------- send checks

// The strict address rule: well formed (EmailAddressIsValid) and one plain
// address the message can carry.
bool sendableAddress(const QString& address);

struct SendCheckInput {
  shell::MailConfig config;
  Form form = Form::Internal;
  QString toShown, ccShown;  // edtTo, edtCC
  Recipients addresses;
  // The prepared row's names.
  QString L_NAME, F_NAME, COMPAGNY, L_NAME_CC, F_NAME_CC, COMP_CC;
  QString EmailUsager;
};
enum class SendBlock { None, Settings, CcInvalid, ToInvalid, NoRecipient, SenderEmpty, SenderInvalid };
struct SendCheck {
  SendBlock block = SendBlock::None;
  QString text;
  bool warning = false;  // a warning box, else an information box
};
SendCheck checkSend(const SendCheckInput& in);
SendCheckInput sendCheckInput(const xbase::Dataset& prepared, const Recipients& addresses);

// ---------------------------------------------------------------- chooser

struct ChooserShowing {
  ListBy list = ListBy::None;
  bool supplierLabelShown = false;
  QString clientTag;  // the order of the client list; empty when none is prepared
};
// An external mail always opens on the suppliers, whatever was stored.
ChooserShowing chooserShowing(ListBy stored, bool external);

struct LabelChoice {
  ListBy list = ListBy::None;
  std::optional<QString> store;      // the per-user setting to write at once
  std::optional<QString> clientTag;  // the client list's new order; nullopt keeps it
};
// `supplierRequest`: the request goes to an external supplier.
LabelChoice labelChoice(ListBy clicked, Target target, bool supplierRequest);

// OK: the active list's current row into the prepared row; the text the
// compose window's field shows.
QString chooserOk(xbase::Dataset& prepared, Target target, ListBy list, const xbase::RowView& current,
                  Recipients& recipients);
// Cancel: only the copy from a client list is emptied; true when it was.
bool chooserCancel(xbase::Dataset& prepared, Target target, ListBy list, Recipients& recipients);

}  // namespace velm::mail
