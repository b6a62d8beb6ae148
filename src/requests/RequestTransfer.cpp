/*
 * Hands a request over to another service by copying it into that service's request table and then
 * marking the source row as transferred. The service is found by its code in the services table,
 * and the copy and the mark name each other. transferRequest runs three guarded steps in order:
 * the target table must exist, the request must not already be transferred either as shown or as
 * stored, and the copy is appended before the source is marked. A failure at any step returns a
 * fault and skips the steps after it.
 */
#include "requests/RequestTransfer.h"

#include <QFileInfo>

#include "platform/cp1252.h"
#include "requests/RequestDetail.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {

bool transferAsksFirst(const schema::RequestRow& request) {
  // A request that has already been transferred returns false here because transferRefusal refuses
  // it outright; only an untransferred request in the Finished state asks for confirmation.
  return !schema::isTransferred(request) && schema::state(request) == schema::RequestState::Finished;
}

QString transferRefusal(const schema::RequestRow& request) {
  if (!schema::isTransferred(request)) return {};
  // Both fields are stored in cp1252 and are decoded to Unicode before they fill the message, so
  // with "B02" and "000001" the message names service B02 and request 000001.
  return QString::fromLatin1(kAlreadyTransferredMessage)
      .arg(cp1252::toUnicode(std::string_view(request.text("TR_NO_SERV"))),
           cp1252::toUnicode(std::string_view(request.text("TR_NUM_REQ"))));
}

namespace {

// The fields the copy takes from the request as they are.
constexpr const char* kTransferred[] = {"CLIENT_NUM", "L_NAME",   "F_NAME",     "COMPAGNY",   "NO_COMPAGN",
                                        "DEP_COMP",   "DEP_CONO", "LOC_COMPNO", "LOC_COMP",   "DEPART_NUM",
                                        "DEPART_NAM", "DEP_AUTO", "OBJET",      "OTHE_LNAME", "OTHE_FNAME",
                                        "DATEREQ",    "LOCATION", "LOCAT_NUMB", "LOC_AUTO",   "PRIORITY",
                                        "WORK_TYPE",  "CHARGE",   "DESCRIPTIO", "COMMENT"};

}  // namespace

// Any failure while opening or searching the table comes back as the result's fault. Finding no
// matching service is not a fault: it gives an empty optional.
schema::RuleResult<std::optional<TargetService>> findTargetService(const QString& dataFolder,
                                                                   const QString& code) {
  return schema::attempt([&]() -> std::optional<TargetService> {
    xbase::Dataset services;
    services.setDatabasePath(dataFolder);
    services.setTableName(QStringLiteral("services"));
    services.open();
    // The code is trimmed and its case ignored, so " b02" finds "B02".
    if (!services.locate({"CODE_SER"}, {code.trimmed()}, {.caseInsensitive = true})) return std::nullopt;
    return TargetService{services.text("CODE_SER").trimmed(), services.text("SERVIC_NAM").trimmed(),
                         services.text("COMPAGNY").trimmed(), services.text("SUPPLI_NUM").trimmed()};
  });
}

schema::RuleResult<QString> transferRequest(xbase::Dataset& request, const QString& dataFolder,
                                            const TargetService& to, xbase::DateTime now) {
  // The target table is named after the trimmed code, so code "B02" gives "B02REQ.dbf" in the data
  // folder.
  const QString path = schema::fileIn(dataFolder, cp1252::fromUnicodeStd(to.code.trimmed()) + "REQ.dbf");
  if (!QFileInfo::exists(path))
    return schema::Fault{std::nullopt, path,
                         QString::fromLatin1(kNoTargetTableMessage).arg(to.code.trimmed())};
  // Transferred already, here or by another workstation since the row was
  // read: a second copy would leave two live requests for one.
  const auto refusal = schema::attempt([&] {
    QString why = transferRefusal(DatasetRow(request));
    // A row that has a stored record is also checked as read from disk now. A dataset whose shown
    // row still has an empty TR_NO_SERV is refused if another dataset has since transferred it.
    if (why.isEmpty() && request.recno() > 0) {
      xbase::Table& t = request.table();
      xbase::Row stored(t);
      t.readRecord(request.recno(), stored);
      why = transferRefusal(schema::TableRow(stored));
    }
    return why;
  });
  if (!refusal.ok()) return refusal.fault();
  // A refusal fault carries no error code and no file, only the message.
  if (!refusal.value().isEmpty()) return schema::Fault{std::nullopt, QString(), refusal.value()};
  // The copy first: a request is never marked towards a copy that is not there.
  const auto copied = schema::attempt([&] {
    auto target = xbase::Table::open(path);
    xbase::Row copy(*target);
    schema::TableRow out(copy);
    const DatasetRow in(request);
    // Only the listed fields are copied. Others, such as the assignee's ASS_LF_NUM, stay blank in
    // the copy.
    for (const char* f : kTransferred) out.set(f, in.get(f));
    out.setText("SERVICE_NU", cp1252::fromUnicodeStd(to.code));
    out.setText("CODE_SERV", cp1252::fromUnicodeStd(to.code));
    out.setText("SERVICE", cp1252::fromUnicodeStd(to.name));
    out.setText("COMP_NOSE", cp1252::fromUnicodeStd(to.suppliNum));
    out.setText("COMP_SERV", cp1252::fromUnicodeStd(to.company));
    out.setMoment("DATEREQTIM", now);
    // Records where the copy came from: the source's service name, its number and its company.
    schema::markReceivedCopy(out, {in.text("SERVICE"), in.text("NO1"), in.text("COMP_SERV")});
    // appendRequest gives the copy its number in the target table; in an empty table that is
    // "000001".
    return QString::fromStdString(schema::appendRequest(*target, copy));
  });
  if (!copied.ok()) return copied.fault();
  const QString number = copied.value();
  const auto marked = schema::attempt([&] {
    // The dataset is put into edit only from Browse, so a row that is already being edited is not
    // edited again.
    if (request.state() == xbase::DatasetState::Browse) request.edit();
    DatasetRow row(request);
    schema::markTransferred(row,
                            {cp1252::fromUnicodeStd(to.code), cp1252::fromUnicodeStd(number),
                             cp1252::fromUnicodeStd(to.name), cp1252::fromUnicodeStd(to.company)},
                            now);
    request.post();
  });
  // The fault keeps the mark's error code and file, and its message names the copy's service and
  // number, because by now a copy exists while the source stays unmarked.
  if (!marked.ok())
    return schema::Fault{
        marked.fault().code, marked.fault().file,
        QString::fromLatin1(kCopyNotMarkedMessage).arg(to.code.trimmed(), number, marked.message())};
  return number;
}

}  // namespace velm::requests
