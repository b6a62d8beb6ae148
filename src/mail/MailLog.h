#pragma once
// Which mails of the log `email` a user sees, in which order, and what the
// log window shows of one.
//
// Conditions are values, built into a predicate: supplier mails are those
// with a CUST_NO, the others those without (a text comparison with "0"
// would miss every supplier number, as they all begin with "0").
#include <QByteArray>
#include <QList>
#include <QString>

#include "schema/outcome.h"
#include "xbase/predicate.h"
#include "xbase/table.h"

namespace velm::mail {

enum class LogOrder { SendDate, Companies, Clients, Suppliers };

struct LogScope {
  QChar role;           // StatutUsager
  QString CodeService;  // the service in work
  QString NoClient;     // the logged-in user
};

struct LogLookup {
  enum Kind { None, Company, Client, Supplier } kind = None;
  QString key;  // CUST_NUM, CLIENT_NUM or SUP_NUM
};

struct LogCondition {
  enum Kind { Equals, HasSupplier, NoSupplier } kind = Equals;
  QString field, value;
  bool operator==(const LogCondition&) const = default;
};

// The orders offered: an employee gets no supplier order.
QList<LogOrder> logOrders(QChar role);
QString logOrderText(LogOrder order);
QString logOrderTag(LogOrder order);

// What the role sees at all, then what the order and the lookup narrow it to.
QList<LogCondition> logBase(const LogScope& scope);
QList<LogCondition> logConditions(const LogScope& scope, LogOrder order, const LogLookup& lookup = {});
xbase::Predicate logPredicate(const QList<LogCondition>& conditions, const xbase::Schema& schema);

// The window's texts.
QString logTitle(QChar role, const QString& NomService);
QString logToCaption(int noLangue);  // "At :" or "À :"

// The grid's columns of an order, in their order.
struct LogColumn {
  const char* field;
  int widthChars;
  const char* title;
};
QList<LogColumn> logColumns(LogOrder order);

// The lookup an order offers: its table, tag, key field, label, drop-down
// columns, and what the box shows of the chosen row. None for the send date.
struct LogLookupTable {
  LogLookup::Kind kind = LogLookup::None;
  const char *table = "", *tag = "", *key = "";
  QString label;  // L_Choix
  QList<LogColumn> columns;
};
LogLookupTable logLookupTable(LogOrder order);
QString logLookupText(LogLookup::Kind kind, const xbase::RowView& row);

// The header over the shown mail.
struct LogHeader {
  QString from, object, to, cc;
};
LogHeader logHeader(const xbase::RowView& mail);

// The files the window writes in the report folder: the mail it shows and
// the mail it hands to the default browser. "EmptyPage.HTML" there is read,
// never written.
inline constexpr char kShownPage[] = "Resultat2.htm";
inline constexpr char kOpenedPage[] = "Resultat1.htm";
inline constexpr char kEmptyPage[] = "EmptyPage.HTML";
inline constexpr char kDeleteQuestion[] = "Would you like to delete this email?";

// Writes `page` (the stored bytes) as `name` into `folder`; a file that
// cannot be created is tried once more. Gives back the file's path.
schema::RuleResult<QString> writeLogPage(const QString& folder, const char* name, const QByteArray& page);

}  // namespace velm::mail
