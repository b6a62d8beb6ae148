/*
 * Generates the practice databases as lists of seed rows. From a database number and language it
 * picks texts, builds the card and first-run rows, then three services, companies with workplaces
 * and workgroups, forty people, suppliers, requests, schedules, models, a mail log, mail settings
 * and Internet requests. A fixed-seed generator makes every choice, so the same number, language
 * and day give the same rows. Requests are built as MemoryRow values through the request rules and
 * become seed rows only after transfers, planning marks and the model bank have changed them, so
 * the order of those passes matters.
 */
#include "schema/demo.h"

#include <QDate>
#include <cstdio>
#include <map>

#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/installation.h"
#include "platform/vlmfonctions.h"
#include "schema/RequestRules.h"
#include "schema/schema.h"
#include "schema/textvalue.h"

namespace velm::schema {
namespace {

using xbase::DateTime;
using xbase::Value;

// Converts to cp1252 bytes, the form every text written into the tables takes here.
std::string cp(const QString& s) { return cp1252::fromUnicodeStd(s); }
using written::text;

// Pads with zeros to the width, so digits(7, 8) is "00000007"; a longer number keeps all its
// digits.
std::string digits(long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, v);
  return buf;
}

// A small generator of our own: the same sequence on every platform.
class Random {
 public:
  // The seed is scrambled by a wrapping unsigned multiplication plus one before the first step.
  explicit Random(unsigned seed) : s_(seed * 2654435761u + 1) {}
  // Each call advances the state by a wrapping linear congruential step and returns the bits above
  // the lowest eight, modulo n, a value in [0, n) for positive n.
  int below(int n) {
    s_ = s_ * 1103515245u + 12345u;
    return int((s_ >> 8) % unsigned(n));
  }
  // chance(85) is true when a draw below 100 is under 85. Every call consumes one step, so adding
  // or removing any draw shifts every later choice.
  bool chance(int percent) { return below(100) < percent; }

 private:
  unsigned s_;
};

// Rich text as the memo fields hold it, cp1252 escaped.
std::string rtf(const QString& body) {
  // Writes a fixed header with one Arial font, then the body in cp1252 with backslash and braces
  // escaped and bytes 0x80 and above as \'xx, so "é" becomes \'e9. The text is closed with \par,
  // CRLF and a brace.
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
  for (unsigned char c : cp(body)) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x80) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\'%02x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\\par\r\n}";
}

// Copies the MemoryRow's values, in the row's own order, into a SeedRow for the named table.
SeedRow fromMemory(const std::string& table, const MemoryRow& row) {
  SeedRow r{table, {}};
  for (const auto& [name, v] : row.values()) r.values.push_back({name, v});
  return r;
}

// Holds the translated texts of one practice database; objects has six request subjects for each
// of the three services.
struct Texts {
  QString org, orgShort, street, city, state, country, postal;
  QString services[3];
  QString companies[3];
  QString workplaces[3], workgroups[3];
  QString suppliers[5];
  QString objects[3][6];
  QString detail, action, titleDirector, titleEmployee, titleClerk, titleClient;
};

// Number 1 gives the city texts and any other number the hospital texts. fr indexes the two-row
// arrays: 0 is English, 1 French.
Texts textsFor(int number, bool fr) {
  Texts t;
  if (number == 1) {
    t.org = fr ? "Ville de Belcourt" : "City of Belcourt";
    t.street = fr ? "100, rue Principale" : "100 Main Street";
    t.city = "Belcourt";
    t.services[0] = fr ? "Bâtiments et terrains" : "Buildings and grounds";
    t.services[1] = fr ? "Informatique" : "Information technology";
    t.services[2] = fr ? "Parc de véhicules" : "Vehicle fleet";
    t.companies[0] = fr ? "Bibliothèque de Belcourt" : "Belcourt Public Library";
    t.companies[1] = fr ? "Aréna de Belcourt" : "Belcourt Arena";
    t.companies[2] = fr ? "Service des incendies" : "Fire Department";
  } else {
    t.org = fr ? "Hôpital Saint-Aubin" : "Saint-Aubin Hospital";
    t.street = fr ? "2500, boulevard des Érables" : "2500 Maple Boulevard";
    t.city = "Saint-Aubin";
    t.services[0] = fr ? "Entretien" : "Maintenance";
    t.services[1] = fr ? "Génie biomédical" : "Biomedical engineering";
    t.services[2] = fr ? "Hygiène et salubrité" : "Housekeeping";
    t.companies[0] = fr ? "Clinique Saint-Aubin" : "Saint-Aubin Clinic";
    t.companies[1] = fr ? "Centre de réadaptation" : "Rehabilitation Centre";
    t.companies[2] = fr ? "Résidence Les Érables" : "Maple Residence";
  }
  t.state = fr ? "Québec" : "Ontario";
  t.country = "Canada";
  t.postal = fr ? "G1R 4S9" : "K1A 0B1";
  const char* wp[2][3] = {{"Main building", "Annex", "Garage"}, {"Édifice principal", "Annexe", "Garage"}};
  const char* wg[2][3] = {{"Administration", "Operations", "Customer service"},
                          {"Administration", "Opérations", "Service à la clientèle"}};
  const char* sup[2][5] = {{"Roy Plumbing Inc.", "Northern Electric Ltd.", "Belcourt Locksmiths",
                            "Clearview Glass", "Summit Heating"},
                           {"Plomberie Roy inc.", "Électricité du Nord ltée", "Serrurerie Belcourt",
                            "Vitrerie Clairevue", "Chauffage Sommet"}};
  for (int i = 0; i < 3; ++i) {
    t.workplaces[i] = QString::fromUtf8(wp[fr][i]);
    t.workgroups[i] = QString::fromUtf8(wg[fr][i]);
  }
  for (int i = 0; i < 5; ++i) t.suppliers[i] = QString::fromUtf8(sup[fr][i]);
  const char* obj[2][3][6] = {
      {{"Repair leaking faucet", "Replace light fixtures", "Fix door lock", "Paint meeting room",
        "Move furniture", "Adjust heating"},
       {"Printer out of order", "Install software", "Network outlet not working", "New workstation",
        "Reset password", "Replace keyboard"},
       {"Oil change", "Replace tires", "Check brakes", "Wash vehicle", "Repair windshield",
        "Annual inspection"}},
      {{"Réparer un robinet qui fuit", "Remplacer des luminaires", "Réparer une serrure",
        "Peindre la salle de réunion", "Déménager des meubles", "Régler le chauffage"},
       {"Imprimante en panne", "Installer un logiciel", "Prise réseau hors service",
        "Nouveau poste de travail", "Réinitialiser un mot de passe", "Remplacer un clavier"},
       {"Vidange d'huile", "Changer les pneus", "Vérifier les freins", "Laver le véhicule",
        "Réparer le pare-brise", "Inspection annuelle"}}};
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 6; ++k) t.objects[s][k] = QString::fromUtf8(obj[fr][s][k]);
  t.detail =
      fr ? "Merci de faire le nécessaire dès que possible." : "Please take care of it as soon as possible.";
  t.action = fr ? "Travail effectué et vérifié sur place." : "Work done and checked on site.";
  t.titleDirector = fr ? "Directeur" : "Director";
  t.titleEmployee = fr ? "Technicien" : "Technician";
  t.titleClerk = fr ? "Préposé à l'accueil" : "Receptionist";
  t.titleClient = fr ? "Agent" : "Officer";
  return t;
}

// There are twenty of each; people and suppliers pick them by index, so names repeat in a fixed
// pattern.
const char* kLastNames[] = {"Tremblay", "Gagnon",  "Roy",      "Côté",    "Bouchard",  "Gauthier", "Morin",
                            "Lavoie",   "Fortin",  "Gagné",    "Ouellet", "Pelletier", "Bélanger", "Lévesque",
                            "Bergeron", "Leblanc", "Paquette", "Girard",  "Simard",    "Boucher"};
const char* kFirstNames[] = {"Marie",    "Jean",   "Luc",      "Sophie",   "Éric",    "Julie",  "Marc",
                             "Isabelle", "Pierre", "Nathalie", "André",    "Chantal", "Michel", "Hélène",
                             "Louis",    "Sylvie", "François", "Caroline", "Daniel",  "Josée"};

// role is D, R or E for staff and C, the default, for requesters; it is stored as USER_TYPE and as
// the staff status.
struct Person {
  std::string num;
  QString last, first, company, companyNum, workgroup, workgroupNum, depAuto, workplace, workplaceNum,
      locAuto;
  char role = 'C';
};

// At each position past the reserved one, a workplace and the workgroup at the same position share
// one automatic number.
struct Company {
  std::string num;
  QString name;
  std::vector<std::pair<std::string, QString>> workplaces;  // LOC_NO_AUT, name
  std::vector<std::pair<std::string, QString>> workgroups;  // DEP_NO_AUT, name
};

}  // namespace

// Upper-cases the clear password, converts it to cp1252, and passes it through NettoieChaine, then
// CrypteChaine with the installation's default user-password key.
std::string storedPassword(const QString& clear) {
  QByteArray key(platform::installation_keys::kDefaultUserPasswordKey);
  return platform::CrypteChaine(platform::NettoieChaine(cp1252::fromUnicode(clear.toUpper())), key)
      .toStdString();
}

DemoDatabase demoDatabase(int number, bool french, std::int32_t today) {
  const Texts t = textsFor(number, french);
  // The seed is 2·number plus one for French: database 1 seeds 2 in English and 3 in French, so
  // each database and language draws its own sequence.
  Random rnd(unsigned(number * 2 + (french ? 1 : 0)));
  DemoDatabase db;
  CompanyCard& c = db.card;
  c.company = t.org;
  c.address = t.street;
  c.office = "A-100";
  c.city = t.city;
  c.state = t.state;
  c.country = t.country;
  c.postalCode = t.postal;
  c.phone = number == 1 ? "6135550100" : "4185550100";
  c.extension = "100";
  c.fax = number == 1 ? "6135550199" : "4185550199";
  c.firstName = QString::fromUtf8("Hélène");
  c.lastName = QString::fromUtf8("Côté");
  c.title = french ? "Administratrice" : "Administrator";
  c.email = "admin@example.org";
  c.language = french ? 0 : 6;
  // The setup time is 200 days before today at 09:00, before the 180 days the requests span.
  db.ctx = {"demo", "DEMO-PC", {today - 200, 9 * 3600 * 1000}};

  auto& rows = db.rows;
  rows.push_back(enregistRow(c));
  for (auto& r : firstRunRows(c, db.ctx)) rows.push_back(std::move(r));
  const SeedRow organisation = rows[3];  // comp_cli 00000001
  // The first administrator gets the demo password too.
  rows[1].values.push_back({"PASSWORD", text(storedPassword(kDemoPassword))});
  rows[1].values.push_back({"USER_TYPE", text(std::string("A"))});

  const std::string codes[3] = {"A01", "B01", "C01"};
  for (int s = 0; s < 3; ++s) {
    db.services.push_back({codes[s], t.services[s]});
    // The second service, B01, gets false here and the other two true; the same index sets CHARGE
    // 0 on B01's requests below.
    rows.push_back(serviceRow(codes[s], t.services[s], organisation, s != 1, db.ctx));
  }

  // Customer companies, each with its reserved workplace and workgroup and
  // three of each kind; the organisation gets three of each too.
  std::vector<Company> companies;
  // The organisation is companies[0] and has only its reserved entries, numbered 0000001. The new
  // companies get 00000002 to 00000004 and reserved numbers 0000003 to 0000005.
  companies.push_back({kOrganisationCompany, t.org, {{"0000001", kOtherName}}, {{"0000001", kOtherName}}});
  int nextAuto = 3;
  for (int k = 0; k < 3; ++k) {
    Company co{digits(k + 2, 8), t.companies[k], {}, {}};
    rows.push_back(
        {"comp_cli",
         {{"CUST_NUM", text(co.num)},
          {"NO_COMPAGN", text(co.num)},
          {"CUST_NAME", text(co.name)},
          {"COMPAGNY", text(co.name)},
          {"ADRESS", text(QString("%1 %2").arg(200 + 10 * k).arg(french ? "rue du Parc" : "Park Avenue"))},
          {"CITY", text(t.city)},
          {"ETAT", text(t.state)},
          {"COUNTRY", text(t.country)},
          {"CP", text(t.postal)},
          {"PHONE_OFF", text(digits(6135550200L + k, 10))},
          {"LOGIN_NAME", text(db.ctx.windowsUser)},
          {"LOGIN_COMP", text(db.ctx.computerName)},
          {"LOGIN_DATE", Value::dateTime(db.ctx.now.julian, db.ctx.now.millis)}}});
    std::string a = digits(nextAuto++, 7);
    co.workplaces.push_back({a, kOtherName});
    co.workgroups.push_back({a, kOtherName});
    companies.push_back(co);
  }
  // Reserved rows of the three new companies, then the named workplaces and workgroups.
  for (std::size_t k = 0; k < companies.size(); ++k) {
    Company& co = companies[k];
    // The organisation is skipped: only the three new companies get reserved location and departe
    // rows here.
    if (k > 0) {
      rows.push_back({"location",
                      {{"LOC_NO_AUT", text(co.workplaces[0].first)},
                       {"NO_LOC", text(std::string(kOtherNumber))},
                       {"LOCATION", text(std::string(kOtherName))},
                       {"COMPAGNY", text(co.name)},
                       {"COMP_NUMB", text(co.num)}}});
      rows.push_back({"departe",
                      {{"DEP_NO_AUT", text(co.workgroups[0].first)},
                       {"DAPART_NUM", text(std::string(kOtherNumber))},
                       {"DEPARTEMEN", text(std::string(kOtherName))},
                       {"COMPAGNY", text(co.name)},
                       {"COMP_NUMB", text(co.num)}}});
    }
  }
  // Numbering continues from 0000006. Each of the four companies, the organisation included, gets
  // L-1 to L-3 and G-1 to G-3, which use 0000006 through 0000017.
  for (auto& co : companies) {
    for (int i = 0; i < 3; ++i) {
      std::string a = digits(nextAuto++, 7);
      co.workplaces.push_back({a, t.workplaces[i]});
      rows.push_back({"location",
                      {{"LOC_NO_AUT", text(a)},
                       {"NO_LOC", text(QString("L-%1").arg(i + 1))},
                       {"LOCATION", text(t.workplaces[i])},
                       {"COMPAGNY", text(co.name)},
                       {"COMP_NUMB", text(co.num)}}});
      co.workgroups.push_back({a, t.workgroups[i]});
      rows.push_back({"departe",
                      {{"DEP_NO_AUT", text(a)},
                       {"DAPART_NUM", text(QString("G-%1").arg(i + 1))},
                       {"DEPARTEMEN", text(t.workgroups[i])},
                       {"COMPAGNY", text(co.name)},
                       {"COMP_NUMB", text(co.num)}}});
    }
  }

  // People: twelve staff of the organisation (a director, a receptionist and
  // two employees per service), then requesters of every company.
  std::vector<Person> people;
  // Forty people are numbered from 00000006. The first twelve belong to the organisation and the
  // rest to company 1 + k % 3. The workplace comes from k % 3 and the workgroup from (k / 3) % 3,
  // both skipping reserved index 0: k = 13 gives company 2, workplace 2, workgroup 2.
  for (int k = 0; k < 40; ++k) {
    Person p;
    p.num = digits(6 + k, 8);
    p.last = QString::fromUtf8(kLastNames[k % 20]);
    // The k / 20 term shifts first names for the second twenty, so k = 0 and k = 20 share the last
    // name Tremblay but get Marie and Jean.
    p.first = QString::fromUtf8(kFirstNames[(k * 7 + k / 20) % 20]);
    const Company& co = companies[k < 12 ? 0 : std::size_t(1 + k % 3)];
    p.company = co.name;
    p.companyNum = QString::fromStdString(co.num);
    const auto& wp = co.workplaces[std::size_t(1 + k % 3)];
    const auto& wg = co.workgroups[std::size_t(1 + (k / 3) % 3)];
    p.workplace = wp.second;
    p.workplaceNum = QString("L-%1").arg(1 + k % 3);
    p.locAuto = QString::fromStdString(wp.first);
    p.workgroup = wg.second;
    p.workgroupNum = QString("G-%1").arg(1 + (k / 3) % 3);
    p.depAuto = QString::fromStdString(wg.first);
    // Staff roles cycle D, R, E, E over each four people, so people 0, 4 and 8 are the directors
    // of A01, B01 and C01.
    if (k < 12) p.role = "DREE"[k % 4];
    people.push_back(p);
    rows.push_back({"clients",
                    {{"CLIENT_NUM", text(p.num)},
                     {"NUMB", text(digits(1000 + k, 4))},
                     {"L_NAME", text(p.last)},
                     {"F_NAME", text(p.first)},
                     {"FUNCTION", text(p.role == 'D'   ? t.titleDirector
                                       : p.role == 'E' ? t.titleEmployee
                                       : p.role == 'R' ? t.titleClerk
                                                       : t.titleClient)},
                     {"COMPAGNY", text(p.company)},
                     {"COMP_NUMB", text(p.companyNum)},
                     {"DEPARTEMEN", text(p.workgroup)},
                     {"DEPART_NUM", text(p.workgroupNum)},
                     {"DEP_AUTO", text(p.depAuto)},
                     {"DEP_COMP", text(p.company)},
                     {"DEP_CONO", text(p.companyNum)},
                     {"OFFICE_NAM", text(p.workplace)},
                     {"OFFICE_NUM", text(p.workplaceNum)},
                     {"OFFICE_COM", text(p.company)},
                     {"OFFIC_CONO", text(p.companyNum)},
                     {"ADRESS", text(t.street)},
                     {"CITY", text(t.city)},
                     {"ETAT", text(t.state)},
                     {"COUNTRY", text(t.country)},
                     {"CP", text(t.postal)},
                     {"PHONE_OFFI", text(digits(6135551000L + k, 10))},
                     {"PHONE_EXT", text(digits(200 + k, 3))},
                     {"EMAIL", text(QString("user%1@example.org").arg(6 + k))},
                     {"CHK", text(std::string(french ? "Fr" : "En"))},
                     {"PASSWORD", text(storedPassword(kDemoPassword))},
                     {"USER_TYPE", text(std::string(1, p.role))},
                     {"CHARGE", Value::boolean(true)},
                     {"LOG_NAME", text(db.ctx.windowsUser)},
                     {"LOG_COMPUT", text(db.ctx.computerName)},
                     {"LOG_DATE", Value::dateTime(db.ctx.now.julian, db.ctx.now.millis)}}});
  }
  // Staff member k is attached to service k / 4, with their role as status.
  for (int k = 0; k < 12; ++k) {
    const Person& p = people[std::size_t(k)];
    int s = k / 4;
    rows.push_back({"statusem",
                    {{"CLIENT_NUM", text(p.num)},
                     {"STATUS", text(std::string(1, p.role))},
                     {"SERVICE_NU", text(codes[s])},
                     {"SERVICE_NA", text(t.services[s])},
                     {"L_NAME", text(p.last)},
                     {"F_NAME", text(p.first)},
                     {"COMPAGNY", text(t.org)},
                     {"NUMB_COM", text(p.companyNum)},
                     {"CODE_SERV", text(codes[s])}}});
  }

  // Suppliers get the numbers 00000001 to 00000005; supplier assignments below use the same
  // digits(k + 1, 8).
  for (int k = 0; k < 5; ++k) {
    rows.push_back({"supplier",
                    {{"SUP_NUM", text(digits(k + 1, 8))},
                     {"SUP_NUMB", text(QString("F-%1").arg(k + 1))},
                     {"SUPPL_NAME", text(t.suppliers[k])},
                     {"L_NAME", text(QString::fromUtf8(kLastNames[(k + 5) % 20]))},
                     {"F_NAME", text(QString::fromUtf8(kFirstNames[(k + 3) % 20]))},
                     {"ADRESS", text(QString("%1 %2").arg(10 + k).arg(french ? "rue de l'Industrie"
                                                                             : "Industrial Road"))},
                     {"CITY", text(t.city)},
                     {"ETAT", text(t.state)},
                     {"COUNTRY", text(t.country)},
                     {"CP", text(t.postal)},
                     {"PHONE_OFFI", text(digits(6135553000L + k, 10))},
                     {"EMAIL", text(QString("supplier%1@example.com").arg(k + 1))},
                     {"LOG_NAME", text(db.ctx.windowsUser)},
                     {"LOG_CREATE", text(db.ctx.computerName)},
                     {"LOG_DATE", Value::dateTime(db.ctx.now.julian, db.ctx.now.millis)}}});
  }

  // Requests: 120 per service over the last 180 days; the old ones mostly
  // finished, the recent ones spread over every state.
  std::map<std::string, long> lastNo;
  std::vector<MemoryRow> requests[3];
  const int perService = 120;
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < perService; ++i) {
      MemoryRow r;
      // Requesters are drawn from people 12 to 39, never from staff.
      const Person& who = people[std::size_t(12 + rnd.below(28))];
      // Entry days are spread evenly: request i falls on today − 180 + i·180/120, so request 60 is
      // 90 days ago. The hour is 07:00 plus a draw of under ten hours in seconds.
      std::int32_t day = today - 180 + (i * 180) / perService;
      DateTime entered{day, (7 * 3600 + rnd.below(10 * 3600)) * 1000};
      r.setText("NO1", formatRequestNumber(i + 1));
      r.setText("CLIENT_NUM", who.num);
      r.setText("L_NAME", cp(who.last));
      r.setText("F_NAME", cp(who.first));
      r.setText("SERVICE_NU", codes[s]);
      r.setText("SERVICE", cp(t.services[s]));
      r.setText("CODE_SERV", codes[s]);
      r.setText("DEPART_NUM", cp(who.workgroupNum));
      r.setText("DEPART_NAM", cp(who.workgroup));
      r.setText("DEP_AUTO", cp(who.depAuto));
      r.setText("DEP_COMP", cp(who.company));
      r.setText("DEP_CONO", cp(who.companyNum));
      r.setText("OBJET", cp(t.objects[s][rnd.below(6)]));
      r.setMoment("DATEREQTIM", entered);
      r.set("DATEREQ", Value::date(day));
      r.setText("LOCATION", cp(who.workplace));
      r.setText("LOCAT_NUMB", cp(who.workplaceNum));
      r.setText("LOC_AUTO", cp(who.locAuto));
      r.setText("LOC_COMP", cp(who.company));
      r.setText("LOC_COMPNO", cp(who.companyNum));
      r.setText("COMPAGNY", cp(who.company));
      r.setText("NO_COMPAGN", cp(who.companyNum));
      r.setText("COMP_SERV", cp(t.org));
      r.setText("COMP_NOSE", kOrganisationCompany);
      int pr = rnd.below(20);
      // A draw below 20 sets the priority: 0 gives 0, 1 and 2 give 1, 19 gives 3, and the rest
      // give 2.
      r.setNumber("PRIORITY", pr == 0 ? 0 : pr < 3 ? 1 : pr == 19 ? 3 : 2);
      r.setNumber("CHARGE", s != 1 ? 1 : 0);
      r.setText("DESCRIPTIO", rtf(t.objects[s][0] + ". " + t.detail));
      r.setNumber("TIME_REQ", 0);
      setState(r, RequestState::New);

      // How far along: the older the request, the likelier it is finished.
      bool recent = day > today - 20;
      // Requests of the last 20 days take stages 0 to 3 evenly. Older ones reach stage 3 85% of
      // the time and otherwise stop at stage 0 to 2.
      int stage = recent ? rnd.below(4) : (rnd.chance(85) ? 3 : rnd.below(3));
      if (stage >= 1) setState(r, RequestState::Seen);
      if (stage >= 2) {
        DateTime assigned{day + rnd.below(2), (8 + rnd.below(8)) * 3600 * 1000};
        if (rnd.chance(75)) {
          // The assignee is one of the service's two E staff (s·4 + 2 or s·4 + 3) 75% of the time,
          // otherwise one of the five suppliers under its seeded number.
          const Person& e = people[std::size_t(s * 4 + 2 + rnd.below(2))];
          assignEmployee(r, {e.num, cp(e.last), cp(e.first), cp(t.org)}, assigned);
        } else {
          int k = rnd.below(5);
          assignSupplier(r, {digits(k + 1, 8), cp(t.suppliers[k])}, assigned);
        }
      }
      if (stage >= 3) {
        r.setNumber("TIME_DO", rnd.below(4));
        r.setNumber("TIME_DO_M", 5 * rnd.below(12));
        r.setNumber("TIME_TRAVE", rnd.below(2));
        r.setNumber("TIME_TRA_M", 5 * rnd.below(12));
        carryTotalTime(r);
        r.setText("COMMENT", rtf(t.action));
        // Execution is one to six days after entry but never after today, between 08:00 and 16:45
        // in quarter hours.
        chooseExecution(r, std::min(today, day + 1 + rnd.below(6)), 8 + rnd.below(9), 15 * rnd.below(4));
        applySaveRule(r, TimeReqWriter::SaveCommand);
      }
      requests[s].push_back(std::move(r));
    }
    // Each service's last number starts at 120, so transfer copies are numbered from 121.
    lastNo[codes[s]] = perService;
  }

  // A few transfers between services: the request leaves finished, a new
  // copy starts in the other service.
  for (int s = 0; s < 3; ++s) {
    int target = (s + 1) % 3;
    int moved = 0;
    // Looks at every third of the last 30 requests (i = 90, 93, … 117), takes at most two
    // unfinished ones, and moves each to the next service: A01 to B01, B01 to C01, C01 to A01.
    for (int i = perService - 30; i < perService && moved < 2; i += 3) {
      MemoryRow& src = requests[s][std::size_t(i)];
      if (state(src) == RequestState::Finished) continue;
      ++moved;
      // The copy is taken before markTransferred changes the source. It then gets a new number and
      // service, entry yesterday at 10:00, cleared execution and times, and the source's service,
      // number and COMP_SERV for markReceivedCopy.
      MemoryRow copy = src;
      std::string copyNo = formatRequestNumber(++lastNo[codes[target]]);
      DateTime now{today - 1, 10 * 3600 * 1000};
      markTransferred(src, {codes[target], copyNo, cp(t.services[target]), cp(t.org)}, now);
      copy.setText("NO1", copyNo);
      copy.setText("SERVICE_NU", codes[target]);
      copy.setText("CODE_SERV", codes[target]);
      copy.setText("SERVICE", cp(t.services[target]));
      copy.setMoment("DATEREQTIM", now);
      copy.setMoment("DATE_EXEC", {});
      for (const char* f : {"TIME_DO", "TIME_DO_M", "TIME_TRAVE", "TIME_TRA_M", "TIME_TOTAL", "TIME_TOTMI"})
        copy.setNumber(f, 0);
      copy.setText("COMMENT", "");
      copy.set("TIME_REQ", Value::character(""));
      markReceivedCopy(copy, {cp(t.services[s]), src.text("NO1"), src.text("COMP_SERV")});
      requests[target].push_back(std::move(copy));
    }
  }

  // Planned requests: one weekly and one monthly each, starting next month,
  // and one without a date; two requests of each service were generated
  // from the first.
  const QDate todayDate = QDate::fromJulianDay(today);
  // The first day of next month.
  const QDate nextMonth = QDate(todayDate.year(), todayDate.month(), 1).addMonths(1);
  // 3000-01-01 and 3001-01-01, as day counts.
  const auto noMore = static_cast<std::int32_t>(platform::julianDay(platform::DayCount{401769}));
  const auto undetermined = static_cast<std::int32_t>(platform::julianDay(platform::DayCount{402134}));
  for (int s = 0; s < 3; ++s) {
    for (int k = 0; k < 3; ++k) {
      // A service's first three requests seed its schedules. Only fields that are not empty text
      // are copied, so empty text stays unset in the schedule row.
      MemoryRow sch = requests[s][std::size_t(k)];
      MemoryRow out;
      for (const auto& f : findTable("schedule")->fields) {
        Value v = sch.get(f.name);
        if (v.type == xbase::Type::Character && v.text.empty()) continue;
        out.set(f.name, v);
      }
      out.setText("NO1", formatRequestNumber(k + 1));
      setState(out, RequestState::New);
      for (const char* f : {"DATE_EXEC", "DATE_ASSIG"}) out.setMoment(f, {});
      out.setText("COMMENT", "");
      // Kind 2 starts on the first Monday of next month, kind 4 on the month's first day, and kind
      // 7 today with SH_D_COMP set to the undetermined date.
      int kind = k == 0 ? 2 : k == 1 ? 4 : 7;
      out.setNumber("DIF_SCHED", kind);
      out.setNumber("NB_AV_GENE", 7);
      out.setNumber("SH_DATE", 1);
      out.setNumber("SCH_JOUR", 1);
      out.setNumber("SH_DAYWEEK", 1);
      out.setNumber("RANG_HEBD", 32);  // Mondays
      out.setNumber("SH_WEEK", 0);
      out.setText("SH_MONTH", "0");
      out.setLogical("SEM_5_7", false);
      out.setLogical("FIN", false);
      std::int32_t start = std::int32_t(nextMonth.toJulianDay());
      // Uses Qt's Monday = 1: a month starting on Wednesday (3) adds (8 − 3) % 7 = 5 days, and one
      // starting on Monday adds 0.
      if (kind == 2) start += (8 - nextMonth.dayOfWeek()) % 7;  // the first Monday
      out.set("DATEREQDEB", Value::date(kind == 7 ? today : start));
      out.set("DATEREQFIN", Value::date(noMore));
      out.set("DATE_SCHE", Value::date(0));
      // Kinds 2 and 4 get SH_D_COMP seven days before their start.
      out.set("SH_D_COMP", Value::date(kind == 7 ? undetermined : start - 7));
      rows.push_back(fromMemory(codes[s] + "SCH", out));
    }
    // Requests 5 and 9 of each service are marked as generated from the schedule numbered
    // formatRequestNumber(1), that service's first schedule.
    for (int k : {5, 9}) markPlanned(requests[s][std::size_t(k)], formatRequestNumber(1));
  }

  // Models: five finished requests of each service kept in the bank.
  for (int s = 0; s < 3; ++s) {
    // Goes through the list in order and takes the first five finished requests that are not
    // transferred. Each is flagged with setInModelBank, and its RESOLVE fields are copied into the
    // service's RES table.
    int kept = 0;
    for (auto& r : requests[s]) {
      if (kept == 5) break;
      if (state(r) != RequestState::Finished || isTransferred(r)) continue;
      setInModelBank(r, true);
      MemoryRow model;
      for (const auto& f : findTable("RESOLVE")->fields) model.set(f.name, r.get(f.name));
      rows.push_back(fromMemory(codes[s] + "RES", model));
      ++kept;
    }
  }

  // Requests become rows only now, after every change above. A service's transfer copies come
  // after its own 120.
  for (int s = 0; s < 3; ++s)
    for (const auto& r : requests[s]) rows.push_back(fromMemory(codes[s] + "REQ", r));

  // The mail log: work orders sent about assigned requests of the first service.
  long mailNo = 0;
  const Person& sender = people[0];
  // Writes up to eight mail rows, for A01 requests in list order that have an assignee last name,
  // each dated at its assignment moment and sent by people[0], A01's director.
  for (const auto& r : requests[0]) {
    if (mailNo == 8) break;
    if (r.text("ASSIGN_L_N").empty()) continue;
    ++mailNo;
    rows.push_back({"email",
                    {{"NO_EMAIL", text(digits(mailNo, 9))},
                     {"CLIENT_NUM", text(r.text("CLIENT_NUM"))},
                     {"L_NAME", text(r.text("ASSIGN_L_N"))},
                     {"F_NAME", text(r.text("ASSIGN_F_N"))},
                     {"COMPAGNY", text(cp(t.org))},
                     {"COMP_NUMB", text(std::string(kOrganisationCompany))},
                     {"ADR_EMAIL", text(QString("staff%1@example.org").arg(mailNo))},
                     {"DATE", Value::dateTime(r.moment("DATE_ASSIG").julian, r.moment("DATE_ASSIG").millis)},
                     {"NO_DEMANDE", text(codes[0] + r.text("NO1"))},
                     {"NU_DEMANDE", text(r.text("NO1"))},
                     {"OBJET", text(r.text("OBJET"))},
                     {"SERVICE_NU", text(codes[0])},
                     {"SERVICE", text(cp(t.services[0]).substr(0, 30))},
                     {"COMMENT", text(cp(t.detail))},
                     {"L_NAME_DE", text(sender.last)},
                     {"F_NAME_DE", text(sender.first)},
                     {"COMP_DE", text(t.org)},
                     {"COMP_NU_DE", text(std::string(kOrganisationCompany))},
                     {"CLI_NUM_DE", text(sender.num)},
                     {"EMAIL_DE", text(QString("director@example.org"))}}});
  }
  // Writes one mail settings row, whose closing text is the organisation name as RTF.
  rows.push_back({"emailconf",
                  {{"TITRE", text(QString("Velmorant"))},
                   {"LOGO_YN", Value::boolean(false)},
                   {"TEXTE_END", text(rtf(t.org))}}});

  // Internet requests waiting for their transfer.
  for (int k = 0; k < 3; ++k) {
    // Three Internet requests are dated today, yesterday and the day before, at 09:15, 10:15 and
    // 11:15. They come from people 20 to 22, one for each service code.
    QDate d = todayDate.addDays(-k);
    const Person& p = people[std::size_t(20 + k)];
    rows.push_back(
        {"Import",
         {{"DATE", text(d.toString("yyyy-MM-dd") + QString(" %1:%2").arg(9 + k, 2, 10, QChar('0')).arg(15))},
          {"CODE_SERV", text(codes[k % 3])},
          {"L_NAME", text(p.last)},
          {"F_NAME", text(p.first)},
          {"TITRE", text(t.titleClient)},
          {"COMPAGNY", text(p.company)},
          {"ADRESS", text(t.street)},
          {"CITY", text(t.city)},
          {"COUNTRY", text(t.country)},
          {"EMAIL", text(QString("web%1@example.net").arg(k + 1))},
          {"OBJET", text(t.objects[k % 3][k])},
          {"DESCRIPT", text(t.detail)}}});
  }
  return db;
}

}  // namespace velm::schema
