/*
 * Creates and removes services. A service is a row of the services table plus its own tables, one
 * for each schema::ServiceTable kind, named after its code. createService checks the code against
 * both the files and the rows, copies the providing company from comp_cli, creates the tables,
 * then appends and posts the services row through the caller's dataset; if anything fails after
 * the tables were started, it deletes the code's files again. removeService opens each existing
 * table of the code exclusively, deletes the staff rows and the services row, then moves every
 * file of the code into a new folder under Temp before closing the held tables.
 */
#include "services/ServiceTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

#include "platform/cp1252.h"
#include "platform/paths.h"
#include "schema/datafolder.h"
#include "schema/schema.h"
#include "schema/seed.h"
#include "xbase/expr.h"
#include "xbase/heldhere.h"
#include "xbase/table.h"

namespace velm::services {

namespace {

// The three table kinds of a service, in the order serviceFiles and removeService visit them.
constexpr schema::ServiceTable kKinds[] = {schema::ServiceTable::Requests, schema::ServiceTable::Schedules,
                                           schema::ServiceTable::Models};

// The file of the folder with that name, whatever its case; empty when there
// is none or the name could leave the folder.
QString existing(const QString& folder, const QString& name) {
  const auto path = platform::childPath(folder, name);
  return path && QFileInfo(*path).isFile() ? *path : QString();
}

QString tableOf(const QString& code, schema::ServiceTable kind) {
  // The suffix's size is passed explicitly because the view it returns need not end in a null
  // character.
  return code + QString::fromLatin1(schema::suffix(kind).data(), qsizetype(schema::suffix(kind).size()));
}

bool sameCode(const QString& stored, const QString& code) {
  // Trimmed and case-insensitive, so "b02 " matches "B02".
  return stored.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<xbase::Table> openShared(const QString& folder, const char* table,
                                         const xbase::LockSettings& locks) {
  xbase::OpenOptions o;
  o.locks = locks;
  return xbase::Table::open(schema::fileIn(folder, std::string(table) + ".dbf"), o);
}

bool servicesRowHolds(const QString& folder, const QString& code) {
  auto t = openShared(folder, "services", {});
  const int f = t->requireField("CODE_SER");
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted() && sameCode(s.view().text(f), code)) return true;
  return false;
}

// The providing company's row as the seeding code takes it.
std::optional<schema::SeedRow> providerRow(const QString& folder, const QString& custNum,
                                           const xbase::LockSettings& locks) {
  auto t = openShared(folder, "comp_cli", locks);
  const int num = t->requireField("CUST_NUM");
  for (xbase::Scanner s(*t); s.next();) {
    // Unlike sameCode, this is an exact, case-sensitive match against the trimmed number.
    if (s.view().deleted() || s.view().text(num) != custNum.trimmed()) continue;
    xbase::Row row(*t);
    t->readRecord(s.recno(), row);
    schema::SeedRow out{"comp_cli", {}};
    for (const char* f :
         {"CUST_NUM", "CUST_NAME", "ADRESS", "OFFICE_NUM", "OFFICE_NAM", "CITY", "ETAT", "COUNTRY", "CP",
          "EMAIL", "PHONE_OFF", "PHONE_EXT", "PHONE_HOME", "PHONE_FAX", "PHONE_CEL", "PHONE_PAG"})
      if (int i = t->fieldIndex(f); i >= 0) out.values.push_back({f, xbase::readField(*t, i, row)});
    return out;
  }
  return std::nullopt;
}

// A folder under Temp that nothing has used: the code, then the code with a
// number. Making the folder is what claims it, so two deletions never share one.
QString newArchiveFolder(const QString& folder, const QString& code) {
  const QString temp = schema::fileIn(folder, "Temp");
  if (!QDir().mkpath(temp))
    throw xbase::Error(xbase::ErrorCode::Io, "cannot create the folder " + temp.toStdString());
  QDir dir(temp);
  // Names tried: the code, then code-2 up to code-9999; when every name is taken it throws Io.
  for (int n = 1; n < 10000; ++n) {
    const QString name = n == 1 ? code : QStringLiteral("%1-%2").arg(code).arg(n);
    // Found whatever its case: on a share that ignores case, "b02" is "B02".
    if (const auto there = platform::childPath(temp, name); there && QFileInfo::exists(*there)) continue;
    // mkdir fails when another process made the same folder in between; the loop then tries the
    // next number.
    if (dir.mkdir(name)) return dir.filePath(name);
  }
  throw xbase::Error(xbase::ErrorCode::Io, "no archive folder left in " + temp.toStdString());
}

bool moveInto(const QString& file, const QString& folder) {
  const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
  // When rename fails, copy then remove is tried instead; a failed remove reports false although
  // the copy is already in the archive.
  if (QFile::rename(file, target)) return true;
  return QFile::copy(file, target) && QFile::remove(file);
}

void deleteStaffRows(const QString& folder, const QString& code, const xbase::LockSettings& locks) {
  auto t = openShared(folder, "statusem", locks);
  const int status = t->requireField("STATUS"), service = t->requireField("CODE_SERV");
  std::vector<std::uint32_t> rows;
  for (xbase::Scanner s(*t); s.next();) {
    const xbase::RowView r = s.view();
    // Only roles D, R and E, in either case, are deleted; other status rows naming the service
    // stay.
    const QString role = r.text(status).trimmed().toUpper();
    if (!r.deleted() && (role == "D" || role == "R" || role == "E") && sameCode(r.text(service), code))
      rows.push_back(s.recno());
  }
  // Record numbers are gathered first and marked only after the scan has ended, so marking never
  // happens under a running scanner.
  for (std::uint32_t recno : rows) t->setDeleted(recno, true);
}

}  // namespace

QString typedCode(const QString& text) { return cp1252::upperText(text); }

bool isValidNewCode(const QString& code) {
  // One to three characters, ASCII capitals and digits only; lower-case and accented letters are
  // refused.
  if (code.isEmpty() || code.size() > 3) return false;
  for (QChar c : code)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
  return true;
}

QStringList serviceFiles(const QString& folder, const QString& code) {
  QStringList out;
  // An unsafe code lists no files.
  if (!platform::isSafeName(code)) return out;
  for (schema::ServiceTable kind : kKinds)
    for (const char* ext : {".DBF", ".FPT", ".CDX", ".CDX-JOURNAL", ".TBK", ".BAK"})
      if (QString f = existing(folder, tableOf(code, kind) + ext); !f.isEmpty()) out << f;
  return out;
}

QString codeRefusal(const QString& folder, const QString& code) {
  if (!isValidNewCode(code)) return kCodeInvalid;
  // A code counts as taken when any of its files exists, even without a services row, or when a
  // live services row holds it.
  if (!serviceFiles(folder, code).isEmpty() || servicesRowHolds(folder, code)) return kCodeExists;
  return {};
}

schema::RuleResult<CreateResult> createService(xbase::Dataset& services, const QString& folder,
                                               const NewService& s) {
  bool making = false;
  try {
    if (const QString refusal = codeRefusal(folder, s.code); !refusal.isEmpty())
      return CreateResult{false, refusal};
    // The provider is read with the same lock settings as the caller's services table.
    const auto provider = providerRow(folder, s.providerNum, services.table().lockSettings());
    if (!provider)
      return CreateResult{false, QStringLiteral("The company that provides the service no longer exists.")};
    // No file of the code was there: every one found from here on is ours.
    making = true;
    schema::createServiceTables(folder, s.code.toStdString(), schema::TagSet::ClosePath);
    const schema::SeedRow row = schema::serviceRow(s.code.toStdString(), s.name, *provider, s.billable,
                                                   {s.windowsUser, s.computerName, {}});
    // The row goes through the dataset, so while it is unposted it stays in Insert state and the
    // catch below can cancel it.
    services.append();
    for (const auto& [field, value] : row.values) {
      const auto& v = value;  // clang 14 cannot capture a structured binding
      services.setField(field, [&v](xbase::Row& r, int f) { schema::putValue(r, f, v); });
    }
    services.post();
    return CreateResult{true, {}};
  } catch (...) {
    const schema::Fault fault = schema::currentFault();
    // Only an unposted insert is cancelled; a failing cancel is ignored so that the first fault is
    // the one returned.
    if (services.state() == xbase::DatasetState::Insert) {
      try {
        services.cancel();
      } catch (...) {
      }
    }
    if (making)
      for (const QString& f : serviceFiles(folder, s.code)) QFile::remove(f);
    return fault;
  }
}

schema::RuleResult<RemoveResult> removeService(xbase::Dataset& services, const QString& folder,
                                               const QString& code) {
  return schema::attempt([&]() -> RemoveResult {
    // The code is trimmed at each use, so a padded code read from a table names the same files.
    if (!platform::isSafeName(code.trimmed()))
      throw xbase::Error(xbase::ErrorCode::Invalid, "\"" + code.toStdString() + "\" is not a service code");
    // Held until the files have moved, so that nobody opens them meanwhile.
    std::vector<std::unique_ptr<xbase::Table>> held;
    for (schema::ServiceTable kind : kKinds) {
      const QString path = existing(folder, tableOf(code.trimmed(), kind) + ".DBF");
      if (path.isEmpty()) continue;
      xbase::OpenOptions o;
      o.exclusive = true;
      o.locks = services.table().lockSettings();
      try {
        held.push_back(xbase::Table::open(path, o));
      } catch (const xbase::Error& e) {
        // Only Locked becomes a refusal; any other open error propagates as the fault.
        if (e.code() != xbase::ErrorCode::Locked) throw;
        // Only a holder outside this program is another workstation.
        const QString text =
            xbase::openInThisProcess(path)
                ? QStringLiteral("The service %1 cannot be deleted now:\r\nits work orders are open in a window "
                                 "of this program.\r\n\r\nClose that window and try again.")
                : QStringLiteral("The service %1 cannot be deleted now:\r\nits work orders are in use on another "
                                 "workstation.\r\n\r\nTry again when nobody works in this service.");
        // Returning here releases the tables already held, and nothing has been deleted yet.
        return RemoveResult{false, text.arg(code.trimmed()), {}, {}};
      }
    }
    xbase::LocateOptions exact;
    exact.caseInsensitive = true;
    // The located row is checked again with sameCode before anything is deleted.
    if (!services.locate({"CODE_SER"}, {code.trimmed()}, exact) || !sameCode(services.text("CODE_SER"), code))
      return RemoveResult{
          false, QStringLiteral("The service %1 no longer exists.").arg(code.trimmed()), {}, {}};
    // From here on, the stored code, trimmed, names the staff rows, the files and the archive
    // folder.
    const QString rowCode = services.text("CODE_SER").trimmed();
    deleteStaffRows(folder, rowCode, services.table().lockSettings());
    // The staff rows and the services row are gone before any file moves; a file that cannot be
    // moved is only reported in notice.
    services.remove();

    RemoveResult r{true, {}, {}, {}};
    const QStringList files = serviceFiles(folder, rowCode);
    // A service without files needs no archive folder.
    if (files.isEmpty()) return r;
    r.archive = newArchiveFolder(folder, rowCode);
    QStringList stuck;
    for (const QString& f : files)
      if (!moveInto(f, r.archive)) stuck << QFileInfo(f).fileName();
    for (auto& t : held) t->close();
    if (!stuck.isEmpty())
      r.notice =
          QStringLiteral("The service is deleted, but these files could not be moved into\r\n%1:\r\n\r\n%2")
              .arg(QDir::toNativeSeparators(r.archive), stuck.join(QStringLiteral("\r\n")));
    return r;
  });
}

}  // namespace velm::services
