#pragma once
// Which mails of the log `email` a user sees, in which order, and what the
// log window shows of one.
//
// Conditions are values, built into a predicate: supplier mails are those
// with a CUST_NO, the others those without (a text comparison with "0"
// would miss every supplier number, as they all begin with "0").
#include <QList>
#include <QString>

#include "xbase/predicate.h"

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

}  // namespace velm::mail
