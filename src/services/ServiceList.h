#pragma once
// The service list's modes and the service card's decisions: what each
// screen code shows, what a chosen service hands over, and what the card's
// save and close do in each of its modes.
#include <QString>
#include <cstdint>

#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "xbase/dataset.h"

namespace velm::services {

// ------------------------------------------------------------------ the list

// What the list shows in one screen code (CodeEcran 1 to 6).
struct ListLook {
  const char* heading;
  std::uint32_t titleColour;  // RGB
  bool gridTitlesOnly;        // the colour goes to the grid's titles only
  bool print, remove, add, modify, ok, transfer, staff, planned, models;
};
// The look of a screen code; an unknown one is looked as the management list.
const ListLook& listLook(int codeEcran);

// Whether showing the list in this screen code takes its current service.
bool takesServiceOnShow(int codeEcran);
// Whether closing the list in this screen code shows the main menu again.
bool menuOnClose(int codeEcran);

// A service as the list's current row gives it.
struct ServiceValues {
  QString code, name, supplierName;
};
ServiceValues currentService(const xbase::Dataset& services);

// Showing the list: CodeService and NomService (cut to 40 characters).
void showService(shell::AppState& state, const ServiceValues& service);
// Choosing a service: CodeService, CodeServiceDemande, CompagnieService and NomService.
void chooseService(shell::AppState& state, const ServiceValues& service);

// The CLIENT_NUM of the newest request of the service that is still in its
// list (SEE_REQ < 8), as the request list opens on it; empty when none.
schema::RuleResult<QString> newestRequester(const QString& folder, const QString& code);

// ------------------------------------------------------------------ the card

enum class CardMode { New, Modify, Delete, First };
// From ModeEdition: "N", "M", "D", "P"; anything else is Modify.
CardMode cardMode(const QString& modeEdition);

// The mandatory fields left empty (the red marks).
struct CardMarks {
  bool name = false, company = false, code = false;
  bool any() const { return name || company || code; }
  bool all() const { return name && company && code; }
};
CardMarks cardMarks(const QString& name, const QString& company, const QString& code);

inline const QString kFirstServiceCode = QStringLiteral("A01");
inline const QString kCreateQuestion =
    QStringLiteral("Would you like to create the new\r\nservice before quitting?");
inline const QString kSaveQuestion =
    QStringLiteral("Would you like to save the modifications\r\nbefore quitting?");
// The refusal to leave the first-run card's service card without a service.
QString firstServiceRequired(const QString& code);
// The warning asked before a service is deleted.
QString deleteQuestion(const QString& serviceName);

// What closing a new service's card does.
enum class NewCloseStep {
  Drop,       // nothing typed: the new row goes, the card closes
  Refuse,     // show `text`, the card stays
  AskCreate,  // ask kCreateQuestion: Yes creates, No declines
};
struct NewCloseDecision {
  NewCloseStep step;
  QString text;
};
// `refusal`: what codeRefusal() says of the code.
NewCloseDecision decideNewClose(CardMarks marks, const QString& refusal);

// Declining the creation on close: the first service may not be declined
// (First mode, or the code "A01" typed in New); otherwise the card closes.
bool mayDeclineCreation(CardMode mode, const QString& code);

}  // namespace velm::services
