/*
 * Implements the compose rules as free functions over a prepared xbase::Dataset row and a
 * Recipients pair that callers pass together, because every recipient write goes to both. preset
 * and formTemplate choose the preview template from the origin and the form. presetRecipient and
 * chooserOk both go through writePick, which fills either the To or the copy fields of the row and
 * puts the full address in Recipients. checkSend takes a SendCheckInput, which sendCheckInput
 * partly builds from that same row and Recipients, and returns the first check that blocks. The
 * chooser functions decide which list opens, what a label click stores, and what OK or Cancel do
 * to the row.
 */
#include "mail/Compose.h"

#include "net/MimeWriter.h"
#include "xbase/fieldtext.h"

namespace velm::mail {

namespace {

void put(xbase::Dataset& ds, const char* name, const QString& value) { ds.setText(name, value); }

// Empties every To-side field that writePick can write for either a client or a supplier pick, so
// no CLIENT_NUM or CUST_NO is left over from an earlier pick. The copy fields, COMP_DE, COMP_NU_DE
// and recipients.cc keep their values.
void clearRecipient(xbase::Dataset& prepared, Recipients& recipients) {
  for (const char* f :
       {"F_NAME", "L_NAME", "COMPAGNY", "COMP_NUMB", "ADR_EMAIL", "CLIENT_NUM", "CUSTOMER", "CUST_NO"})
    put(prepared, f, {});
  recipients.to.clear();
}

QString invalidText(Form form, const QString& last, const QString& first, const QString& company,
                    const QString& address) {
  if (form == Form::External)
    return QStringLiteral(
               "Your email can't be sent to\r\n %1 %2 at %3.\r\n\r\nThe email address is not valid !\r\n\r\n "
               "  %4")
        .arg(last, first, company, address);
  return QStringLiteral("Your email can't be sent to %1 %2.\r\n\r\nThe email address is not valid !\r\n   %3")
      .arg(last, first, address);
}

}  // namespace

// ---------------------------------------------------------------- presets

Preset preset(Origin origin, Form assigned) {
  // Both formChoiceShown and toSupplier follow the assignment alone; origin only picks the
  // template.
  const bool ny = origin == Origin::NewRequest, ext = assigned == Form::External;
  Preset p;
  p.form = assigned;
  p.formChoiceShown = ext;
  p.toSupplier = ext;
  // Staff-request openings are the _0 templates, which formTemplate never returns. So
  // StaffRequest/Internal opens on ClientEmailEx_0.frf, but choosing Internal again gives
  // ClientEmailEx_1.frf. For a new request the opening and the re-chosen template agree.
  p.templateName = ny ? (ext ? "ClientReqEmailFournExt.frf" : "ClientReqEmail.frf")
                      : (ext ? "ClientEmailFourEx_0.frf" : "ClientEmailEx_0.frf");
  return p;
}

QString formTemplate(Origin origin, Form chosen) {
  const bool ext = chosen == Form::External;
  if (origin == Origin::NewRequest) return ext ? "ClientReqEmailFournExt.frf" : "ClientReqEmail.frf";
  return ext ? "ClientReqEmailFourEx.frf" : "ClientEmailEx_1.frf";
}

// ---------------------------------------------------------------- language

std::optional<bool> mailIsFrench(const QString& chk, int noLangue) {
  // Trimming makes a blank CHK count as empty: "  " with noLangue 7 gives English. The match is
  // exact and case-sensitive, so "fr" falls through to nullopt. For an empty CHK, noLangue 5 gives
  // true and 6 gives false.
  const QString c = chk.trimmed();
  if (c == u"En") return false;
  if (c == u"Fr") return true;
  if (c.isEmpty()) return noLangue <= 5;
  return std::nullopt;
}

// ---------------------------------------------------------------- recipients

ListBy listByFromSetting(const std::optional<QString>& stored) {
  // Only an absent setting falls back to by-company. A stored value other than "Cl" or "Co",
  // including an empty string, gives None, and then no client list is prepared.
  if (!stored) return ListBy::ByCompany;
  if (*stored == u"Cl") return ListBy::ByName;
  if (*stored == u"Co") return ListBy::ByCompany;
  return ListBy::None;
}

QString clientText(ListBy list, const xbase::RowView& c) {
  if (list == ListBy::ByName)
    return xbase::textOrEmpty(c, "L_NAME") + "  " + xbase::textOrEmpty(c, "F_NAME") + " ,  " +
           xbase::textOrEmpty(c, "COMPAGNY") + "  [" + xbase::textOrEmpty(c, "EMAIL") + "]";
  if (list == ListBy::ByCompany)
    return xbase::textOrEmpty(c, "COMPAGNY") + " ,  " + xbase::textOrEmpty(c, "L_NAME") + "  " +
           xbase::textOrEmpty(c, "F_NAME") + "  [" + xbase::textOrEmpty(c, "EMAIL") + "]";
  return {};
}

QString supplierPresetText(const xbase::RowView& s) {
  return xbase::textOrEmpty(s, "SUPPL_NAME") + " ,  " + xbase::textOrEmpty(s, "ADRESS") + "   " +
         xbase::textOrEmpty(s, "CITY") + "  [" + xbase::textOrEmpty(s, "EMAIL") + "]";
}

// Unlike supplierPresetText, this leaves out ADRESS and the comma.
QString supplierPickText(const xbase::RowView& s) {
  return xbase::textOrEmpty(s, "SUPPL_NAME") + "  " + xbase::textOrEmpty(s, "CITY") + "  [" +
         xbase::textOrEmpty(s, "EMAIL") + "]";
}

// The Cc branch writes the four copy fields for either kind of row, taking the company from
// SUPPL_NAME for a supplier. The To branch writes CUSTOMER/CUST_NO only for a supplier and
// CLIENT_NUM only for a client; fields of the other kind are left as they were.
void writePick(xbase::Dataset& prepared, Target target, bool supplier, const xbase::RowView& p,
               Recipients& recipients) {
  // The address is read once for both uses. The row field may cut it to its width, while
  // Recipients keeps it whole.
  const QString email = xbase::textOrEmpty(p, "EMAIL");
  if (target == Target::Cc) {
    put(prepared, "L_NAME_CC", xbase::textOrEmpty(p, "L_NAME"));
    put(prepared, "F_NAME_CC", xbase::textOrEmpty(p, "F_NAME"));
    put(prepared, "COMP_CC", xbase::textOrEmpty(p, supplier ? "SUPPL_NAME" : "COMPAGNY"));
    put(prepared, "EMAI_CC", email);
    recipients.cc = email;
    return;
  }
  put(prepared, "L_NAME", xbase::textOrEmpty(p, "L_NAME"));
  put(prepared, "F_NAME", xbase::textOrEmpty(p, "F_NAME"));
  put(prepared, "ADR_EMAIL", email);
  if (supplier) {
    put(prepared, "COMPAGNY", xbase::textOrEmpty(p, "SUPPL_NAME"));
    put(prepared, "COMP_NUMB", xbase::textOrEmpty(p, "SUP_NUM"));
    put(prepared, "CUSTOMER", xbase::textOrEmpty(p, "SUPPL_NAME"));
    put(prepared, "CUST_NO", xbase::textOrEmpty(p, "SUP_NUM"));
  } else {
    put(prepared, "COMPAGNY", xbase::textOrEmpty(p, "COMPAGNY"));
    put(prepared, "COMP_NUMB", xbase::textOrEmpty(p, "COMP_NUMB"));
    put(prepared, "CLIENT_NUM", xbase::textOrEmpty(p, "CLIENT_NUM"));
  }
  recipients.to = email;
}

// Mirrors the Cc branch of writePick field by field, so a later copy pick overwrites exactly what
// this empties.
void clearCopy(xbase::Dataset& prepared, Recipients& recipients) {
  for (const char* f : {"L_NAME_CC", "F_NAME_CC", "COMP_CC", "EMAI_CC"}) put(prepared, f, {});
  recipients.cc.clear();
}

QString requesterGoneNotice() {
  return QStringLiteral(
      "The requester of this request is no longer in the client list.\r\nChoose the recipient.");
}
QString supplierGoneNotice() {
  return QStringLiteral(
      "The supplier of this request is no longer in the supplier list.\r\nChoose the recipient.");
}

// preset.toSupplier decides which row is used, and the other pointer is not read. A null row
// clears the To side instead of writing. COMP_DE and COMP_NU_DE are written only for a requester.
// The supplier text ignores `list`.
PresetRecipient presetRecipient(xbase::Dataset& prepared, const Preset& preset,
                                const xbase::RowView* requester, const xbase::RowView* supplier, ListBy list,
                                const QString& CompagnieUsager, const QString& NoCompagnieUsager,
                                Recipients& recipients) {
  PresetRecipient out;
  if (preset.toSupplier) {
    if (!supplier) {
      clearRecipient(prepared, recipients);
      out.notice = supplierGoneNotice();
      return out;
    }
    writePick(prepared, Target::To, true, *supplier, recipients);
    out.toText = supplierPresetText(*supplier);
    return out;
  }
  if (!requester) {
    clearRecipient(prepared, recipients);
    out.notice = requesterGoneNotice();
    return out;
  }
  writePick(prepared, Target::To, false, *requester, recipients);
  put(prepared, "COMP_DE", CompagnieUsager);
  put(prepared, "COMP_NU_DE", NoCompagnieUsager);
  out.toText = clientText(list, *requester);
  return out;
}

// ---------------------------------------------------------------- send checks

bool sendableAddress(const QString& address) {
  return shell::EmailAddressIsValid(address) && net::isPlainAddress(address);
}

// Only the addresses and the six names are filled. config, form, toShown, ccShown and EmailUsager
// keep their defaults until the caller sets them.
SendCheckInput sendCheckInput(const xbase::Dataset& prepared, const Recipients& addresses) {
  SendCheckInput in;
  in.addresses = addresses;
  in.L_NAME = xbase::textOrEmpty(prepared, "L_NAME");
  in.F_NAME = xbase::textOrEmpty(prepared, "F_NAME");
  in.COMPAGNY = xbase::textOrEmpty(prepared, "COMPAGNY");
  in.L_NAME_CC = xbase::textOrEmpty(prepared, "L_NAME_CC");
  in.F_NAME_CC = xbase::textOrEmpty(prepared, "F_NAME_CC");
  in.COMP_CC = xbase::textOrEmpty(prepared, "COMP_CC");
  return in;
}

// Settings are checked before anything about recipients, so a bad configuration blocks even with
// no recipient. The warning flag is set only for Settings and SenderEmpty.
SendCheck checkSend(const SendCheckInput& in) {
  if (auto warning = shell::CheckEMailSMTP(in.config)) return {SendBlock::Settings, *warning, true};
  // To counts as given when the field's shown text is non-empty, but its validity is judged on
  // addresses.to. A valid address behind an empty field still gives NoRecipient.
  const bool toShown = !in.toShown.isEmpty();
  if (toShown && sendableAddress(in.addresses.to)) {
    // The copy is checked only when its field shows text, so an invalid cc address behind an empty
    // Cc field passes.
    if (!in.ccShown.isEmpty() && !sendableAddress(in.addresses.cc))
      return {SendBlock::CcInvalid,
              invalidText(in.form, in.L_NAME_CC, in.F_NAME_CC, in.COMP_CC, in.addresses.cc)};
    if (in.EmailUsager.trimmed().isEmpty())
      return {SendBlock::SenderEmpty,
              QStringLiteral(
                  "Your \"client's form\" doesn't contain an email address\r\nto receive the answers."),
              true};
    if (!sendableAddress(in.EmailUsager))
      return {SendBlock::SenderInvalid,
              QStringLiteral("Your email can't be sent.\r\nThe sender's email address is not valid !")};
    return {};
  }
  if (toShown)
    return {SendBlock::ToInvalid, invalidText(in.form, in.L_NAME, in.F_NAME, in.COMPAGNY, in.addresses.to)};
  return {SendBlock::NoRecipient,
          QStringLiteral("Your email can't be sent.\r\nYou have not specified an email recipient !")};
}

// ---------------------------------------------------------------- chooser

ChooserShowing chooserShowing(ListBy stored, bool external) {
  // An external mail ignores the stored list and leaves clientTag empty.
  ChooserShowing s;
  if (external) {
    s.list = ListBy::Suppliers;
    s.supplierLabelShown = true;
    return s;
  }
  s.list = stored;
  if (stored == ListBy::ByName) s.clientTag = QStringLiteral("LFCNU_NAME");
  if (stored == ListBy::ByCompany) s.clientTag = QStringLiteral("COMP_FNAME");
  // This only maps a stored Suppliers to None; its tag was already left empty above.
  if (stored == ListBy::Suppliers) s.list = ListBy::None;  // never stored: no list prepared
  return s;
}

// store is set only for the two client lists, so clicking Suppliers or None changes neither the
// setting nor the order.
LabelChoice labelChoice(ListBy clicked, Target target, bool supplierRequest) {
  LabelChoice c;
  c.list = clicked;
  switch (clicked) {
    case ListBy::ByName:
      c.store = QStringLiteral("Cl");
      c.clientTag = QStringLiteral("LFCNU_NAME");
      break;
    case ListBy::ByCompany:
      c.store = QStringLiteral("Co");
      // The copy list stays ordered by name; a supplier mail's list keeps its order.
      if (!supplierRequest)
        c.clientTag = target == Target::To ? QStringLiteral("COMP_FNAME") : QStringLiteral("LFCNU_NAME");
      break;
    case ListBy::Suppliers:
    case ListBy::None:
      break;
  }
  return c;
}

QString chooserOk(xbase::Dataset& prepared, Target target, ListBy list, const xbase::RowView& current,
                  Recipients& recipients) {
  // With no list there is no current row to write; the row and Recipients stay unchanged.
  if (list == ListBy::None) return {};
  const bool supplier = list == ListBy::Suppliers;
  writePick(prepared, target, supplier, current, recipients);
  return supplier ? supplierPickText(current) : clientText(list, current);
}

bool chooserCancel(xbase::Dataset& prepared, Target target, ListBy list, Recipients& recipients) {
  // To, the supplier list and None return false without touching the row.
  if (target != Target::Cc || (list != ListBy::ByName && list != ListBy::ByCompany)) return false;
  clearCopy(prepared, recipients);
  return true;
}

}  // namespace velm::mail
