#include "exchange/InternetTransfer.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <memory>

#include "directory/People.h"
#include "directory/Places.h"
#include "platform/cp1252.h"
#include "platform/richtext.h"
#include "platform/vlmfonctions.h"
#include "platform/writtenas.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "schema/receipt.h"
#include "schema/seed.h"
#include "xbase/cdx_index.h"
#include "xbase/keyalloc.h"
#include "xbase/share_env.h"
#include "xbase/tag_ordering.h"

namespace velm::exchange {

namespace {

using xbase::Row;
using xbase::RowView;
using xbase::Table;

// A character field as stored, trailing blanks dropped.
QByteArray get(const RowView& r, const char* field) {
  return platform::withoutTrailingBlanks(r.bytes(r.table().requireField(field)));
}

void put(Row& r, const char* field, const QByteArray& bytes) {
  r.setBytes(r.table().requireField(field), std::string_view(bytes.constData(), bytes.size()));
}

// NettoieChaine in capitals: how names and addresses are compared.
QByteArray cleanUpper(const QByteArray& b) { return cp1252::upper(platform::NettoieChaine(b)); }

bool sameUpper(const QByteArray& a, const QByteArray& b) { return cp1252::upper(a) == cp1252::upper(b); }

// False for a value that may stand for characters the code page lacks.
bool knowable(const QByteArray& value) { return !value.contains('?'); }

// The live records whose key in one index tag equals a probe row's, read by
// seeking the tag. A table whose index lacks the tag (a folder not yet
// repaired by the maintenance) is scanned with the equivalent test instead.
class Seeker {
 public:
  Seeker(Table& table, const char* tag) : table_(table), row_(table) {
    if (xbase::StructuralIndex* index = xbase::StructuralIndex::of(table)) tag_ = index->tag(tag);
    if (tag_) {
      order_ = std::make_unique<xbase::TagOrdering>(table, *tag_);
      want_.resize(static_cast<std::size_t>(tag_->keyLen()));
      have_.resize(want_.size());
    }
  }

  // The first record, in tag order, with the probe's key that `accept`
  // takes; it is left in row(). 0 when none.
  template <class Same, class Accept>
  std::uint32_t find(const Row& probe, Same&& sameKey, Accept&& accept) {
    if (!tag_) {
      for (std::uint32_t n = 1, count = table_.recordCount(); n <= count; ++n) {
        table_.readRecord(n, row_);
        if (!row_.deleted() && sameKey(static_cast<const RowView&>(row_)) &&
            accept(static_cast<const RowView&>(row_)))
          return n;
      }
      return 0;
    }
    tag_->keyOf(probe, want_.data());
    const std::string_view key(reinterpret_cast<const char*>(want_.data()), want_.size());
    for (std::uint32_t n = order_->seek(key); n != 0; n = order_->next()) {
      table_.readRecord(n, row_);
      tag_->keyOf(row_, have_.data());
      if (have_ != want_) break;
      if (!row_.deleted() && accept(static_cast<const RowView&>(row_))) return n;
    }
    return 0;
  }

  Row& probe() {
    probe_ = std::make_unique<Row>(table_);
    return *probe_;
  }
  const Row& row() const { return row_; }

 private:
  Table& table_;
  Row row_;
  std::unique_ptr<Row> probe_;
  xbase::IndexTag* tag_ = nullptr;
  std::unique_ptr<xbase::TagOrdering> order_;
  std::vector<std::uint8_t> want_, have_;
};

std::unique_ptr<Table> open(const QString& folder, const std::string& name) {
  return Table::open(schema::fileIn(folder, name + ".dbf"));
}

QByteArray bytesOf(const QString& s) { return cp1252::fromUnicode(s); }

// The first live services row of `code`, letter case ignored, loaded into
// `into`; false when there is none (`into` stays blank).
bool findService(Table& services, const QString& code, Row& into) {
  const QByteArray wanted = cp1252::upper(bytesOf(code.trimmed()));
  for (xbase::Scanner s(services); s.next();) {
    const RowView r = s.view();
    if (r.deleted() || cp1252::upper(get(r, "CODE_SER")) != wanted) continue;
    into.load(r.data());
    return true;
  }
  return false;
}

// The tables of one transfer, opened shared once for all its rows.
struct Transfer {
  Transfer(const QString& folder, const QString& code, const DescriptionWriter& writer)
      : description(writer),
        imports(open(folder, "Import")),
        requests(open(folder, bytesOf(code.trimmed()).toStdString() + "REQ")),
        clients(open(folder, "clients")),
        companies(open(folder, "comp_cli")),
        workplaces(open(folder, "location")),
        workgroups(open(folder, "departe")),
        byPhone(*clients, "PHONE_OFFI"),
        byName(*clients, "NOM_PRE"),
        byNumber(*companies, "CUST_NUM"),
        byCompanyPhone(*companies, "PHONE_OFF"),
        byCompanyName(*companies, "CUST_NAME"),
        placesOf(*workplaces, "COMP_NUMB"),
        groupsOf(*workgroups, "COMP_NUMB"),
        requestsByNumber(*requests, "NO_DESC"),
        in(*imports),
        client(*clients),
        company(*companies) {
    services = open(folder, "services");
    service = std::make_unique<Row>(*services);
    findService(*services, code, *service);
  }

  const DescriptionWriter& description;
  std::unique_ptr<Table> imports, requests, clients, companies, workplaces, workgroups, services;
  Seeker byPhone, byName, byNumber, byCompanyPhone, byCompanyName, placesOf, groupsOf, requestsByNumber;
  std::unique_ptr<Row> service;
  Row in, client, company;
  // The clients under each office telephone met so far, by their names as
  // compared (cleanUpper), in record order: a telephone's clients are read
  // once, at its first request, and the people this transfer adds join
  // them, so the newcomers of one company are not read again and again.
  std::map<QByteArray, QHash<QByteArray, std::vector<std::uint32_t>>> phoneBook;

  const std::vector<std::uint32_t>& underPhone(const QByteArray& phone, const QByteArray& names) {
    auto it = phoneBook.find(phone);
    if (it == phoneBook.end()) {
      it = phoneBook.emplace(phone, QHash<QByteArray, std::vector<std::uint32_t>>()).first;
      auto& known = it->second;
      Row& probe = byPhone.probe();
      put(probe, "PHONE_OFFI", phone);
      byPhone.find(
          probe, [&](const RowView& r) { return get(r, "PHONE_OFFI") == phone; },
          [&](const RowView& r) {
            known[cleanUpper(get(r, "L_NAME") + get(r, "F_NAME"))].push_back(r.recno());
            return false;
          });
    }
    static const std::vector<std::uint32_t> none;
    const auto found = it->second.constFind(names);
    return found == it->second.constEnd() ? none : *found;
  }
  void joined(const Row& person) {
    const auto it = phoneBook.find(get(person, "PHONE_OFFI"));
    if (it != phoneBook.end())
      it->second[cleanUpper(get(person, "L_NAME") + get(person, "F_NAME"))].push_back(person.recno());
  }
};

// The company's own place (" 0000X", or `number` first when given) of
// location or departe; 0 when it has none.
std::uint32_t placeOf(Seeker& seeker, const char* numberField, const QByteArray& custNum,
                      const QByteArray& number = {}) {
  Row& probe = seeker.probe();
  put(probe, "COMP_NUMB", custNum);
  auto sameCompany = [&](const RowView& r) { return get(r, "COMP_NUMB") == custNum; };
  auto numbered = [&](const QByteArray& n) {
    return seeker.find(probe, sameCompany,
                       [&](const RowView& r) { return sameUpper(get(r, numberField), n); });
  };
  if (!number.isEmpty())
    if (const std::uint32_t n = numbered(number)) return n;
  return numbered(schema::kOtherNumber);
}

bool findCompanyByNumber(Transfer& t, const QByteArray& custNum) {
  Row& probe = t.byNumber.probe();
  put(probe, "CUST_NUM", custNum);
  const std::uint32_t n = t.byNumber.find(
      probe, [&](const RowView& r) { return get(r, "CUST_NUM") == custNum; },
      [](const RowView&) { return true; });
  if (n) t.company.load(t.byNumber.row().data());
  return n != 0;
}

// Appends the company of the Import row with its own workplace and
// workgroup; it becomes the company in hand.
void addInternetCompany(Transfer& t, const Telephone& phone) {
  const Row& in = t.in;
  Row c(*t.companies);
  put(c, "F_NAME", get(in, "F_NAME"));
  put(c, "L_NAME", get(in, "L_NAME"));
  put(c, "FONCTION", get(in, "TITRE"));
  put(c, "CUST_NAME", get(in, "COMPAGNY"));
  for (const char* f : {"ADRESS", "OFFICE_NUM", "CITY", "ETAT", "COUNTRY", "CP", "EMAIL"})
    put(c, f, get(in, f));
  put(c, "PHONE_OFF", phone.number);
  put(c, "PHONE_EXT", phone.extension);
  auto source = xbase::TagKeySource::over(*t.companies, "CUST_NUM", "CUST_NUM");
  const QByteArray custNum =
      QByteArray::fromStdString(xbase::KeyAllocator(*t.companies, "CUST_NUM", source.get()).appendNext(c));
  put(c, "CUST_NUM", custNum);
  t.company = c;
  for (const directory::PlaceTable* kind : {&directory::kWorkplaceTable, &directory::kWorkgroupTable}) {
    Table& places = kind == &directory::kWorkplaceTable ? *t.workplaces : *t.workgroups;
    Row p(places);
    put(p, kind->numberField, schema::kOtherNumber);
    put(p, kind->nameField, schema::kOtherName);
    put(p, "COMPAGNY", get(c, "CUST_NAME"));
    put(p, "COMP_NUMB", custNum);
    directory::appendPlace(places, *kind, p);
  }
}

// Appends the requester of the Import row under the company in hand; he
// becomes the client in hand.
void addInternetClient(Transfer& t, const Telephone& phone, const QDateTime& now,
                       const QStringList& writtenAs) {
  const Row& in = t.in;
  const Row& co = t.company;
  const QByteArray custNum = get(co, "CUST_NUM"), custName = get(co, "CUST_NAME");
  Row c(*t.clients);
  c.setLogical(t.clients->requireField("CHARGE"), true);
  put(c, "USER_TYPE", "C");
  put(c, "F_NAME", get(in, "F_NAME"));
  put(c, "L_NAME", get(in, "L_NAME"));
  put(c, "FUNCTION", get(in, "TITRE"));
  const QByteArray office = get(in, "OFFICE_NUM");
  if (custNum == directory::kOtherCompany) {
    // No workplace in the reserved company: the office goes with the address.
    put(c, "ADRESS", office.isEmpty() ? get(in, "ADRESS") : get(in, "ADRESS") + ", " + office);
  } else {
    put(c, "ADRESS", get(in, "ADRESS"));
    put(c, "OFFICE_NUM", office);
  }
  for (const char* f : {"CITY", "ETAT", "COUNTRY", "CP", "EMAIL"}) put(c, f, get(in, f));
  put(c, "PHONE_OFFI", phone.number);
  put(c, "PHONE_EXT", phone.extension);
  put(c, "LOG_COMPUT", kInternetComputer);
  c.setDateTime(t.clients->requireField("LOG_DATE"), now);
  for (const char* f : {"OFFIC_CONO", "COMP_NUMB"}) put(c, f, custNum);
  for (const char* f : {"OFFICE_COM", "COMPAGNY"}) put(c, f, custName);
  put(c, "PHONE_FAX", platform::NettoieChaine(get(co, "PHONE_FAX")));
  if (placeOf(t.groupsOf, "DAPART_NUM", custNum)) {
    const RowView g = t.groupsOf.row();
    put(c, "DEP_AUTO", get(g, "DEP_NO_AUT"));
    put(c, "DEPART_NUM", get(g, "DAPART_NUM"));
    put(c, "DEPARTEMEN", get(g, "DEPARTEMEN"));
    put(c, "DEP_CONO", get(g, "COMP_NUMB"));
    put(c, "DEP_COMP", get(g, "COMPAGNY"));
  }
  if (placeOf(t.placesOf, "NO_LOC", custNum, office)) {
    const RowView p = t.placesOf.row();
    put(c, "OFFICE_NUM", get(p, "NO_LOC"));
    put(c, "OFFICE_NAM", get(p, "LOCATION"));
    put(c, "OFFIC_CONO", get(p, "COMP_NUMB"));
    put(c, "OFFICE_COM", get(p, "COMPAGNY"));
  }
  if (!writtenAs.isEmpty())
    c.setMemo(t.clients->requireField("NOTE_G"), platform::memoWithLines({}, writtenAs));
  put(c, "CLIENT_NUM", QByteArray::fromStdString(directory::appendPerson(*t.clients, c)));
  t.client = c;
  t.joined(c);
}

// Appends the request of the client in hand, under the receipt of the
// Import row; returns its number.
QString addInternetRequest(Transfer& t, const QDateTime& when, const QByteArray& receipt) {
  const Row& cl = t.client;
  const Row& sv = *t.service;
  Table& rt = *t.requests;
  Row r(rt);
  for (const char* f :
       {"CLIENT_NUM", "L_NAME", "F_NAME", "COMPAGNY", "DEPART_NUM", "DEP_AUTO", "DEP_COMP", "DEP_CONO"})
    put(r, f, get(cl, f));
  const QByteArray compNumb = get(cl, "COMP_NUMB");
  put(r, "NO_COMPAGN", compNumb);
  put(r, "DEPART_NAM", get(cl, "DEPARTEMEN"));
  if (placeOf(t.placesOf, "NO_LOC", compNumb)) {
    put(r, "LOC_AUTO", get(t.placesOf.row(), "LOC_NO_AUT"));
    put(r, "LOCATION", schema::kOtherName);
    put(r, "LOCAT_NUMB", schema::kOtherNumber);
  }
  put(r, "LOC_COMP", get(cl, "COMPAGNY"));
  put(r, "LOC_COMPNO", compNumb);
  for (const char* f : {"SERVICE_NU", "CODE_SERV"}) put(r, f, get(sv, "CODE_SER"));
  put(r, "SERVICE", get(sv, "SERVIC_NAM"));
  put(r, "COMP_SERV", get(sv, "SUPPLI_NAM"));
  put(r, "COMP_NOSE", get(sv, "SUPPLI_NUM"));
  r.setNumber(rt.requireField("PRIORITY"), 2);
  for (const char* f : {"TIME_TRAVE", "TIME_TRA_M", "TIME_DO", "TIME_DO_M", "TIME_TOTAL", "TIME_TOTMI",
                        "TIME_REQ", "CHARGE", "SCHEDULE"})
    r.setNumber(rt.requireField(f), 0);
  r.setLogical(rt.requireField("RESOLUTION"), false);
  r.setNumber(rt.requireField("SEE_REQ"), 1);
  r.setDate(rt.requireField("DATEREQ"), when.date());
  r.setDateTime(rt.requireField("DATEREQTIM"), when.date(), when.time());
  put(r, "OBJET", get(t.in, "OBJET"));
  if (rt.fieldIndex(schema::kRequestReceiptField) >= 0) put(r, schema::kRequestReceiptField, receipt);
  const Row& in = t.in;
  // The messenger stores as RTF a description Windows-1252 cannot hold: it
  // goes over as it is.
  const QByteArray description = in.memoBytes(in.table().requireField("DESCRIPT"));
  r.setMemo(rt.requireField("DESCRIPTIO"), platform::looksLikeRtf(description)
                                               ? description
                                               : t.description(cp1252::toUnicode(description)));
  return QString::fromStdString(schema::appendRequest(rt, r)).trimmed();
}

// The memo lines that keep the names of an Import row as they were written,
// for the names the row holds as the lossy copy of what was written (a
// name corrected in the row since is taken as corrected).
QStringList namesAsWritten(const Row& in) {
  const QMap<QByteArray, QString> originals =
      platform::unpackOriginals(get(in, platform::kImportOriginalsField));
  QStringList lines;
  for (const auto& [field, label] : {std::pair{"L_NAME", "Last name"}, std::pair{"F_NAME", "First name"}}) {
    const QString original = originals.value(field);
    if (original.isEmpty()) continue;
    const QByteArray lossy = platform::withoutTrailingBlanks(
        cp1252::fromUnicode(original).left(in.table().field(in.table().requireField(field)).width));
    if (lossy == get(in, field)) lines << platform::writtenAsLine(QString::fromLatin1(label), original);
  }
  return lines;
}

// The telephone of the Import row in hand as the people tables store it
// (the extension in its own field), or why it cannot be stored there.
std::pair<Telephone, QString> telephoneOf(Transfer& t) {
  const QMap<QByteArray, QString> originals =
      platform::unpackOriginals(get(t.in, platform::kImportOriginalsField));
  QString problem;
  // What the request gave, whole when the messenger carried it beside a
  // field too short for it; a value it cut without carrying it is refused.
  const auto arrived = [&](const char* field) {
    const QByteArray stored = get(t.in, field);
    const auto original = originals.constFind(field);
    if (original == originals.constEnd()) return stored;
    const int width = t.imports->field(t.imports->requireField(field)).width;
    if (original->isEmpty()) {
      if (problem.isEmpty())
        problem = QStringLiteral("it arrived longer than the %1 characters the request list holds").arg(width);
      return stored;
    }
    const QByteArray whole = cp1252::fromUnicode(*original);
    // Corrected in the list since: taken as corrected.
    return platform::withoutTrailingBlanks(whole.left(width)) == stored ? whole : stored;
  };
  const QByteArray typed = arrived("PHONE_OFFI");
  Telephone phone = splitTelephone(typed);
  if (const QString conflict = addTypedExtension(phone, arrived("PHONE_EXT"), QStringLiteral("the request")); problem.isEmpty())
    problem = conflict;
  if (problem.isEmpty())
    for (Table* people : {t.clients.get(), t.companies.get()}) {
      const int number = people->fieldIndex(people == t.clients.get() ? "PHONE_OFFI" : "PHONE_OFF");
      const int extension = people->fieldIndex("PHONE_EXT");
      problem = telephoneProblem(phone, number < 0 ? 0 : people->field(number).width,
                                 extension < 0 ? 0 : people->field(extension).width);
      if (!problem.isEmpty()) break;
    }
  if (!problem.isEmpty())
    problem = QString::fromLatin1(kTelephoneRefusedMessage)
                  .arg(cp1252::toUnicode(get(t.in, "F_NAME") + " " + get(t.in, "L_NAME")).trimmed(),
                       cp1252::toUnicode(typed), problem);
  return {phone, problem};
}

// Steps 5 to 10 for the Import row in hand, whose date is valid.
QString transferRow(Transfer& t, const QDateTime& when, const Telephone& telephone, const QDateTime& now,
                    const QByteArray& receipt, TransferReport& report) {
  const Row& in = t.in;
  const QByteArray lastName = get(in, "L_NAME"), firstName = get(in, "F_NAME"), email = get(in, "EMAIL");
  const QByteArray& phone = telephone.number;
  QByteArray companyName = get(in, "COMPAGNY"), companyNumber, address = get(in, "ADRESS");
  if (companyName.isEmpty()) {
    companyName = schema::kOtherName;
    companyNumber = directory::kOtherCompany;
    if (const QByteArray office = get(in, "OFFICE_NUM"); !office.isEmpty()) address += ", " + office;
  }

  // The requester: by telephone and names, then by names and address, then
  // by names and e-mail address. A value holding "?" may be what the
  // messenger stored for characters the tables lack ("Μαρία" and "Νίκος"
  // both arrive as "?"): it matches nobody, unless the names came as they
  // were written; then they match the person whose note keeps them so.
  const QStringList writtenAs = namesAsWritten(in);
  const bool namesKnown = (knowable(lastName) && knowable(firstName)) || writtenAs.size() == 2 ||
                          (writtenAs.size() == 1 && (knowable(lastName) || knowable(firstName)));
  const int note = t.clients->requireField("NOTE_G");
  auto sameWritten = [&](const RowView& r) {
    if (writtenAs.isEmpty()) return true;
    const QByteArray memo = r.memoBytes(note);
    return std::all_of(writtenAs.begin(), writtenAs.end(),
                       [&](const QString& line) { return platform::memoHoldsLine(memo, line); });
  };
  bool clientFound = false;
  if (namesKnown) {
    // The first client in record order with the telephone and the names:
    // among the clients of the telephone as first read and those added
    // since (underPhone), and those another station added since with the
    // very names (the names' tag).
    const QByteArray names = cleanUpper(lastName + firstName);
    auto accept = [&](const RowView& r) {
      return get(r, "PHONE_OFFI") == phone && cleanUpper(get(r, "L_NAME") + get(r, "F_NAME")) == names &&
             sameWritten(r);
    };
    Row& probe = t.byName.probe();
    put(probe, "L_NAME", lastName);
    put(probe, "F_NAME", firstName);
    const QByteArray ln = cp1252::upper(lastName), fn = cp1252::upper(firstName);
    std::uint32_t first = t.byName.find(
        probe,
        [&](const RowView& r) {
          return cp1252::upper(get(r, "L_NAME")) == ln && cp1252::upper(get(r, "F_NAME")) == fn;
        },
        accept);
    if (first) t.client.load(t.byName.row().data());
    Row candidate(*t.clients);
    for (const std::uint32_t n : t.underPhone(phone, names)) {
      if (first && n >= first) break;
      t.clients->readRecord(n, candidate);
      if (!candidate.deleted() && accept(candidate)) {
        first = n;
        t.client.load(candidate.data());
        break;
      }
    }
    clientFound = first != 0;
  }
  if (!clientFound && namesKnown) {
    Row& probe = t.byName.probe();
    put(probe, "L_NAME", lastName);
    put(probe, "F_NAME", firstName);
    const QByteArray ln = cp1252::upper(lastName), fn = cp1252::upper(firstName);
    auto sameNames = [&](const RowView& r) {
      return cp1252::upper(get(r, "L_NAME")) == ln && cp1252::upper(get(r, "F_NAME")) == fn;
    };
    const QByteArray cleanAddress = cleanUpper(address);
    for (auto accept : {std::function<bool(const RowView&)>([&](const RowView& r) {
                          return knowable(address) && cleanUpper(get(r, "ADRESS")) == cleanAddress &&
                                 sameWritten(r);
                        }),
                        std::function<bool(const RowView&)>([&](const RowView& r) {
                          return knowable(email) && sameUpper(get(r, "EMAIL"), email) && sameWritten(r);
                        })}) {
      if (t.byName.find(probe, sameNames, accept)) {
        t.client.load(t.byName.row().data());
        clientFound = true;
        break;
      }
    }
  }
  // A known requester stays in his own company.
  if (clientFound) companyNumber = get(t.client, "COMP_NUMB");

  bool companyFound = false;
  if (!companyNumber.isEmpty()) {
    companyFound = findCompanyByNumber(t, companyNumber);
  } else {
    if (phone.size() == 10) {
      Row& probe = t.byCompanyPhone.probe();
      put(probe, "PHONE_OFF", phone);
      companyFound = t.byCompanyPhone.find(
          probe, [&](const RowView& r) { return sameUpper(get(r, "PHONE_OFF"), phone); },
          [](const RowView&) { return true; });
      if (companyFound) t.company.load(t.byCompanyPhone.row().data());
    }
    if (!companyFound && knowable(companyName) && knowable(address)) {
      Row& probe = t.byCompanyName.probe();
      put(probe, "CUST_NAME", companyName);
      const QByteArray cleanAddress = cleanUpper(address);
      companyFound = t.byCompanyName.find(
          probe, [&](const RowView& r) { return get(r, "CUST_NAME") == companyName; },
          [&](const RowView& r) { return cleanUpper(get(r, "ADRESS")) == cleanAddress; });
      if (companyFound) t.company.load(t.byCompanyName.row().data());
    }
  }

  // A known requester is never written again, whatever became of his company.
  if (!clientFound) {
    if (!companyFound) {
      addInternetCompany(t, telephone);
      ++report.companiesCreated;
    }
    addInternetClient(t, telephone, now, writtenAs);
    ++report.clientsCreated;
  }
  return addInternetRequest(t, when, receipt);
}

// What an Import row says of the request made from it: "<code> <number>",
// written with the row's receipt before that request is committed.
QByteArray madeMark(const QByteArray& code, const QString& number) { return code + ' ' + bytesOf(number); }

// The number of the request an earlier transfer made from the Import row
// in hand, when that request is there under the row's receipt (a transfer
// cut after its requests reached the disk and before the deletions did);
// empty otherwise.
QString requestMadeBefore(Transfer& t, const QByteArray& code) {
  const Table& imports = *t.imports;
  if (imports.fieldIndex(schema::kImportMadeField) < 0 || imports.fieldIndex(schema::kImportReceiptField) < 0 ||
      t.requests->fieldIndex(schema::kRequestReceiptField) < 0)
    return {};
  const QByteArray made = get(t.in, schema::kImportMadeField), receipt = get(t.in, schema::kImportReceiptField);
  if (receipt.isEmpty() || !made.startsWith(code + ' ')) return {};
  const QByteArray number = made.mid(code.size() + 1).trimmed();
  Row& probe = t.requestsByNumber.probe();
  put(probe, "NO1", number);
  const std::uint32_t n = t.requestsByNumber.find(
      probe, [&](const RowView& r) { return get(r, "NO1").trimmed() == number; },
      [&](const RowView& r) { return get(r, schema::kRequestReceiptField) == receipt; });
  return n ? cp1252::toUnicode(number) : QString();
}

// The rows of a transfer reach the disk a batch at a time (ended when
// others have waited long enough, Table::batchDue): the companies, places
// and people first, then the Import rows marked with the numbers of their
// requests, then the requests that name them. A row is deleted from Import
// with the next batch's commit (one commit fewer a batch: at 5 ms a call a
// commit of its own cost some 60 ms), or on its own before the transfer
// waits for another's row and at its end. So a cut between two commits
// never loses a request (its Import row is still there) nor makes one twice
// (the row's mark finds its request under the row's receipt). Each Import
// row stays locked until its deletion is committed: another station
// transferring the same rows waits, then finds it gone, and never writes
// its request again.
// An error abandons the batch not yet committed, whole rows at a time, and
// the report forgets what did not reach the disk.
class TransferBatches {
 public:
  TransferBatches(Transfer& t, TransferReport& report)
      : group_({t.companies.get(), t.workplaces.get(), t.workgroups.get(), t.clients.get(), t.imports.get(),
                t.requests.get()},
               // Import rows are only marked and deleted here: the messenger keeps appending meanwhile.
               {t.imports.get()}),
        imports_(*t.imports),
        adding_({t.requests.get(), t.companies.get(), t.workplaces.get(), t.workgroups.get(), t.clients.get()}),
        report_(report) {
    for (Table* table : {t.companies.get(), t.workplaces.get(), t.workgroups.get(), t.clients.get(),
                         t.requests.get(), t.imports.get()})
      table->announceWork(xbase::Work::Transfer);
    mark();
    begin();
  }
  ~TransferBatches() {
    group_.abandon();
    try {
      deleteCommitted();  // their requests are on the disk
    } catch (...) {
      // Left marked: the next transfer finds their requests made and deletes them.
    }
    unlockHeld();
    if (!batched_) return;  // unbatched, every row went to the disk whole
    // A commit cut part way kept the requests when it got past them.
    if (!requestsCommitted_) {
      report_.numbers.resize(numbers_);
      report_.companiesCreated = companies_;
      report_.clientsCreated = clients_;
    }
    report_.transferred.resize(transferred_);
    report_.alreadyMade.resize(alreadyMade_);
    report_.numbersMadeBefore.resize(alreadyMade_);
  }
  // Locks the Import row `recno` before it is read again; false when it
  // was deleted meanwhile (another transfer took it), without its lock. A
  // row held by another station (another transfer, taking the rows in the
  // same order or its own, or the edit window saving it) is waited for
  // with nothing held: its holder may be waiting for a lock this batch
  // holds (the companies or people it added), and neither would let go
  // until one gave up. The wait looks at the row quietly, without the sign
  // by which bulk work commits at once: a transfer following another over
  // the same rows would make it commit at every row, and finds them
  // deleted anyway. Past the engine's wait limit, the engine's own wait.
  bool take(std::uint32_t recno) {
    if (tryLock(recno)) return true;
    if (!held_.empty() || !deleting_.empty()) {
      commitAll();
      deleteCommitted();
      begin();
    }
    xbase::Env& env = *xbase::standardEnv();
    const int limitMs = std::max(0, imports_.lockSettings().attempts - 1) * imports_.lockSettings().delay * 10;
    for (int waited = 0; imports_.lockSettings().attempts < 0 || waited < limitMs; waited += kQuietPollMs) {
      Row row(imports_);
      imports_.readRecord(recno, row);
      if (row.deleted()) return false;
      env.sleepMs(kQuietPollMs);
      if (tryLock(recno)) return true;
    }
    imports_.lockRecord(recno);
    return true;
  }
  // Before a row adds anything: the append locks of every table a row may
  // add to, the request table's first, each taken without waiting while
  // the batch holds others (Table::BatchGroup::lockAppends): of two
  // transfers at once only the one holding them adds companies and people,
  // and a transfer beside an import, which adds companies and people in
  // its own order, never waits for one while holding another.
  void beforeAdding() {
    group_.lockAppends(adding_, [&] {
      commitAll();
      begin();
    });
    group_.holdIndexes();  // the row looks up people and companies, then adds to every table
  }
  // After each row transferred (or found made already), whose Import row
  // `recno` is locked: the row is deleted once its request is committed.
  void rowDone(std::uint32_t recno) {
    if (!imports_.batching()) {
      try {
        imports_.setDeleted(recno, true);
      } catch (...) {
        imports_.unlockRecord(recno);
        throw;
      }
      imports_.unlockRecord(recno);
      return;
    }
    held_.push_back(recno);
    if (group_.due()) {
      commitAll();
      begin();
    }
  }
  void finish() {
    commitAll();
    deleteCommitted();
  }
  TransferBatches(const TransferBatches&) = delete;
  TransferBatches& operator=(const TransferBatches&) = delete;

 private:
  void begin() {
    group_.begin();
    batched_ = imports_.batching();
  }
  // The rows the last commit kept the requests of are deleted in this one,
  // before its requests; this one's rows wait for the next. A batch ended
  // before its first row (a station saving holds the request table) only
  // lets go of its locks: they wait for one that writes.
  void commitAll() {
    requestsCommitted_ = false;
    const bool rows = !held_.empty();
    if (rows)
      for (std::uint32_t recno : deleting_) imports_.setDeleted(recno, true);
    group_.commit([&](std::size_t i) { requestsCommitted_ = requestsCommitted_ || i == kRequests; });
    if (rows) {
      imports_.unlockRecords(std::exchange(deleting_, std::move(held_)));
      held_.clear();
    }
    mark();
  }
  void deleteCommitted() {
    if (deleting_.empty()) return;
    Table::Batch deletions(imports_, true);
    for (std::uint32_t recno : deleting_) imports_.setDeleted(recno, true);
    deletions.commit();
    imports_.unlockRecords(std::exchange(deleting_, {}));
  }
  void mark() {
    requestsCommitted_ = false;
    numbers_ = static_cast<std::size_t>(report_.numbers.size());
    transferred_ = report_.transferred.size();
    alreadyMade_ = report_.alreadyMade.size();
    companies_ = report_.companiesCreated;
    clients_ = report_.clientsCreated;
  }
  void unlockHeld() {
    imports_.unlockRecords(std::exchange(held_, {}));
    imports_.unlockRecords(std::exchange(deleting_, {}));
  }
  // The row's lock if it is free now, without waiting.
  bool tryLock(std::uint32_t recno) {
    return Table::withoutWaiting(imports_, [&] { imports_.lockRecord(recno); });
  }

  static constexpr std::size_t kRequests = 5;  // the requests' place in the order of the commits
  static constexpr int kQuietPollMs = 50;
  Table::BatchGroup group_;
  Table& imports_;
  const std::vector<Table*> adding_;  // the tables a row adds to, the requests first
  TransferReport& report_;
  std::vector<std::uint32_t> held_;      // this batch's rows
  std::vector<std::uint32_t> deleting_;  // rows whose requests are committed, deleted with the next commit
  bool batched_ = false, requestsCommitted_ = false;
  std::size_t numbers_ = 0, transferred_ = 0, alreadyMade_ = 0;
  int companies_ = 0, clients_ = 0;
};

}  // namespace

Telephone splitTelephone(const QByteArray& typed) {
  // The number may be missing ("x12", "poste 22"): the extension is still
  // read as one, and the telephone refused for want of a number.
  static const QRegularExpression extension(
      QStringLiteral("^(.*?)\\s*(?:ext\\.?|extension|x|poste|p\\.|#)\\s*(\\d+)\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QString text = cp1252::toUnicode(typed);
  Telephone t;
  t.typed = !text.trimmed().isEmpty();
  QString number = text;
  if (const QRegularExpressionMatch m = extension.match(text); m.hasMatch()) {
    number = m.captured(1);
    t.extension = platform::NettoieChaine(cp1252::fromUnicode(m.captured(2)));
  }
  t.number = platform::NettoieChaine(cp1252::fromUnicode(number));
  // The country code of North America is no part of the number.
  if (t.number.size() == 11 && t.number.startsWith('1') &&
      std::all_of(t.number.begin(), t.number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    t.number.remove(0, 1);
  return t;
}

QString addTypedExtension(Telephone& t, const QByteArray& typedExtension, const QString& source) {
  const QByteArray extension = platform::NettoieChaine(typedExtension.trimmed());
  t.extensionTyped = t.extensionTyped || !typedExtension.trimmed().isEmpty();
  if (!extension.isEmpty() && !t.extension.isEmpty() && extension != t.extension)
    return QStringLiteral("it gives the extension %1, and %2 gives %3")
        .arg(cp1252::toUnicode(t.extension), source, cp1252::toUnicode(extension));
  if (t.extension.isEmpty()) t.extension = extension;
  return {};
}

QString telephoneProblem(const Telephone& t, int numberWidth, int extensionWidth) {
  const auto digits = [](const QByteArray& b) {
    return std::all_of(b.begin(), b.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto noDigit = [](const QByteArray& b) {
    return std::none_of(b.begin(), b.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (noDigit(t.number) && (t.typed || t.extensionTyped || !t.extension.isEmpty()))
    return QStringLiteral("it holds no number");
  if (!digits(t.number))
    return QStringLiteral("its number \"%1\" is not made of digits").arg(cp1252::toUnicode(t.number));
  if (t.extensionTyped && t.extension.isEmpty()) return QStringLiteral("its extension holds no digit");
  if (!digits(t.extension))
    return QStringLiteral("its extension \"%1\" is not made of digits").arg(cp1252::toUnicode(t.extension));
  if (t.number.size() > numberWidth)
    return QStringLiteral("its number has %1 characters, the table holds %2")
        .arg(t.number.size())
        .arg(numberWidth);
  if (!t.extension.isEmpty() && extensionWidth == 0)
    return QStringLiteral("it gives an extension, and the table has no field for one");
  if (t.extension.size() > extensionWidth)
    return QStringLiteral("its extension has %1 characters, the table holds %2")
        .arg(t.extension.size())
        .arg(extensionWidth);
  return {};
}

QDateTime importDateTime(const QString& date) {
  auto number = [&](int from, int length) {
    const QString part = date.mid(from, length);
    bool ok = part.size() == length;
    for (QChar c : part) ok = ok && c >= u'0' && c <= u'9';
    return ok ? part.toInt() : -1;
  };
  const QDate d(number(0, 4), number(5, 2), number(8, 2));
  const int hour = number(11, 2), minute = number(14, 2);
  if (!d.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59) return {};
  return QDateTime(d, QTime(hour, minute));
}

schema::Outcome transferRequests(const QString& folder, const QString& codeService,
                                 const std::vector<std::uint32_t>& selection, const QDateTime& now,
                                 const DescriptionWriter& description, TransferReport& report,
                                 const std::function<void()>& step) {
  return schema::attempt([&] {
    Transfer t(folder, codeService, description);
    Table& imports = *t.imports;
    TransferBatches batches(t, report);
    const QByteArray code = cp1252::upper(bytesOf(codeService.trimmed()));
    for (const std::uint32_t recno : selection) {
      // Locked and read again: another station may have taken, changed or
      // deleted the row since the list was read.
      if (!batches.take(recno)) {
        report.gone.push_back(recno);
        if (step) step();
        continue;
      }
      bool written = false;
      try {
        imports.readRecord(recno, t.in);
        if (t.in.deleted() || cp1252::upper(get(t.in, "CODE_SERV")) != code) {
          report.gone.push_back(recno);
        } else if (const QString before = requestMadeBefore(t, code); !before.isEmpty()) {
          report.alreadyMade.push_back(recno);
          report.numbersMadeBefore.push_back(before);
          written = true;
        } else if (const QDateTime when = importDateTime(t.in.text(imports.requireField("DATE")));
                   !when.isValid()) {
          report.refusals.push_back(
              QString::fromLatin1(kDateNotValidMessage)
                  .replace(QLatin1String("%s"), t.in.text(imports.requireField("DATE"))));
          report.kept.push_back(recno);
        } else if (const auto [telephone, problem] = telephoneOf(t); !problem.isEmpty()) {
          report.refusals.push_back(problem);
          report.kept.push_back(recno);
        } else {
          QByteArray receipt;
          if (imports.fieldIndex(schema::kImportReceiptField) >= 0)
            receipt = get(t.in, schema::kImportReceiptField);
          if (receipt.isEmpty()) receipt = schema::newReceipt();
          batches.beforeAdding();
          const QString number = transferRow(t, when, telephone, now, receipt, report);
          report.numbers.push_back(number);
          if (imports.fieldIndex(schema::kImportMadeField) >= 0 && imports.fieldIndex(schema::kImportReceiptField) >= 0) {
            put(t.in, schema::kImportReceiptField, receipt);
            put(t.in, schema::kImportMadeField, madeMark(code, number));
            imports.update(recno, t.in);
          }
          report.transferred.push_back(recno);
          written = true;
        }
      } catch (...) {
        imports.unlockRecord(recno);
        throw;
      }
      if (written)
        batches.rowDone(recno);
      else
        imports.unlockRecord(recno);
      if (step) step();
    }
    batches.finish();
  });
}

schema::RuleResult<std::vector<std::uint32_t>> importRowsOf(const QString& folder,
                                                            const QString& codeService) {
  return schema::attempt([&] {
    auto imports = open(folder, "Import");
    const int field = imports->requireField("CODE_SERV");
    const QByteArray code = cp1252::upper(bytesOf(codeService.trimmed()));
    std::vector<std::uint32_t> rows;
    for (xbase::Scanner s(*imports); s.next();) {
      const RowView r = s.view();
      if (!r.deleted() && cp1252::upper(platform::withoutTrailingBlanks(r.bytes(field))) == code)
        rows.push_back(s.recno());
    }
    return rows;
  });
}

schema::RuleResult<TransferReport> transferAllRequests(const QString& folder, const QString& codeService,
                                                       const DescriptionWriter& description) {
  const auto rows = importRowsOf(folder, codeService);
  if (!rows) return rows.fault();
  TransferReport report;
  const schema::Outcome done =
      transferRequests(folder, codeService, rows.value(), QDateTime::currentDateTime(), description, report);
  if (!done) return done.fault();
  return report;
}

schema::RuleResult<QString> servicePanelText(const QString& folder, const QString& codeService) {
  return schema::attempt([&] {
    auto services = open(folder, "services");
    Row r(*services);
    QString name, company;
    if (findService(*services, codeService, r)) {
      name = r.text(services->requireField("SERVIC_NAM"));
      company = r.text(services->requireField("COMPAGNY"));
    }
    return QStringLiteral("Service :  ") + name + QStringLiteral(",  ") + company;
  });
}

schema::RuleResult<ImportRequest> readImportRow(const QString& folder, std::uint32_t recno) {
  return schema::attempt([&] {
    auto imports = open(folder, "Import");
    Row r(*imports);
    imports->readRecord(recno, r);
    ImportRequest out;
    for (const char* f : kEditedFields) out.values.push_back(r.text(imports->requireField(f)));
    out.date = r.text(imports->requireField("DATE"));
    out.descriptionMemo = r.memoBytes(imports->requireField("DESCRIPT"));
    return out;
  });
}

schema::RuleResult<bool> saveImportRow(const QString& folder, std::uint32_t recno,
                                       const ImportRequest& request) {
  return schema::attempt([&] {
    auto imports = open(folder, "Import");
    imports->lockRecord(recno);
    try {
      Row r(*imports);
      imports->readRecord(recno, r);
      const bool there = !r.deleted();
      if (there) {
        int i = 0;
        for (const char* f : kEditedFields) {
          const int field = imports->requireField(f);
          const QString v = request.values.value(i++);
          if (std::string_view(f) == "DESCRIPT") {
            if (!request.keepDescription) r.setMemo(field, platform::outsideTextMemo(v));
          } else
            r.setText(field, v);
        }
        imports->update(recno, r);
      }
      imports->unlockRecord(recno);
      return there;
    } catch (...) {
      imports->unlockRecord(recno);
      throw;
    }
  });
}

schema::Outcome deleteImportRows(const QString& folder, const std::vector<std::uint32_t>& selection) {
  return schema::attempt([&] {
    auto imports = open(folder, "Import");
    for (const std::uint32_t recno : selection)
      if (recno <= imports->recordCount()) imports->setDeleted(recno, true);
  });
}

}  // namespace velm::exchange
