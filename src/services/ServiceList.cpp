/*
 * Holds the service list's and service card's decisions as plain functions, apart from any widget:
 * the look of each screen code, the values a chosen service hands to the shared AppState, the
 * requester a service's request list opens on, and what closing a new service's card must do. Most
 * functions only combine their arguments. newestRequester alone reads a table, the service's REQ
 * file, inside schema::attempt, so a missing or unreadable file comes back as a fault.
 */
#include "services/ServiceList.h"

#include "platform/paths.h"
#include "schema/datafolder.h"
#include "xbase/table.h"
#include "xbase/tag_ordering.h"

namespace velm::services {

namespace {

//                  heading                                                              colour    titles
//                  print  remove add    modify ok     transfer staff planned models
const ListLook kLooks[] = {
    {"Select the service for which you wish to administer the staff", 0xd8cd83, false, true, false, false,
     false, false, false, true, false, false},
    {"Administration of services", 0xcd9c9c, false, true, true, true, true, false, false, false, false,
     false},
    {" Select the service to which you wish to transfer the request", 0xcd9c9c, true, false, false, false,
     false, false, true, false, false, false},
    {" Select the service", 0xded8ab, false, false, false, false, false, true, false, false, false, false},
    {" Select the service!", 0xeaf5f7, false, false, false, false, false, false, false, false, true, false},
    {" Select the service to administrate the requests", 0xfbf9d2, false, false, false, false, false, false,
     false, false, false, true},
};

}  // namespace

const ListLook& listLook(int codeEcran) {
  // Codes outside 1 to 6, for example 0, fall back to entry 2, the administration list.
  if (codeEcran < 1 || codeEcran > 6) return kLooks[1];
  return kLooks[codeEcran - 1];
}

// Only screen code 3, the transfer list, neither takes the current service on show nor brings the
// menu back on close.
bool takesServiceOnShow(int codeEcran) { return codeEcran != 3; }
bool menuOnClose(int codeEcran) { return codeEcran != 3; }

ServiceValues currentService(const xbase::Dataset& services) {
  // A closed or empty dataset gives three empty strings.
  if (!services.isOpen() || services.isEmpty()) return {};
  return {services.text("CODE_SER"), services.text("SERVIC_NAM"), services.text("SUPPLI_NAM")};
}

void showService(shell::AppState& s, const ServiceValues& v) {
  s.CodeService = v.code;
  // Only the first 40 characters are kept: a 45-character name loses its last 5.
  s.NomService = v.name.left(40);
}

void chooseService(shell::AppState& s, const ServiceValues& v) {
  showService(s, v);
  s.CodeServiceDemande = v.code;
  s.CompagnieService = v.supplierName;
}

schema::RuleResult<QString> newestRequester(const QString& folder, const QString& code) {
  return schema::attempt([&]() -> QString {
    // The table is the trimmed code followed by REQ; a missing file throws inside attempt and
    // becomes the fault.
    auto t = xbase::Table::open(schema::fileIn(folder, code.trimmed().toStdString() + "REQ.dbf"));
    const int state = t->requireField("SEE_REQ"), client = t->requireField("CLIENT_NUM"),
              number = t->requireField("NO1");
    // Highest number first, as the list sorts; the table is small enough
    // to read whole, and no tag is needed for it.
    QString best, bestClient;
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView r = s.view();
      const auto seen = r.number(state);
      // Deleted requests and those with SEE_REQ of 8 or more are skipped; a row whose SEE_REQ
      // holds no number is kept.
      if (r.deleted() || (seen && *seen >= 8)) continue;
      const QString no = r.text(number);
      // NO1 is compared as text, which follows numeric order only while every NO1 has the same
      // zero-padded width. Example: 000001, 000003 and 000002 give 000003's client.
      if (best.isEmpty() || no > best) {
        best = no;
        bestClient = r.text(client);
      }
    }
    return bestClient;
  });
}

CardMode cardMode(const QString& m) {
  if (m == QLatin1String("N")) return CardMode::New;
  if (m == QLatin1String("D")) return CardMode::Delete;
  if (m == QLatin1String("P")) return CardMode::First;
  // Any other text, including an empty one, is Modify.
  return CardMode::Modify;
}

CardMarks cardMarks(const QString& name, const QString& company, const QString& code) {
  return {name.trimmed().isEmpty(), company.trimmed().isEmpty(), code.trimmed().isEmpty()};
}

QString firstServiceRequired(const QString& code) {
  return QStringLiteral(
             "The creation of the first service is required !\r\n\r\nYou must save this first service "
             "\"%1\"\r\nbefore quitting this module.\r\n")
      .arg(code);
}

QString deleteQuestion(const QString& serviceName) {
  return QStringLiteral(
             " WARNING! All the work orders concerning the service\r\n %1 will be deleted!\r\n\r\n Would you "
             "still like to proceed with the deletion of this service?\r\n")
      .arg(serviceName);
}

NewCloseDecision decideNewClose(CardMarks marks, const QString& refusal) {
  // All three marks mean nothing was typed, so the new row is dropped even when the code has a
  // refusal.
  if (marks.all()) return {NewCloseStep::Drop, {}};
  if (marks.any())
    return {NewCloseStep::Refuse, QStringLiteral("The fields marked with a red X\r\nmust not be empty!\r\n")};
  // Empty fields are reported before the code's refusal; the creation question comes only when
  // both are clear.
  if (!refusal.isEmpty()) return {NewCloseStep::Refuse, refusal};
  return {NewCloseStep::AskCreate, kCreateQuestion};
}

bool mayDeclineCreation(CardMode mode, const QString& code) {
  // The code is trimmed first, so " A01 " may not be declined either.
  return mode != CardMode::First && code.trimmed() != kFirstServiceCode;
}

}  // namespace velm::services
