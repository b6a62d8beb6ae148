/*
 * Turns a user's role, service, chosen order and lookup into conditions on the mail log, then into
 * a predicate, and supplies the texts, grid columns, lookup tables and header the log window
 * shows. The functions that check roles give 'A' and 'E' their own rules and treat every other
 * letter alike. logConditions starts from logBase only when there is no lookup; each lookup builds
 * its own list. writeLogPage writes a mail's page bytes as a file in a given folder.
 */
#include "mail/MailLog.h"

#include <QFile>

#include "xbase/fieldtext.h"

namespace velm::mail {

namespace {

using xbase::Predicate;

LogCondition eq(const char* field, const QString& value) { return {LogCondition::Equals, field, value}; }
// Keeps only mails whose CUST_NO is empty.
const LogCondition kNoSupplier{LogCondition::NoSupplier, "CUST_NO", {}};

bool employee(QChar role) { return role == u'E'; }
bool administrator(QChar role) { return role == u'A'; }

}  // namespace

QList<LogOrder> logOrders(QChar role) {
  // An employee gets every order but Suppliers.
  if (employee(role)) return {LogOrder::SendDate, LogOrder::Companies, LogOrder::Clients};
  return {LogOrder::SendDate, LogOrder::Companies, LogOrder::Clients, LogOrder::Suppliers};
}

QString logOrderText(LogOrder order) {
  switch (order) {
    case LogOrder::SendDate:
      return QStringLiteral(" Send date (all emails)");
    case LogOrder::Companies:
      return QStringLiteral(" Customer companies");
    case LogOrder::Clients:
      return QStringLiteral(" Clients");
    case LogOrder::Suppliers:
      return QStringLiteral(" External suppliers");
  }
  return {};
}

QString logOrderTag(LogOrder order) {
  switch (order) {
    case LogOrder::SendDate:
      return QStringLiteral("NO_EMAIL");
    case LogOrder::Companies:
    // Companies and Suppliers share the COMP_FNAME tag and differ only in their conditions.
    case LogOrder::Suppliers:
      return QStringLiteral("COMP_FNAME");
    case LogOrder::Clients:
      return QStringLiteral("NOM_PRE");
  }
  return {};
}

QList<LogCondition> logBase(const LogScope& s) {
  // No conditions at all, so the administrator sees every mail of every service.
  if (administrator(s.role)) return {};
  // An employee sees only the mails he sent, within the service.
  if (employee(s.role)) return {eq("CLI_NUM_DE", s.NoClient), eq("SERVICE_NU", s.CodeService)};
  return {eq("SERVICE_NU", s.CodeService)};
}

QList<LogCondition> logConditions(const LogScope& s, LogOrder order, const LogLookup& lookup) {
  QList<LogCondition> c;
  const bool admin = administrator(s.role), emp = employee(s.role);
  switch (lookup.kind) {
    case LogLookup::None:
      c = logBase(s);
      // The company and client orders drop supplier mails and the supplier order keeps only those;
      // SendDate keeps both kinds.
      if (order == LogOrder::Companies || order == LogOrder::Clients) c << kNoSupplier;
      if (order == LogOrder::Suppliers) c << LogCondition{LogCondition::HasSupplier, "CUST_NO", {}};
      return c;
    case LogLookup::Company:
      // The list does not start from logBase, so an administrator looking up Acme gets mails of
      // other services and supplier mails too: mails 1, 2 and 3 of the small log.
      c << eq("COMP_NUMB", lookup.key);
      // An administrator's company keeps the supplier mails too.
      if (!admin) c << kNoSupplier << eq("SERVICE_NU", s.CodeService);
      if (emp) c << eq("CLI_NUM_DE", s.NoClient);
      return c;
    case LogLookup::Client:
      if (emp)
        return {eq("SERVICE_NU", s.CodeService), eq("CLI_NUM_DE", s.NoClient), kNoSupplier,
                eq("CLIENT_NUM", lookup.key)};
      // An administrator's client lookup spans all services.
      c << eq("CLIENT_NUM", lookup.key) << kNoSupplier;
      if (!admin) c << eq("SERVICE_NU", s.CodeService);
      return c;
    case LogLookup::Supplier:
      // Not offered to an employee; were it asked, his own mails only.
      c << eq("CUST_NO", lookup.key);
      if (!admin) c << eq("SERVICE_NU", s.CodeService);
      if (emp) c << eq("CLI_NUM_DE", s.NoClient);
      return c;
  }
  return c;
}

Predicate logPredicate(const QList<LogCondition>& conditions, const xbase::Schema& schema) {
  // Starting from always means an empty list, such as an administrator's SendDate without a
  // lookup, keeps every mail; each condition is ANDed on.
  Predicate p = Predicate::always();
  for (const LogCondition& c : conditions) {
    const std::string f = c.field.toStdString();
    switch (c.kind) {
      case LogCondition::Equals:
        // An empty key (no service, no user) matches nothing.
        p = std::move(p) && Predicate::equals(schema, f, c.value.toStdString());
        break;
      case LogCondition::HasSupplier:
        // emptyMatchesEmpty makes an empty field equal the empty value; negated, this keeps any
        // mail with a supplier number.
        p = std::move(p) && !Predicate::equals(schema, f, std::string_view(), {.emptyMatchesEmpty = true});
        break;
      case LogCondition::NoSupplier:
        p = std::move(p) && Predicate::equals(schema, f, std::string_view(), {.emptyMatchesEmpty = true});
        break;
    }
  }
  return p;
}

QString logTitle(QChar role, const QString& NomService) {
  if (administrator(role)) return QStringLiteral(" Management of emails (System administrator)");
  return QStringLiteral(" Management of emails on this service : %1").arg(NomService);
}

// noLangue 6 and above gives "At :"; 5 and below, including negative numbers, gives "À :".
QString logToCaption(int noLangue) { return noLangue > 5 ? QStringLiteral("At :") : QStringLiteral("À :"); }

QList<LogColumn> logColumns(LogOrder order) {
  const LogColumn date{"DATE", 20, "Date"}, name{"L_NAME", 15, "Name"}, first{"F_NAME", 15, "First name"},
      company{"COMPAGNY", 30, "Company"}, request{"NO_DEMANDE", 12, "No. Request"},
      object{"OBJET", 30, "Object"};
  switch (order) {
    case LogOrder::SendDate:
      return {date, name, first, company, request, object};
    case LogOrder::Companies:
      return {company, date, name, first, request, object};
    case LogOrder::Clients:
      return {name, first, date, company, request, object};
    case LogOrder::Suppliers:
      // The supplier order opens with CUSTOMER and shows no name columns.
      return {{"CUSTOMER", 30, "Supplier"}, date, company, request, object};
  }
  return {};
}

LogLookupTable logLookupTable(LogOrder order) {
  switch (order) {
    case LogOrder::SendDate:
      // SendDate offers no lookup: kind None, with empty table, tag and key.
      return {};
    case LogOrder::Companies:
      return {LogLookup::Company,
              "comp_cli",
              "NAMECOMP",
              "CUST_NUM",
              QStringLiteral(" Select the company : "),
              {{"CUST_NAME", 30, "Company"}, {"ADRESS", 25, "Address"}, {"CITY", 15, "City"}}};
    case LogOrder::Clients:
      return {LogLookup::Client,
              "clients",
              "NOM_PRE",
              "CLIENT_NUM",
              QStringLiteral(" Select the client :"),
              {{"L_NAME", 15, "Name"}, {"F_NAME", 15, "First name"}, {"COMPAGNY", 25, "Company"}}};
    case LogOrder::Suppliers:
      return {LogLookup::Supplier,
              "supplier",
              "SUPPL_NAME",
              "SUP_NUM",
              QStringLiteral(" Select the supplier :  "),
              {{"SUPPL_NAME", 30, "Supplier"}, {"ADRESS", 27, "Address"}, {"CITY", 13, "City"}}};
  }
  return {};
}

namespace {}  // namespace

QString logLookupText(LogLookup::Kind kind, const xbase::RowView& r) {
  // Pieces are joined with fixed separators: Acme, 1 Main St, Lyon gives "Acme  ,   1 Main St  (
  // Lyon )".
  const auto f = [&](const char* field) { return xbase::textOrEmpty(r, field); };
  switch (kind) {
    case LogLookup::None:
      return {};
    case LogLookup::Company:
      return f("CUST_NAME") + "  ,   " + f("ADRESS") + "  ( " + f("CITY") + " )";
    case LogLookup::Client:
      return f("L_NAME") + "  " + f("F_NAME") + "   " + f("COMPAGNY") + " ,   " + f("ADRESS");
    case LogLookup::Supplier:
      return f("SUPPL_NAME") + "  ,   " + f("ADRESS") + "  ( " + f("CITY") + " )";
  }
  return {};
}

LogHeader logHeader(const xbase::RowView& m) {
  const auto f = [&](const char* field) { return xbase::textOrEmpty(m, field); };
  // Empty copy fields still leave the frame "   [  ]" in cc.
  return {f("L_NAME_DE") + "  " + f("F_NAME_DE") + " [ " + f("EMAIL_DE") + " ] ", f("OBJET"),
          f("L_NAME") + "  " + f("F_NAME") + " [ " + f("ADR_EMAIL") + " ] ",
          f("L_NAME_CC") + "  " + f("F_NAME_CC") + " [ " + f("EMAI_CC") + " ]"};
}

schema::RuleResult<QString> writeLogPage(const QString& folder, const char* name, const QByteArray& page) {
  // Plain concatenation, so folder must end with a separator.
  const QString path = folder + QString::fromLatin1(name);
  QString reason;
  // Each attempt reopens with Truncate, so a partial first write is overwritten.
  for (int attempt = 0; attempt < 2; ++attempt) {
    QFile f(path);
    // Success needs the open, a write of every byte and the flush; the page is written as raw
    // bytes, without conversion.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(page) == page.size() && f.flush())
      return path;
    reason = f.errorString();
  }
  // The fault names the path and the last attempt's error text.
  return schema::Fault{std::nullopt, path, QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason)};
}

}  // namespace velm::mail
