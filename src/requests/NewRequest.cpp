/*
 * Builds and saves a new work request. Plain values are read from the current rows of the clients,
 * services, location, statusem and suppliers datasets, then written into the scratch row being
 * typed. A fixed list of the scratch row's fields is then copied into the service's request table,
 * where appendRequest gives the number. The scratch row is cancelled only after that append
 * succeeds. holdRequester re-reads the requester's clients row under a record lock, and
 * HeldRequester's destructor releases that lock. The same entry also seeds a planned request, and
 * the remaining functions format the header and phone text, pick the layout from role and service
 * role, and decide what closing asks.
 */
#include "requests/NewRequest.h"

#include <QDate>
#include <functional>
#include <memory>

#include "platform/cp1252.h"
#include "requests/RequestDetail.h"
#include "schema/RequestTable.h"
#include "schema/StoredRow.h"
#include "schema/datafolder.h"

namespace velm::requests {

namespace {

// Every text written to a row goes through this conversion to Windows-1252 bytes.
std::string bytes(const QString& s) { return cp1252::fromUnicodeStd(s); }

QString field(const xbase::Dataset& d, const char* name) {
  // A dataset without the column gives an empty string rather than a fault. Values are trimmed of
  // the padding fixed-width fields carry.
  return d.fieldIndex(name) < 0 ? QString() : d.text(name).trimmed();
}

}  // namespace

// ---------------------------------------------------------------- sources

Requester requesterOf(const xbase::Dataset& c) {
  // The order must follow Requester's members, since this is aggregate initialisation; DEPARTEMEN
  // fills departemen. The current recno is kept as the hint holdRequester tries first.
  return {field(c, "CLIENT_NUM"), field(c, "L_NAME"),     field(c, "F_NAME"),     field(c, "COMPAGNY"),
          field(c, "COMP_NUMB"),  field(c, "DEPART_NUM"), field(c, "DEPARTEMEN"), field(c, "DEP_AUTO"),
          field(c, "PHONE_OFFI"), field(c, "PHONE_EXT"),  c.recno()};
}

ChosenService serviceOf(const xbase::Dataset& s) {
  ChosenService c{field(s, "NO_STAT"), field(s, "CODE_SER"), field(s, "SERVIC_NAM"), field(s, "SUPPLI_NAM"),
                  field(s, "COMPAGNY")};
  // Only an exact "T" after trimming counts as billable; empty or any other text is false.
  c.billable = field(s, "FACTURABLE") == QLatin1String("T");
  return c;
}

ChosenWorkplace workplaceOf(const xbase::Dataset& l) {
  return {field(l, "NO_LOC"), field(l, "LOCATION"), field(l, "LOC_NO_AUT"), field(l, "COMPAGNY"),
          field(l, "COMP_NUMB")};
}

StaffMember staffMemberOf(const xbase::Dataset& s) {
  return {field(s, "CLIENT_NUM"), field(s, "L_NAME"), field(s, "F_NAME"), field(s, "COMPAGNY"),
          field(s, "SERVICE_NA")};
}

ChosenSupplier supplierOf(const xbase::Dataset& s) {
  return {field(s, "SUP_NUM"), field(s, "SUPPL_NAME"), field(s, "CITY")};
}

// ---------------------------------------------------------------- saving

int savedPriority(QChar role, int priorityIndex) {
  // Role 'C' always gets 2, and so does any index outside 0..3. For example, ('A', 3) gives 3,
  // ('A', -1) gives 2, and ('D', 5) gives 2.
  if (role == u'C' || priorityIndex < 0 || priorityIndex > 3) return 2;
  return priorityIndex;
}

namespace {

// The requester's fields, common to a request and a planned request.
void writeRequester(schema::RequestRow& row, const Requester& r) {
  row.setText("CLIENT_NUM", bytes(r.clientNum));
  row.setText("L_NAME", bytes(r.lastName));
  row.setText("F_NAME", bytes(r.firstName));
  row.setText("DEPART_NAM", bytes(r.departemen));
  row.setText("DEPART_NUM", bytes(r.departNum));
  row.setText("DEP_AUTO", bytes(r.depAuto));
  // The company and its number are written twice: once as the department's (DEP_COMP, DEP_CONO)
  // and once as the request's own (COMPAGNY, NO_COMPAGN).
  row.setText("DEP_COMP", bytes(r.company));
  row.setText("DEP_CONO", bytes(r.compNumb));
  row.setText("COMPAGNY", bytes(r.company));
  row.setText("NO_COMPAGN", bytes(r.compNumb));
}

void writeWorkplace(schema::RequestRow& row, const ChosenWorkplace& w) {
  row.setText("LOC_COMP", bytes(w.company));
  row.setText("LOC_COMPNO", bytes(w.compNumb));
  row.setText("LOCATION", bytes(w.location));
  row.setText("LOCAT_NUMB", bytes(w.noLoc));
  row.setText("LOC_AUTO", bytes(w.locNoAut));
}

// The assignee the employee and supplier fields show; a supplier wins.
void writeAssignee(schema::RequestRow& row, const NewRequestEntry& e, xbase::DateTime now) {
  // The supplier is tested first, so when both optionals are set only the supplier is written and
  // the employee is ignored.
  if (e.supplier) {
    schema::assignSupplier(row, {bytes(e.supplier->supNum), bytes(e.supplier->name)}, now);
  } else if (e.employee) {
    schema::assignEmployee(row,
                           {bytes(e.employee->clientNum), bytes(e.employee->lastName),
                            bytes(e.employee->firstName), bytes(e.employee->company)},
                           now);
  } else {
    // With no assignee, every assignee field and the assignment date are cleared and the state is
    // reset. This keeps values from an earlier choice out of the row.
    for (const char* f : {"SUPLI_NAME", "SUPPLI_NUM", "ASS_LF_NUM", "ASSIGN_F_N", "ASSIGN_L_N"})
      row.setText(f, "");
    row.setMoment("DATE_ASSIG", {});
    schema::setState(row, schema::initialState(false));
  }
}

}  // namespace

void completeNewRequest(schema::RequestRow& row, const NewRequestEntry& e, xbase::DateTime now) {
  // For role 'C', the typist names are written empty. Any other role records who typed the
  // request.
  const bool requester = e.role == u'C';
  row.setText("OTHE_LNAME", requester ? std::string() : bytes(e.nomUsager));
  row.setText("OTHE_FNAME", requester ? std::string() : bytes(e.prenomUsager));
  writeAssignee(row, e, now);
  writeRequester(row, e.requester);
  // Here SERVICE_NU and CODE_SERV both take noStat, whereas seedSchedule writes codeSer into both.
  row.setText("SERVICE_NU", bytes(e.service.noStat));
  row.setText("SERVICE", bytes(e.service.name));
  row.setText("CODE_SERV", bytes(e.service.noStat));
  row.setNumber("PRIORITY", savedPriority(e.role, e.priorityIndex));
  row.setText("COMP_SERV", bytes(e.service.suppliNam));
  // COMP_NOSE takes the requester's company number here, and the workplace's in seedSchedule.
  row.setText("COMP_NOSE", bytes(e.requester.compNumb));
  writeWorkplace(row, e.workplace);
  // DATEREQ and DATEREQTIM come from the same `now`, so the day and the moment always agree.
  row.set("DATEREQ", xbase::Value::date(now.julian));
  row.setMoment("DATEREQTIM", now);
  row.setLogical("RESOLUTION", false);
  // The description bytes are stored as they are, with no Windows-1252 conversion. The explicit
  // size keeps any embedded zero bytes.
  row.set("DESCRIPTIO",
          xbase::Value::character(std::string(e.description.constData(), e.description.size())));
  row.setNumber("CHARGE", e.billable ? 1 : 0);
}

QString requestTablePath(const QString& dataFolder, const QString& noStat) {
  // noStat is trimmed first, so " A01 " still gives A01REQ.dbf in the data folder.
  return schema::fileIn(dataFolder, bytes(noStat.trimmed()) + "REQ.dbf");
}

namespace {

// What the new request takes from the scratch row, in the order written.
constexpr const char* kCopied[] = {
    "F_NAME",     "L_NAME",     "DEPART_NAM", "DESCRIPTIO", "CODE_SERV",  "CLIENT_NUM", "SERVICE_NU",
    "SERVICE",    "DEPART_NUM", "DEP_AUTO",   "SUPLI_NAME", "SUPPLI_NUM", "OBJET",      "OTHE_LNAME",
    "OTHE_FNAME", "DATEREQTIM", "DATEREQ",    "LOCATION",   "LOCAT_NUMB", "LOC_AUTO",   "PRIORITY",
    "WORK_TYPE",  "ASS_LF_NUM", "ASSIGN_L_N", "ASSIGN_F_N", "DATE_ASSIG", "TIME_TRAVE", "TIME_TRA_M",
    "DATE_EXEC",  "TIME_DO",    "TIME_DO_M",  "TIME_TOTAL", "TIME_TOTMI", "CHARGE",     "CHK",
    "SEE_REQ",    "COMPAGNY",   "NO_COMPAGN", "COMP_SERV",  "COMP_NOSE",  "LOC_COMP",   "LOC_COMPNO",
    "DEP_COMP",   "DEP_CONO",   "SCHEDULE",   "SCHEDU_NO",  "RESOLUTION"};

}  // namespace

namespace {

// The scratch row appended to the request table `requests` gives (opened
// for the save, or held open by the caller); `where` names it in a fault.
// The scratch row is copied as it stands, not posted: a row written to the
// scratch table would only be deleted again, and deleted rows stay in a
// table's file until it is packed (each send would leave one more for every
// later walk of it to read past).
schema::RuleResult<QString> saveInto(xbase::Dataset& scratch, const std::function<xbase::Table&()>& requests,
                                     const QString& where) {
  // Set only when numbering refuses the row. This separates that refusal from other failures,
  // which attempt itself catches.
  std::optional<QString> full;
  const auto appended = schema::attempt([&] {
    // The table is fetched inside attempt, so a failure to open it becomes a fault instead of
    // escaping.
    xbase::Table& table = requests();
    xbase::Row copy(table);
    schema::TableRow out(copy);
    const DatasetRow in(scratch);
    // Fields are matched by name in kCopied's order; any scratch field not listed is left out of
    // the saved request.
    for (const char* f : kCopied) out.set(f, in.get(f));
    // TIME_REQ is never taken from the scratch row; it is computed afresh for a new request.
    out.setNumber("TIME_REQ", double(schema::timeReq(schema::TimeReqWriter::NewRequest, {}, {})));
    try {
      return QString::fromStdString(schema::appendRequest(table, copy));
    } catch (const schema::NumberingError& e) {
      // The numbering error is caught inside the lambda, so attempt reports success with an empty
      // number. The check on `full` below turns that into a fault naming `where`.
      full = QString::fromLatin1(e.what());
      return QString();
    }
  });
  // Refused, the typed request stays in the scratch row for another try.
  if (full) return schema::Fault{std::nullopt, where, *full};
  if (!appended.ok()) return appended.fault();
  // Saved: the scratch row has served.
  (void)dropScratchRow(scratch);
  return appended.value();
}

}  // namespace

schema::RuleResult<QString> saveNewRequest(xbase::Dataset& scratch, const QString& dataFolder,
                                           const QString& noStat) {
  // The path also serves as `where`, so a numbering fault names the file that refused it.
  const QString path = requestTablePath(dataFolder, noStat);
  std::unique_ptr<xbase::Table> opened;
  return saveInto(
      scratch,
      [&]() -> xbase::Table& {
        // `opened` lives in this function's frame, so the table stays open through the append and
        // closes when saveNewRequest returns.
        opened = xbase::Table::open(path);
        return *opened;
      },
      path);
}

schema::RuleResult<QString> saveNewRequest(xbase::Dataset& scratch, xbase::Dataset& requests) {
  // Writes into the table the dataset already holds, and names that table's path in any fault.
  return saveInto(scratch, [&]() -> xbase::Table& { return requests.table(); }, requests.table().path());
}

HeldRequester::~HeldRequester() {
  // A holder that never locked a row (recno_ 0 or no table) has nothing to release.
  if (recno_ == 0 || !locked_) return;
  try {
    locked_->unlockRecord(recno_);
  } catch (const std::exception&) {
    // Closing the table lets the lock go all the same.
  }
}

namespace {

// Him: the row still holds this requester and is live. Gone: it holds him but is marked deleted.
// Other: it holds another number, and the lock has already been released.
enum class Held { Him, Gone, Other };

// Locks row `recno` of `table` and reads it as it stands now, not as an
// index or an earlier read had it. Keeps the lock unless the row holds
// another person.
Held lockAndRead(xbase::Table& table, std::uint32_t recno, const Requester& requester) {
  // The row is locked before it is read, so no other workstation can change it between the read
  // and the check.
  table.lockRecord(recno);
  schema::StoredRow now;
  try {
    now = schema::readStoredRow(table, recno, {});
  } catch (...) {
    table.unlockRecord(recno);  // a table the caller keeps would hold it on
    throw;
  }
  // CLIENT_NUM's bytes are cut straight from the raw record by offset and width, then trimmed and
  // compared with the requester's number in the same encoding.
  const xbase::FieldDef& f = table.field(table.requireField("CLIENT_NUM"));
  if (now.record.mid(f.offset, f.width).trimmed() != QByteArray::fromStdString(bytes(requester.clientNum))) {
    table.unlockRecord(recno);
    return Held::Other;
  }
  // A record whose first byte is '*' is deleted. Gone keeps the lock, like Him, and leaves its
  // release to the caller.
  return now.record.startsWith('*') ? Held::Gone : Held::Him;
}

}  // namespace

schema::RuleResult<std::shared_ptr<HeldRequester>> holdRequester(const QString& dataFolder,
                                                                 const Requester& requester,
                                                                 xbase::Table* open) {
  // The one fault for every "not there" outcome; it names no table.
  const schema::Fault gone{std::nullopt, QString(), QString::fromLatin1(kRequesterGoneMessage)};
  // Created before the search so its own clients_ dataset can own the table whose row ends up
  // locked.
  auto held = std::make_shared<HeldRequester>();
  Held found = Held::Other;
  const auto read = schema::attempt([&] {
    // An empty number leaves `found` as Other, which yields the gone fault.
    if (requester.clientNum.isEmpty()) return;
    // A row read from the open table is within the count it knows (counts
    // only grow while a table is open shared): no read of the count.
    if (open && requester.recno != 0 &&
        (requester.recno <= open->knownRecordCount() || requester.recno <= open->recordCount())) {
      found = lockAndRead(*open, requester.recno, requester);
      // Gone stops here too; recording the table and row lets the holder's destruction release the
      // lock.
      if (found != Held::Other) {
        held->locked_ = open;
        held->recno_ = requester.recno;
        return;
      }
    }
    // Fallback: the holder's own dataset opens clients in the data folder and seeks on the CLI_NU
    // tag.
    xbase::Dataset& c = held->clients_;
    c.setDatabasePath(dataFolder);
    c.setTableName(QStringLiteral("clients"));
    c.open();
    c.setIndexTag(QStringLiteral("CLI_NU"));
    const int width = c.table().field(c.table().requireField("CLIENT_NUM")).width;
    // The key is padded to the field's width, so with a width of 10, "42" is sought as "42"
    // followed by eight spaces. Not found leads to the gone fault.
    if (!c.seek(bytes(requester.clientNum.leftJustified(width, u' ')))) return;
    found = lockAndRead(c.table(), c.recno(), requester);
    // Other has already been unlocked inside lockAndRead, so nothing is recorded.
    if (found == Held::Other) return;
    held->locked_ = &c.table();
    held->recno_ = c.recno();
  });
  if (!read.ok()) return read.fault();
  // On Gone or Other, `held` is dropped here, and its destructor releases any lock it recorded.
  if (found != Held::Him) return gone;
  return held;
}

schema::Outcome dropScratchRow(xbase::Dataset& scratch) {
  return schema::attempt([&] {
    // Only a pending insert or edit is cancelled; a closed dataset or one in Browse has nothing
    // typed to drop.
    if (scratch.isOpen() && scratch.state() != xbase::DatasetState::Browse) scratch.cancel();
  });
}

void seedSchedule(schema::RequestRow& row, const NewRequestEntry& e, const QString& objet, std::int32_t today,
                  xbase::DateTime now) {
  // These are the fixed values of the default periodicity.
  row.setNumber("SH_WEEK", 1);
  row.setNumber("SH_DAYWEEK", 1);
  row.setLogical("FIN", false);
  row.setNumber("DIF_SCHED", 1);
  row.setLogical("SEM_5_7", false);
  row.setNumber("NB_AV_GENE", 1);
  row.setNumber("SCH_JOUR", 1);
  row.setNumber("SH_DATE", 1);
  row.setText("SH_MONTH", "1");
  row.set("DATEREQDEB", xbase::Value::date(today));
  // Unlike completeNewRequest, the typist's names are written whatever the role.
  row.setText("OTHE_LNAME", bytes(e.nomUsager));
  row.setText("OTHE_FNAME", bytes(e.prenomUsager));
  writeRequester(row, e.requester);
  row.setText("SERVICE_NU", bytes(e.service.codeSer));
  row.setText("CODE_SERV", bytes(e.service.codeSer));
  row.setText("SERVICE", bytes(e.service.name));
  row.setText("COMP_SERV", bytes(e.service.suppliNam));
  writeWorkplace(row, e.workplace);
  // A planned request names the workplace's company where a request names the requester's.
  row.setText("COMP_NOSE", bytes(e.workplace.compNumb));
  row.setText("OBJET", bytes(objet));
  row.set("DATEREQ", xbase::Value::date(today));
  row.set("DATE_SCHE", xbase::Value::date(today));
  // The end date is one calendar month after `today`, via QDate, which clamps the day: 31 January
  // gives the last day of February.
  row.set("DATEREQFIN",
          xbase::Value::date(std::int32_t(QDate::fromJulianDay(today).addMonths(1).toJulianDay())));
  row.setText("WORK_TYPE", "");
  row.setNumber("CHARGE", e.billable ? 1 : 0);
  row.set("DESCRIPTIO",
          xbase::Value::character(std::string(e.description.constData(), e.description.size())));
  // Both fields showing a value leave the assignee alone, as the editor's own
  // choice will set it.
  if (!(e.employee && e.supplier)) writeAssignee(row, e, now);
  // Passing role 'A' keeps the list's index when it is in 0..3; any other index saves 2.
  row.setNumber("PRIORITY", savedPriority(u'A', e.priorityIndex));
}

// ---------------------------------------------------------------- header line

QString officePhoneText(const QString& digits, const QString& formatTel) {
  // Trimmed blank text returns empty, which the callers treat as "no phone".
  const QString t = digits.trimmed();
  if (t.isEmpty()) return t;
  for (QChar c : t)
    if (!c.isDigit()) return t;
  // Read as a number: leading zeros go, and the mask's ten places fill from
  // the right; digits beyond them stand before the first place.
  QString n = t;
  while (n.size() > 1 && n.front() == u'0') n.remove(0, 1);
  // Leading zeros are stripped but at least one digit is always kept, then the number is
  // left-padded to ten. For example, "0612345678" becomes "612345678" and then "0612345678" again;
  // "000" becomes "0000000000".
  if (n.size() < 10) n = QString(10 - n.size(), u'0') + n;
  const qsizetype extra = n.size() - 10;
  // Any digits past ten join the first group. "6135551017" with "A" gives "(613) 555-1017";
  // "16135551017" gives "(1613) 555-1017". Any other format turns "0612345678" into "06 12 34 56
  // 78".
  const QString head = n.left(extra + (formatTel == QLatin1String("A") ? 3 : 2));
  const QString d = n.mid(extra);
  if (formatTel == QLatin1String("A"))
    return QStringLiteral("(%1) %2-%3").arg(head, d.mid(3, 3), d.mid(6, 4));
  return QStringLiteral("%1 %2 %3 %4 %5").arg(head, d.mid(2, 2), d.mid(4, 2), d.mid(6, 2), d.mid(8, 2));
}

QString officePhoneWithExtension(const QString& digits, const QString& extension, const QString& formatTel) {
  const QString phone = officePhoneText(digits, formatTel), ext = extension.trimmed();
  // Each part stands alone when the other is empty; with both empty the result is empty.
  if (ext.isEmpty()) return phone;
  if (phone.isEmpty()) return QStringLiteral("ext.: ") + ext;
  return phone + QStringLiteral(", ext.: ") + ext;
}

QString headerLine(const Requester& r, bool byCompany, const QString& formatTel) {
  const QString phone = officePhoneText(r.phoneOffi, formatTel), ext = r.phoneExt.trimmed();
  const QString first = QStringLiteral("  ") + (byCompany ? r.company : r.lastName);
  const QString a2 = byCompany ? r.lastName : r.firstName, a3 = byCompany ? r.firstName : r.company;
  const QString base = byCompany ? QStringLiteral("%1 (%2, %3)") : QStringLiteral("%1, %2 (%3)");
  QString line = base.arg(first, a2, a3);
  // By name with no phone or extension, the line stops after the parenthesis. By company it ends
  // with a bare " Tel.:".
  if (phone.isEmpty() && ext.isEmpty()) return byCompany ? line + QStringLiteral(" Tel.:") : line;
  if (ext.isEmpty()) return line + QStringLiteral(" Tel.: ") + phone;
  if (phone.isEmpty())
    return line + (byCompany ? QStringLiteral(" Tel.: ext.: ") : QStringLiteral(" Tel.: ext. : ")) + ext;
  return line + QStringLiteral(" Tel.: ") + phone + QStringLiteral(", ext.: ") + ext;
}

QString clientByNameText(const Requester& r) {
  // Two spaces separate the names, and a comma with four spaces comes before the company.
  return r.lastName + QStringLiteral("  ") + r.firstName + QStringLiteral(",    ") + r.company;
}

QString clientByCompanyText(const Requester& r) {
  return r.company + QStringLiteral(",    ") + r.lastName + QStringLiteral("  ") + r.firstName;
}

// ---------------------------------------------------------------- layout

schema::RuleResult<ServiceRole> roleInService(xbase::Dataset& statusem, const QString& codeServ,
                                              const QString& clientNum) {
  // Lookup failures in locate come back as a fault rather than throwing.
  return schema::attempt([&] {
    // An empty service code or client number returns None without searching.
    if (codeServ.trimmed().isEmpty() || clientNum.trimmed().isEmpty()) return ServiceRole::None;
    xbase::LocateOptions o;
    o.caseInsensitive = true;
    const std::vector<std::string> keys = {"CODE_SERV", "CLIENT_NUM", "STATUS"};
    const QString code = codeServ.trimmed(), who = clientNum.trimmed();
    // Director is tried first, so a user with both a D row and an R or E row counts as Director.
    if (statusem.locate(keys, {code, who, QStringLiteral("D")}, o)) return ServiceRole::Director;
    for (const char* letter : {"R", "E"})
      if (statusem.locate(keys, {code, who, QString::fromLatin1(letter)}, o)) return ServiceRole::Staff;
    return ServiceRole::None;
  });
}

// The dispatch controls start hidden, and the schedule button shows only for roles 'D' and 'A'.
NewRequestLayout shownLayout(QChar role) { return {false, role == u'D' || role == u'A', 245}; }

NewRequestLayout serviceChosenLayout(QChar role, ServiceRole inService, const NewRequestLayout& current) {
  // Role 'A' keeps whatever layout is current, whatever the service role.
  if (role == u'A') return current;
  switch (inService) {
    case ServiceRole::Director:
      return {true, true, 172};
    case ServiceRole::Staff:
      return {false, false, 172};
    case ServiceRole::None:
      break;
  }
  // Reached only for None: everything hidden and the taller description box.
  return {false, false, 245};
}

// ---------------------------------------------------------------- closing

CloseDecision closeDecision(QChar role, const EnteredFields& f) {
  const bool requester = role == u'C';
  const bool client = f.clientByName || f.clientByCompany;
  // For role 'C', the client fields and a modified scratch row neither count as entered nor are
  // required. For example, a staff user with only a service and an object gets AskQuit.
  const bool entered = f.service || f.object || f.workplace || f.descriptionModified ||
                       (!requester && (client || f.scratchModified));
  if (!entered) return CloseDecision::Quit;
  const bool complete = f.service && f.object && f.workplace && (requester || client);
  return complete ? CloseDecision::AskSave : CloseDecision::AskQuit;
}
}  // namespace velm::requests
