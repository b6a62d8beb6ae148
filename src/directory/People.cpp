/*
 * Holds the rules behind a person's card and the people list: numbering new rows, marking blank
 * mandatory fields, deciding whether and how a password changes, saving the card, choosing a close
 * step, copying company, workgroup and workplace picks, filtering the pickers' tables, deleting
 * people and building a read-only card. saveCard ties most of them together: it computes the
 * marks, plans the password, then either appends a new row or saves over the opened one, with the
 * hash going into the LoginStore before the row's PASSWORD is marked. Card state is shared through
 * shell::AppState, chiefly ModeFiche, NoClient and NoClientChoisi. Most operations run inside
 * schema::attempt and return its result. openCardLookups opens the three picker tables before
 * filterCardPlaces can narrow them, and closeCardLookups closes them again.
 */
#include "directory/People.h"

#include <QDateTime>

#include "platform/cp1252.h"
#include "shell/core/Login.h"
#include "xbase/fieldtext.h"
#include "xbase/keyalloc.h"
#include "xbase/predicate.h"
#include "xbase/tag_ordering.h"

namespace velm::directory {

using platform::withoutTrailingBlanks;
using xbase::Dataset;
using xbase::textWithoutPadding;

namespace {

// True when any status row's CLIENT_NUM, with trailing blanks cut, equals clientNum. An empty
// clientNum never matches, so a person with no number holds no staff row.
bool holdsStaffRow(const QString& clientNum, const std::vector<shell::StatusRow>& status) {
  for (const auto& s : status)
    if (!clientNum.isEmpty() && withoutTrailingBlanks(s.CLIENT_NUM) == clientNum) return true;
  return false;
}

// Same match as holdsStaffRow, but it collects every matching row. An empty clientNum gives an
// empty vector.
std::vector<shell::StatusRow> staffRowsOf(const QString& clientNum,
                                          const std::vector<shell::StatusRow>& status) {
  std::vector<shell::StatusRow> rows;
  for (const auto& s : status)
    if (!clientNum.isEmpty() && withoutTrailingBlanks(s.CLIENT_NUM) == clientNum) rows.push_back(s);
  return rows;
}

}  // namespace

// ---- numbering

std::string appendPerson(xbase::Table& clients, xbase::Row& row) {
  // The next CLIENT_NUM is drawn through the CLI_NU tag, kClientNumberDigits wide, and appendNext
  // writes the row with it and returns that number as text.
  auto source = xbase::TagKeySource::over(clients, "CLI_NU", "CLIENT_NUM");
  xbase::KeyAllocator allocator(clients, "CLIENT_NUM", source.get(), kClientNumberDigits);
  return allocator.appendNext(row);
}

// ---- marks

bool isOtherCompany(const QString& compNumb) {
  // Blanks are cut first, so a padded field still compares equal to kOtherCompany.
  return withoutTrailingBlanks(compNumb) == QLatin1String(kOtherCompany);
}

// Each flag is true where its field is blank. Workgroup and workplace are demanded only outside
// the "other company", and the workplace counts as missing only when both its name and its number
// are blank.
Marks mandatoryMarks(const Dataset& clients) {
  Marks m;
  m.nom = textWithoutPadding(clients, "L_NAME").isEmpty();
  m.prenom = textWithoutPadding(clients, "F_NAME").isEmpty();
  m.compa = textWithoutPadding(clients, "COMPAGNY").isEmpty();
  if (!isOtherCompany(clients.text("COMP_NUMB"))) {
    m.groupe = textWithoutPadding(clients, "DEPARTEMEN").isEmpty();
    m.lieu = textWithoutPadding(clients, "OFFICE_NAM").isEmpty() &&
             textWithoutPadding(clients, "OFFICE_NUM").isEmpty();
  }
  return m;
}

// ---- passwords

bool maySetPassword(const shell::AppState& state, const QString& clientNum,
                    const std::vector<shell::StatusRow>& status) {
  // A person with no staff row may have a password set by anyone.
  if (!holdsStaffRow(withoutTrailingBlanks(clientNum), status)) return true;
  // The current user may always set their own password.
  if (!state.NoClient.isEmpty() && withoutTrailingBlanks(state.NoClient) == withoutTrailingBlanks(clientNum))
    return true;
  // Otherwise the current user needs a staff row of their own with STATUS "A"; with an empty
  // NoClient, staffRowsOf finds none and the answer is false.
  for (const auto& s : staffRowsOf(withoutTrailingBlanks(state.NoClient), status))
    if (withoutTrailingBlanks(s.STATUS) == u"A") return true;
  return false;
}

// Checks run in a fixed order: a mismatch wins over everything, then an existing card whose boxes
// still hold the placeholder keeps its password, then rights, then empty boxes clear it. Text that
// normalises to nothing is refused as Empty.
PasswordPlan planPassword(const PasswordBoxes& b, bool newCard, bool mayChange) {
  if (b.password != b.confirm) return {PasswordVerdict::Differ, {}};
  if (!newCard && b.confirm == QLatin1String(kPasswordPlaceholder)) return {PasswordVerdict::Keep, {}};
  if (!mayChange) return {PasswordVerdict::NotAllowed, {}};
  if (b.confirm.isEmpty()) return {PasswordVerdict::Clear, {}};
  QByteArray normalised = shell::normalisedPassword(b.confirm);
  if (normalised.isEmpty()) return {PasswordVerdict::Empty, {}};
  return {PasswordVerdict::Store, std::move(normalised)};
}

// ---- saving

namespace {

// Records which station and Windows user saved the row and when, and sets CHARGE.
void stamp(const shell::AppState& state, Dataset& clients) {
  clients.setText("LOG_COMPUT", state.NomOrdinateur);
  clients.setText("LOG_NAME", state.UsagerWindows);
  clients.setDateTime("LOG_DATE", QDateTime::currentDateTime());
  clients.setLogical("CHARGE", true);
}

// The hash goes in before the row whose PASSWORD is marked, so that a
// failure between the two leaves the old password working, not none.
void storePassword(shell::LoginStore& store, const QString& clientNum, const PasswordPlan& plan) {
  if (plan.verdict == PasswordVerdict::Store)
    store.setPasswordHash(clientNum, shell::hashPassword(plan.normalised));
  else if (plan.verdict == PasswordVerdict::Clear)
    store.setPasswordHash(clientNum, QByteArray());
}

// A refusal keeps the marks so the card can show its red X's with the message.
SaveResult refused(const Marks& marks, const char* message) {
  return {SaveResult::Refused, marks, QString::fromLatin1(message), {}};
}

}  // namespace

schema::RuleResult<SaveResult> saveCard(shell::AppState& state, Dataset& clients, shell::LoginStore& store,
                                        const PasswordBoxes& boxes, bool rowChanged, schema::StoredRow* opened) {
  return schema::attempt([&]() -> SaveResult {
    // Any ModeFiche other than "M" is taken as a new card.
    const bool newCard = state.ModeFiche != u"M";
    const bool changed = rowChanged || boxes.changed;
    const Marks marks = mandatoryMarks(clients);
    // An untouched existing card saves nothing. An untouched new card is refused even with no
    // marks.
    if (!newCard && !changed) return {SaveResult::Nothing, marks, {}, {}};
    if (marks.any() || (newCard && !changed)) return refused(marks, kRedXMessage);

    const QString clientNum = newCard ? QString() : textWithoutPadding(clients, "CLIENT_NUM");
    PasswordPlan plan;
    // A mismatch is settled here without reading the store's status rows.
    if (boxes.password != boxes.confirm) {
      plan.verdict = PasswordVerdict::Differ;
    } else {
      // A new card may always set its password.
      const bool mayChange = newCard || maySetPassword(state, clientNum, store.statusRows());
      plan = planPassword(boxes, newCard, mayChange);
    }
    switch (plan.verdict) {
      case PasswordVerdict::Differ:
        return refused(marks, kPasswordsDifferMessage);
      case PasswordVerdict::Empty:
        return refused(marks, kEmptyPasswordMessage);
      case PasswordVerdict::NotAllowed:
        return refused(marks, kPasswordRightsMessage);
      default:
        break;
    }

    // Keep is the only verdict left that leaves PASSWORD untouched; both Clear and Store mark the
    // field.
    const bool touchesPassword = plan.verdict != PasswordVerdict::Keep;
    // The row holds kPasswordInHashTable instead of a password, pointing to the hash kept in the
    // store.
    if (touchesPassword)
      clients.setField("PASSWORD", [](xbase::Row& r, int f) {
        r.setBytes(f, std::string_view(shell::kPasswordInHashTable.constData(),
                                       std::size_t(shell::kPasswordInHashTable.size())));
      });
    QString saved = clientNum;
    if (newCard) {
      stamp(state, clients);
      clients.setText("USER_TYPE", QStringLiteral("C"));
      // The inserted row is copied and the insert cancelled, so appendPerson writes the copy
      // straight to the table rather than through the dataset.
      xbase::Row row = clients.current();
      clients.cancel();
      saved = withoutTrailingBlanks(QString::fromLatin1(appendPerson(clients.table(), row)));
      // The number exists from here on: its hash follows, then the card
      // goes on editing the row it wrote.
      storePassword(store, saved, plan);
      // A refresh makes the new row visible before locate. If the list still cannot find it, the
      // save throws.
      clients.refresh();
      if (!clients.locate({"CLIENT_NUM"}, {saved}))
        throw xbase::Error(xbase::ErrorCode::Invalid, "the person just saved is hidden from the list");
      // NoClientChoisi lets cancelCard return to this person later.
      state.NoClientChoisi = saved;
    } else {
      schema::StoredRow now;
      // With no snapshot given, the baseline is the stored row read at this moment.
      if (!opened) now = schema::readStoredRow(clients.table(), clients.recno(), {});
      // The stamp (who saved last) is made over the row as it stands: it is
      // no change another station's stamp refuses.
      schema::RowChanges changes = schema::saveByRulesUnlessChanged(clients, opened ? *opened : now, [&] {
        stamp(state, clients);
        storePassword(store, saved, plan);
        clients.post();
      });
      // Changes made elsewhere go back to the caller with the marks, and the card is not set to
      // "M".
      if (changes.any()) return {SaveResult::ChangedElsewhere, marks, {}, std::move(changes)};
      // An older scrambled password overwritten stays nowhere.
      if (touchesPassword) clients.table().forgetOverwritten();
    }
    // The dataset goes back into edit so the card keeps editing the saved row.
    clients.edit();
    // The snapshot is refreshed, so the next save compares against what was just written.
    if (opened) *opened = schema::readStoredRow(clients);
    // When the saved person is the current user, their email in AppState follows the card.
    if (!saved.isEmpty() && saved == withoutTrailingBlanks(state.NoClient))
      state.EmailUsager = textWithoutPadding(clients, "EMAIL");
    // From now on a save takes the existing-card path.
    state.ModeFiche = QStringLiteral("M");
    return {SaveResult::Saved, marks, {}, {}};
  });
}

// ---- closing

PersonCloseStep personCloseStep(bool newCard, bool changed, const Marks& marks) {
  // An unchanged card closes. With marks, a new card asks whether to quit unsaved, while an
  // existing one stays open showing its red X's. Otherwise the user is asked to save.
  if (!changed) return PersonCloseStep::Close;
  if (marks.any()) return newCard ? PersonCloseStep::AskQuitUnsaved : PersonCloseStep::StayWithRedX;
  return PersonCloseStep::AskSave;
}

bool closeNeedsDifferQuestion(const PasswordBoxes& boxes) { return boxes.password != boxes.confirm; }

// Pending edits or inserts are dropped, then the list returns to the chosen person using the
// search options.
schema::Outcome cancelCard(const shell::AppState& state, Dataset& clients) {
  return schema::attempt([&] {
    if (!clients.isOpen()) return;
    if (clients.state() == xbase::DatasetState::Edit || clients.state() == xbase::DatasetState::Insert)
      clients.cancel();
    if (!state.NoClientChoisi.isEmpty())
      clients.locate({"CLIENT_NUM"}, {state.NoClientChoisi}, {state.OptionsRecherche, false});
  });
}

// ---- picks

QString companyText(const QString& name, const QString& adress, const QString& city) {
  // For example "Name  ", "1 Main", "Town" gives "Name,    1 Main   (Town)".
  return withoutTrailingBlanks(name) + ",    " + withoutTrailingBlanks(adress) + "   (" +
         withoutTrailingBlanks(city) + ")";
}

QString workplaceText(const QString& num, const QString& name, const QString& company) {
  // num is used as given, with no blanks cut.
  return num + "   (" + withoutTrailingBlanks(name) + ")   " + withoutTrailingBlanks(company);
}

QString workgroupText(const QString& name, const QString& company) {
  return withoutTrailingBlanks(name) + "   (" + withoutTrailingBlanks(company) + ")";
}

CompanyPick pickCompany(Dataset& clients, const Dataset& companies) {
  // The company's name and number are copied for every pick. The "other company" hides the pickers
  // and skips the address.
  clients.setText("COMPAGNY", companies.text("CUST_NAME"));
  clients.setText("COMP_NUMB", companies.text("CUST_NUM"));
  CompanyPick pick;
  if (isOtherCompany(companies.text("CUST_NUM"))) {
    pick.hidePickers = true;
    return pick;
  }
  // A blank address takes the company's address. An address already entered makes the caller ask
  // first.
  if (textWithoutPadding(clients, "ADRESS").isEmpty())
    copyCompanyAddress(clients, companies);
  else
    pick.askAddress = true;
  return pick;
}

namespace {

using FieldPairs = std::initializer_list<std::pair<const char*, const char*>>;

// The picked row's values copied into the card's row, (card field, picked field).
void copyFields(Dataset& clients, const Dataset& picked, FieldPairs pairs) {
  // Values are copied as text, one pair at a time, in the order given.
  for (const auto& [to, from] : pairs) clients.setText(to, picked.text(from));
}

}  // namespace

void copyCompanyAddress(Dataset& clients, const Dataset& companies) {
  copyFields(clients, companies,
             {{"ADRESS", "ADRESS"},
              {"CITY", "CITY"},
              {"COUNTRY", "COUNTRY"},
              {"ETAT", "ETAT"},
              {"CP", "CP"},
              {"PHONE_OFFI", "PHONE_OFF"},
              {"PHONE_FAX", "PHONE_FAX"}});
}

void pickWorkgroup(Dataset& clients, const Dataset& workgroups) {
  // Field names are spelled as the tables hold them, so source and target names differ.
  copyFields(clients, workgroups,
             {{"DEPART_NUM", "DAPART_NUM"},
              {"DEP_AUTO", "DEP_NO_AUT"},
              {"DEPARTEMEN", "DEPARTEMEN"},
              {"DEP_CONO", "COMP_NUMB"},
              {"DEP_COMP", "COMPAGNY"}});
}

void pickWorkplace(Dataset& clients, const Dataset& workplaces) {
  copyFields(clients, workplaces,
             {{"OFFICE_NAM", "LOCATION"},
              {"OFFICE_NUM", "NO_LOC"},
              {"OFFICE_COM", "COMPAGNY"},
              {"OFFIC_CONO", "COMP_NUMB"}});
}

// ---- the card's pickers

namespace {

// Puts `d` in the order of its tag `tag`, unless it is in it already.
void orderBy(Dataset& d, const char* tag) {
  // Skipping an unchanged tag avoids resetting an order that is already in place.
  const xbase::Ordering* o = d.ordering();
  if (o && o->indexTag() && o->indexTag()->name() == tag) return;
  d.setIndexTag(QString::fromLatin1(tag));
}

// A company's workplaces or workgroups: read through the tag that leads with
// the company (and then orders as the picker shows them), so the picker
// reads its screen of the company's rows however many the company and the
// table hold. A table from before that tag walks the picker's own order
// through the filter.
void ofCompany(Dataset& places, const std::string& number, const char* byCompany, const char* otherwise) {
  // Uses byCompany when the table has that tag and falls back to otherwise when it does not.
  orderBy(places, xbase::TagOrdering::over(places.table(), QString::fromLatin1(byCompany)) ? byCompany : otherwise);
  // A filter set puts the dataset on its first row.
  places.setFilter(
      std::make_shared<xbase::Predicate>(xbase::Predicate::equals(places.table(), "COMP_NUMB", number)));
}

}  // namespace

schema::Outcome filterCardPlaces(const CardLookups& l, const QString& compNumb, bool allWorkplaces) {
  return schema::attempt([&] {
    // The company number is converted to CP1252 bytes to compare against COMP_NUMB as stored.
    const std::string number = cp1252::fromUnicodeStd(withoutTrailingBlanks(compNumb));
    ofCompany(l.workgroups, number, "CO_DEP", "I_DEAPRT");
    // All workplaces: no filter, number order, first row.
    if (allWorkplaces) {
      orderBy(l.workplaces, "LOC_NUM");
      l.workplaces.clearFilter();
      l.workplaces.first();
    } else {
      ofCompany(l.workplaces, number, "CO_LOC", "LOC_NUM");
    }
  });
}

// Each of the three datasets is closed and reopened on folder's table, so a call can switch
// folders.
schema::Outcome openCardLookups(const QString& folder, const CardLookups& l, const QString& compNumb,
                                bool allWorkplaces) {
  const auto opened = schema::attempt([&] {
    const std::pair<Dataset*, const char*> tables[] = {
        {&l.workplaces, "location"}, {&l.workgroups, "departe"}, {&l.companies, "comp_cli"}};
    for (const auto& [d, table] : tables) {
      d->close();
      d->setDatabasePath(folder);
      d->setTableName(QString::fromLatin1(table));
      d->open();
    }
    // The pickers' orders come with their company's filter.
    l.companies.setIndexTag(QStringLiteral("CUST_NAME"));  // on the order's first row
  });
  // When opening fails, its outcome is returned and no filter is set.
  if (!opened) return opened;
  return filterCardPlaces(l, compNumb, allWorkplaces);
}

void closeCardLookups(const CardLookups& l) {
  l.companies.close();
  l.workgroups.close();
  l.workplaces.close();
}

// ---- the list

QString deleteQuestion(const Dataset& list) {
  return QString::fromLatin1(kDeleteQuestion)
      .arg(textWithoutPadding(list, "L_NAME"), textWithoutPadding(list, "F_NAME"),
           textWithoutPadding(list, "COMPAGNY"));
}

// An empty list deletes nothing. A person holding staff rows is not deleted, and those rows are
// returned so the caller can show them.
schema::RuleResult<PersonDeleteResult> deletePerson(Dataset& list, shell::LoginStore& store) {
  return schema::attempt([&] {
    PersonDeleteResult r;
    if (list.isEmpty()) return r;
    r.staffRows = staffRowsOf(textWithoutPadding(list, "CLIENT_NUM"), store.statusRows());
    if (!r.staffRows.empty()) return r;
    list.remove();
    r.deleted = true;
    return r;
  });
}

// ---- the read-only card

ReadOnlyCard readOnlyCard(const Dataset& c, bool ficheEmploye, const QString& nomService,
                          const QString& compagnieService) {
  ReadOnlyCard card;
  card.nameLine = textWithoutPadding(c, "L_NAME") + ", " + textWithoutPadding(c, "F_NAME") + "   (" +
                  textWithoutPadding(c, "COMPAGNY") + ")";
  card.cityLine = textWithoutPadding(c, "CITY") + " (" + textWithoutPadding(c, "ETAT") + ")";
  // The reserved workplace is detected on the first six characters and shows only its name.
  const QString officeNum = c.text("OFFICE_NUM").left(6);
  const QString officeNam = textWithoutPadding(c, "OFFICE_NAM");
  // Employee cards use the wider separator, "   (" against " (".
  const QString separator = ficheEmploye ? "   (" : " (";
  card.officeLine = officeNum == QLatin1String(kReservedWorkplace)
                        ? officeNam
                        : textWithoutPadding(c, "OFFICE_NUM") + separator + officeNam + ")";
  if (ficheEmploye) {
    card.caption = QStringLiteral("Internal employee information");
    // Employee cards use a yellow-tan caption colour, and client cards below use blue.
    card.red = 216, card.green = 205, card.blue = 131;
    card.serviceLabel = QStringLiteral("Service :");
    card.serviceLine = QStringLiteral("%1  (%2)").arg(nomService, compagnieService);
  } else {
    card.caption = QStringLiteral("Client information");
    card.red = 100, card.green = 145, card.blue = 189;
    card.serviceLabel = QStringLiteral("Workgroup :");
    card.serviceLine = textWithoutPadding(c, "DEPARTEMEN");
  }
  return card;
}

schema::RuleResult<bool> locatePerson(Dataset& clients, const QString& noClientFicheDet,
                                      bool caseInsensitive) {
  return schema::attempt([&] {
    // Blanks are cut from the number before the search. The second option is always false.
    return clients.locate({"CLIENT_NUM"}, {withoutTrailingBlanks(noClientFicheDet)},
                          {caseInsensitive, false});
  });
}

schema::Outcome saveNote(Dataset& clients, const QString& note) {
  return schema::attempt([&] {
    // On any failure the edit is cancelled before rethrowing, so the dataset is not left in edit.
    clients.edit();
    try {
      clients.setMemoText("NOTE_G", note);
      clients.post();
    } catch (...) {
      clients.cancel();
      throw;
    }
  });
}

}  // namespace velm::directory
