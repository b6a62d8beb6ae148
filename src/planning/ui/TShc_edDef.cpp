/*
 * Builds the periodicity editor and keeps the shared periodicity working set in step with its
 * controls. Callers come in through planFromNewRequest or planRequest, which point CBTSchedule at
 * the service's schedule table, seed pending_ and run the dialog modally. FormShow then loads the
 * working set by mode, copies it into the controls and lays them out for the kind. Each control
 * change writes one field of the working set and calls classify. Save and close ask saveButton and
 * closeEditor for steps, which apply carries out through store; loading_ silences every handler
 * while controls are set from code.
 */
#include "planning/ui/TShc_edDef.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "planning/ScheduleStore.h"
#include "planning/ui/TSHC_REQ.h"
#include "planning/ui/TShc_Cal.h"
#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "requests/NewRequest.h"
#include "requests/RequestDetail.h"
#include "requests/WindowContracts.h"
#include "requests/ui/Controls.h"
#include "schema/RequestRules.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/datepicker.h"
#include "widgets/layout.h"

namespace velm::planning {

using requests::namedButton;
using requests::namedLabel;
using shell::appState;

namespace {

// Reads the field's raw bytes and converts them from code page 1252 to a QString.
QString text(const schema::RequestRow& row, const char* field) {
  return cp1252::toUnicode(std::string_view(row.text(field)));
}

// An empty picker is the empty date (0).
DayCount dayOf(const widgets::DatePicker* edit) {
  // A cleared or invalid picker gives 0 rather than a day count.
  const QDate d = edit->value();
  return d.isValid() ? platform::toDayCount(d) : 0;
}

}  // namespace

TShc_edDef::TShc_edDef(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Shc_edDef);
  setWindowTitle(QStringLiteral("Periodicity of the work order"));
  auto* menus = new QMenuBar(this);
  // The module commands own the status bar and the help and minimize buttons placed in the button
  // row below.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  // Header.
  L_No = namedLabel(this, "L_No");
  DBEL_Name = namedLabel(this, "DBEL_Name");
  L_Tel = namedLabel(this, "L_Tel");
  L_Locale = namedLabel(this, "L_Locale");
  L_Obj = namedLabel(this, "L_Obj");
  auto* header = new QGridLayout;
  const std::pair<const char*, QLabel*> lines[] = {{"Request number :", L_No},
                                                   {"Client:", DBEL_Name},
                                                   {"Telephone :", L_Tel},
                                                   {"Workplace :", L_Locale},
                                                   {"Object :", L_Obj}};
  int r = 0;
  // Each caption and its value label share one header row; r moves on after each pair, so the five
  // pairs fill rows 0 to 4.
  for (const auto& [caption, value] : lines) {
    header->addWidget(new QLabel(QString::fromLatin1(caption), this), r, 0);
    header->addWidget(value, r++, 1);
  }

  // The kinds.
  DBRadioPerio = new QGroupBox(QStringLiteral("Periodicity type"), this);
  DBRadioPerio->setObjectName("DBRadioPerio");
  DBRadioPerio->setToolTip(QStringLiteral("Choose a periodicity type."));
  kinds_ = new QButtonGroup(this);
  auto* kindsLayout = new QVBoxLayout(DBRadioPerio);
  for (int k = 0; k < kindNames().size(); ++k) {
    auto* b = new QRadioButton(kindNames()[k], DBRadioPerio);
    b->setObjectName(QStringLiteral("DBRadioPerio%1").arg(k));
    // The button id is the index in kindNames, so the group's checkedId is the kind value that
    // DBRadioPerioClick stores in ws.p.kind.
    kinds_->addButton(b, k);
    kindsLayout->addWidget(b);
  }

  TxtTypeSch = namedLabel(this, "TxtTypeSch");
  TxtFreq = namedLabel(this, "TxtFreq");
  TxtDebut = namedLabel(this, "TxtDebut", QStringLiteral("Starts on :"));
  TxtReporte = namedLabel(this, "TxtReporte");
  TxtSelectJour1 = namedLabel(this, "TxtSelectJour1", QStringLiteral("The"));
  TxtSelectJour2 = namedLabel(this, "TxtSelectJour2", QStringLiteral("of month"));
  Txt_Generer_1 = namedLabel(this, "Txt_Generer_1", QStringLiteral("Generate the request"));
  Txt_Generer_2 = namedLabel(this, "Txt_Generer_2", QStringLiteral("days before its date"));

  // The spin ranges match the floors the handlers apply: days ahead from 0, frequency and day of
  // month from 1.
  const auto spin = [this](const char* name, int low, int high, const QString& accessible) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    s->setAccessibleName(accessible);
    return s;
  };
  DBNJoursAvant = spin("DBNJoursAvant", 0, 99, QStringLiteral("Days before its date"));
  BFreq = spin("BFreq", 1, 999, QStringLiteral("Repeat every"));
  DBNJours = spin("DBNJours", 1, 31, QStringLiteral("Day of the month"));
  const auto list = [this](const char* name, const QStringList& items, const QString& accessible) {
    auto* c = new QComboBox(this);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setAccessibleName(accessible);
    return c;
  };
  RangSemaine = list("RangSemaine", rankNames(), QStringLiteral("Rank of the weekday"));
  RangJour = list("RangJour", weekdayNames(), QStringLiteral("Weekday"));
  RangMois = list("RangMois", monthNames(), QStringLiteral("Month"));
  auto* days = new QGridLayout;
  for (int i = 0; i < 7; ++i) {
    Jour[static_cast<std::size_t>(i)] = new QCheckBox(weekdayNames()[i], this);
    Jour[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Jour%1").arg(i));
    // Sunday to Wednesday fill row 0 in columns 0 to 3, and Thursday to Saturday fill row 1 in
    // columns 0 to 2.
    days->addWidget(Jour[static_cast<std::size_t>(i)], i < 4 ? 0 : 1, i < 4 ? i : i - 4);
  }
  FinSemaine = new QCheckBox(QStringLiteral("Week-ends included"), this);
  FinSemaine->setObjectName("FinSemaine");
  BtPasDeFin = new QCheckBox(QStringLiteral("Finished on :"), this);
  BtPasDeFin->setObjectName("BtPasDeFin");
  const auto date = [this](const char* name, const QString& accessible) {
    auto* d = new widgets::DatePicker(this);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("dddd MMMM d, yyyy"));
    d->setAccessibleName(accessible);
    return d;
  };
  ScD_Debut = date("ScD_Debut", QStringLiteral("Starts on"));
  ScD_Fin = date("ScD_Fin", QStringLiteral("Finished on"));

  BSave = namedButton(this, "BSave", QStringLiteral("&Save"));
  BSave->setToolTip(QStringLiteral("Save| Save the periodicity."));
  VoirSch = namedButton(this, "VoirSch", QStringLiteral("&Next dates"));
  VoirSch->setToolTip(
      QStringLiteral("Show the next periodicities| Show the list of the next work order repetitions."));
  B_OK = namedButton(this, "B_OK", QStringLiteral("&Close"));
  B_OK->setToolTip(QStringLiteral("Close| Quit the module."));

  auto* params = new QGridLayout;
  params->addWidget(TxtTypeSch, 0, 0, 1, 4);
  auto* ahead = new QHBoxLayout;
  ahead->addWidget(Txt_Generer_1);
  ahead->addWidget(DBNJoursAvant);
  ahead->addWidget(Txt_Generer_2);
  ahead->addStretch();
  params->addLayout(ahead, 1, 0, 1, 4);
  auto* freq = new QHBoxLayout;
  freq->addWidget(TxtFreq);
  freq->addWidget(BFreq);
  freq->addWidget(FinSemaine);
  freq->addStretch();
  params->addLayout(freq, 2, 0, 1, 4);
  params->addLayout(days, 3, 0, 1, 4);
  auto* which = new QHBoxLayout;
  which->addWidget(TxtSelectJour1);
  which->addWidget(DBNJours);
  which->addWidget(TxtSelectJour2);
  which->addWidget(RangSemaine);
  which->addWidget(RangJour);
  which->addWidget(RangMois);
  which->addStretch();
  params->addLayout(which, 4, 0, 1, 4);
  params->addWidget(TxtReporte, 5, 0, 1, 4);
  params->addWidget(TxtDebut, 6, 0);
  params->addWidget(ScD_Debut, 6, 1);
  params->addWidget(BtPasDeFin, 7, 0);
  params->addWidget(ScD_Fin, 7, 1);
  params->setRowStretch(8, 1);

  auto* body = new QHBoxLayout;
  body->addWidget(DBRadioPerio);
  body->addLayout(params, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BSave, VoirSch}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_OK}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(header);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);

  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  // The buttons' state, however it changed (a click, a key, an assistive
  // tool's toggle, the program): the layout and the stored kind follow it.
  connect(kinds_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    // Only the newly checked button acts, so one change of kind runs DBRadioPerioClick once, not
    // again for the button being unchecked.
    if (checked && !loading_) DBRadioPerioClick();
  });
  connect(DBNJoursAvant, &QSpinBox::valueChanged, this, [this, &ws](int v) {
    // controlsFromWorkingSet sets this spin from the working set; without the guard, that load
    // would write the value back and classify mid-load.
    if (loading_) return;
    ws.daysAhead = std::max(v, 0);
    classify();
  });
  connect(BFreq, &QSpinBox::valueChanged, this, [this, &ws](int v) {
    if (loading_) return;
    ws.p.frequency = std::max(v, 1);
    classify();
  });
  connect(DBNJours, &QSpinBox::valueChanged, this, [this, &ws](int v) {
    if (loading_) return;
    ws.p.day = std::max(v, 1);
    classify();
  });
  connect(RangSemaine, &QComboBox::currentIndexChanged, this, [this, &ws](int i) {
    // An index of -1 means the combo has no current item, and it is ignored.
    if (loading_ || i < 0) return;
    ws.p.rank = i;
    classify();
  });
  connect(RangJour, &QComboBox::currentIndexChanged, this, [this, &ws](int i) {
    if (loading_ || i < 0) return;
    ws.p.weekday = i;
    classify();
  });
  connect(RangMois, &QComboBox::currentIndexChanged, this, [this, &ws](int i) {
    if (loading_ || i < 0) return;
    ws.p.month = i;
    classify();
  });
  // A choice made by hand hands the focus back to the kinds.
  for (QComboBox* c : {RangSemaine, RangJour, RangMois})
    connect(c, &QComboBox::activated, this, [this] { DBRadioPerio->setFocus(); });
  // These boxes have no guard of their own, but classify returns at once while loading_ is set.
  for (QCheckBox* box : Jour) connect(box, &QCheckBox::toggled, this, [this] { classify(); });
  connect(FinSemaine, &QCheckBox::toggled, this, [this, &ws](bool on) {
    if (loading_) return;
    ws.p.weekendsIncluded = on;
    classify();
  });
  // BtPasDeFinClick also sets the end picker, so it must not run while controls are being loaded.
  connect(BtPasDeFin, &QCheckBox::toggled, this, [this] {
    if (!loading_) BtPasDeFinClick();
  });
  connect(ScD_Debut, &widgets::DatePicker::picked, this, [this, &ws] {
    if (loading_) return;
    ws.p.start = dayOf(ScD_Debut);
    classify();
  });
  connect(ScD_Fin, &widgets::DatePicker::picked, this, [this, &ws] {
    if (loading_) return;
    // The picked end date only counts while the end box is checked; otherwise the end stays
    // kNoMoreOccurrence.
    ws.p.end = ws.p.hasEnd ? dayOf(ScD_Fin) : kNoMoreOccurrence;
    classify();
  });
  connect(BSave, &QPushButton::clicked, this, &TShc_edDef::BSaveClick);
  connect(VoirSch, &QPushButton::clicked, this, &TShc_edDef::VoirSchClick);
  connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
}

TShc_edDef::~TShc_edDef() = default;

void TShc_edDef::closeTables() { CBTSchedule.close(); }

schema::Outcome TShc_edDef::pointAt(const QString& code) {
  // The service is recorded before the attempt, so it is kept even when the table fails to open.
  service_ = code;
  return schema::attempt([&] {
    // Closing first drops the dataset's current table and filter; it then opens, takes the NO_DESC
    // index and moves to the first row.
    CBTSchedule.close();
    CBTSchedule.setDatabasePath(appState().CheminData);
    CBTSchedule.setTableName(code + QStringLiteral("SCH"));
    CBTSchedule.open();
    CBTSchedule.setIndexTag(QStringLiteral("NO_DESC"));
    CBTSchedule.first();
  });
}

int TShc_edDef::openModal(ScheduleMode mode) {
  // FormShow reads the mode from the app state when exec shows the dialog. Clearing the stored
  // record and number makes the first save of this session append a new row.
  appState().ModeSchedule = static_cast<int>(mode);
  storedRecno_ = 0;
  storedNo1_.clear();
  return exec();
}

bool TShc_edDef::planFromNewRequest(const schema::MemoryRow& seed) {
  const QString chosen = appState().CodeServiceSaisie.trimmed();
  // A service code typed in the app state wins over the seed's CODE_SERV; surrounding blanks do
  // not count as a choice.
  const QString service =
      chosen.isEmpty() ? cp1252::toUnicode(std::string_view(seed.text("CODE_SERV"))) : chosen;
  if (!shell::succeeded(pointAt(service))) return false;
  pending_ = seed;
  mark_ = nullptr;
  openModal(ScheduleMode::New);
  // storedRecno_ is only set by a successful append in store, so this is true when any save during
  // the modal run stored the row.
  return storedRecno_ != 0;
}

void TShc_edDef::planRequest(const QString& serviceCode, const schema::RequestRow& request, int priorityIndex,
                             bool billable, const std::function<void(const QString&)>& mark) {
  if (!shell::succeeded(pointAt(serviceCode))) return;
  schema::MemoryRow requester;
  // When no client matches CLIENT_NUM, the lambda returns early and requester stays empty.
  const auto found = schema::attempt([&] {
    xbase::Dataset clients;
    clients.setDatabasePath(appState().CheminData);
    clients.setTableName(QStringLiteral("clients"));
    clients.open();
    if (!clients.locate({"CLIENT_NUM"}, {text(request, "CLIENT_NUM")}, {.caseInsensitive = true})) return;
    requests::DatasetRow row(clients);
    for (const char* f :
         {"L_NAME", "F_NAME", "CLIENT_NUM", "DEPART_NUM", "DEP_AUTO", "COMPAGNY", "DEPARTEMEN"})
      requester.set(f, row.get(f));
  });
  if (!shell::succeeded(found)) return;
  pending_ = {};
  // The new row is seeded with today as its date, from the request, the client fields, the
  // priority and the billable flag.
  seedFromRequest(pending_, request, requester, priorityIndex, billable, platform::today());
  request_ = {};
  // These assignment fields are kept apart so that store can hand them to takeAssignment on each
  // write in this mode.
  for (const char* f : {"SUPLI_NAME", "SUPPLI_NUM", "ASSIGN_L_N", "ASSIGN_F_N", "ASS_LF_NUM", "LOC_COMPNO",
                        "LOCAT_NUMB", "LOC_AUTO"})
    request_.set(f, request.get(f));
  // mark_ is set only for this modal run, so a later session from the new-request window cannot
  // call it.
  mark_ = mark;
  openModal(ScheduleMode::FromRequest);
  mark_ = nullptr;
}

void TShc_edDef::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TShc_edDef::FormShow() {
  shell::AppState& s = appState();
  Commands->windowShown();
  // Clamping to 1..3 turns an out-of-range app-state value into the nearest mode; for example, 0
  // becomes 1 and 7 becomes 3.
  mode_ = static_cast<ScheduleMode>(std::clamp(s.ModeSchedule, 1, 3));
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  const DayCount now = platform::now();
  if (mode_ == ScheduleMode::Modify) {
    storedRecno_ = 0;
    storedNo1_.clear();
    if (CBTSchedule.isOpen()) CBTSchedule.locate({"NO1"}, {s.NoSchedule}, {.caseInsensitive = true});
    requests::DatasetRow row(CBTSchedule);
    // The working set and header are loaded only when there is a row to read.
    if (CBTSchedule.isOpen() && !CBTSchedule.isEmpty()) {
      loadStoredPeriodicity(ws, row, now);
      showHeader(row);
    }
  } else {
    if (mode_ == ScheduleMode::New) {
      loadNewPeriodicity(ws, now);
    } else {
      // The staff-request mode loads the periodicity from the row planRequest seeded.
      loadStoredPeriodicity(ws, pending_, now);
    }
    showHeader(pending_);
    // The number the save will give, unless another workstation takes it first.
    const auto next = schema::attempt([&] {
      // An empty table gives 000001. Otherwise the number comes from the NO1 of the current row,
      // which after pointAt is the first row in NO_DESC order; on failure L_No is left empty.
      return CBTSchedule.isEmpty()
                 ? std::string("000001")
                 : schema::nextRequestNumber(cp1252::fromUnicodeStd(CBTSchedule.text("NO1").trimmed()));
    });
    L_No->setText(next ? QString::fromLatin1(next.value()) : QString());
  }
  controlsFromWorkingSet();
  // The snapshot is taken after controlsFromWorkingSet has normalised the end date, so it records
  // the parameters exactly as loaded.
  ws.snapshot = {ws.p, ws.daysAhead};
  // Sets the kind's visibility and runs the first classify, which the load skipped while loading_
  // was set.
  DBRadioPerioClick();
}

void TShc_edDef::showHeader(const schema::RequestRow& row) {
  shell::AppState& s = appState();
  L_Obj->setText(text(row, "OBJET"));
  // A row with no NO1 yet keeps the number FormShow computed for the next save.
  if (!row.text("NO1").empty()) L_No->setText(text(row, "NO1"));
  DBEL_Name->setText(text(row, "L_NAME") + QStringLiteral("  ") + text(row, "F_NAME") +
                     QStringLiteral("  (") + text(row, "COMPAGNY") + u')');
  L_Locale->setText(text(row, "LOCAT_NUMB") + QStringLiteral(" (") + text(row, "LOCATION") + u')');
  s.NoClientChoisi = text(row, "CLIENT_NUM");
  L_Tel->clear();
  // An empty office number gives only the extension; for example, extension 12 shows " extension
  // 12". Any failure leaves L_Tel empty, since it was cleared above.
  const auto phone = schema::attempt([&] {
    xbase::Dataset clients;
    clients.setDatabasePath(s.CheminData);
    clients.setTableName(QStringLiteral("clients"));
    clients.open();
    if (s.NoClientChoisi.isEmpty() ||
        !clients.locate({"CLIENT_NUM"}, {s.NoClientChoisi}, {.caseInsensitive = true}))
      return QString();
    const QString office = clients.text("PHONE_OFFI").trimmed();
    const QString ext = clients.text("PHONE_EXT").trimmed();
    if (office.isEmpty()) return QStringLiteral(" extension %1").arg(ext);
    return QStringLiteral("%1, extension %2").arg(requests::officePhoneText(office, s.FormatTel), ext);
  });
  if (phone) L_Tel->setText(phone.value());
}

void TShc_edDef::controlsFromWorkingSet() {
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  // Every setter below fires a signal; loading_ makes each handler ignore it.
  loading_ = true;
  DBNJoursAvant->setValue(ws.daysAhead);
  ScD_Debut->setValue(platform::dateOf(ws.p.start));
  BFreq->setValue(std::max(ws.p.frequency, 1));
  // The clamps keep stored values inside each control's range; for example, a rank of 7 selects
  // index 4.
  DBNJours->setValue(std::clamp(ws.p.day, 1, 31));
  RangSemaine->setCurrentIndex(std::clamp(ws.p.rank, 0, 4));
  RangJour->setCurrentIndex(std::clamp(ws.p.weekday, 0, 6));
  RangMois->setCurrentIndex(std::clamp(ws.p.month, 0, 11));
  // A kind with no matching button leaves the current choice unchanged.
  if (QAbstractButton* b = kinds_->button(std::clamp(ws.p.kind, 0, 7))) b->setChecked(true);
  const auto days = daysOfMask(ws.p.weekdayMask);
  for (std::size_t i = 0; i < 7; ++i) Jour[i]->setChecked(days[i]);
  BtPasDeFin->setChecked(ws.p.hasEnd);
  FinSemaine->setChecked(ws.p.weekendsIncluded);
  if (ws.p.hasEnd) {
    ScD_Fin->setValue(platform::dateOf(ws.p.end));
    // The end is read back from the picker, so ws.p.end is the day the picker shows.
    ws.p.end = dayOf(ScD_Fin);
  } else {
    ws.p.end = kNoMoreOccurrence;
  }
  loading_ = false;
}

void TShc_edDef::DBRadioPerioClick() {
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  // With no button checked, checkedId is -1, and the kind is stored as 0.
  ws.p.kind = std::max(kinds_->checkedId(), 0);
  const KindLayout l = kindLayout(ws.p.kind);
  TxtTypeSch->setText(l.typeText);
  TxtFreq->setText(l.frequencyText);
  TxtFreq->setVisible(!l.frequencyText.isEmpty());
  BFreq->setVisible(l.frequency);
  FinSemaine->setVisible(l.weekends);
  for (QCheckBox* box : Jour) box->setVisible(l.weekdays);
  RangSemaine->setVisible(l.rank);
  RangJour->setVisible(l.weekday);
  RangMois->setVisible(l.month);
  DBNJours->setVisible(l.dayOfMonth);
  TxtSelectJour1->setVisible(l.dayOfMonth);
  TxtSelectJour2->setVisible(l.dayOfMonth);
  TxtReporte->setText(l.delayText);
  TxtReporte->setVisible(!l.delayText.isEmpty());
  TxtDebut->setText(l.startText);
  TxtDebut->setVisible(l.start);
  ScD_Debut->setVisible(l.start);
  BtPasDeFin->setVisible(l.endBox);
  // The end picker shows only when the kind offers an end and one is set.
  ScD_Fin->setVisible(l.endBox && ws.p.hasEnd);
  for (QWidget* w : {static_cast<QWidget*>(Txt_Generer_1), static_cast<QWidget*>(DBNJoursAvant),
                     static_cast<QWidget*>(Txt_Generer_2)})
    w->setVisible(l.daysAhead);
  // The end is recomputed after each change of kind so the working set matches the visible end
  // box.
  ws.p.end = ws.p.hasEnd ? dayOf(ScD_Fin) : kNoMoreOccurrence;
  classify();
}

void TShc_edDef::classify() {
  // This guard also covers the weekday boxes, whose handler has no guard of its own.
  if (loading_) return;
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  // Only the weekly kind reads the boxes; other kinds keep whatever mask they had.
  if (ws.p.kind == Weekly) {
    std::array<bool, 7> days{};
    for (std::size_t i = 0; i < 7; ++i) days[i] = Jour[i]->isChecked();
    ws.p.weekdayMask = maskOfDays(days);
  }
  SiSchModifier(ws, mode_);
}

void TShc_edDef::BtPasDeFinClick() {
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  ws.p.hasEnd = BtPasDeFin->isChecked();
  if (ws.p.hasEnd) {
    // Setting the default end, one year from today, under loading_ keeps the picked handler from
    // writing the end a second time.
    loading_ = true;
    ScD_Fin->setValue(QDate::currentDate().addYears(1));
    loading_ = false;
    ScD_Fin->show();
    ws.p.end = dayOf(ScD_Fin);
  } else {
    ScD_Fin->hide();
    ws.p.end = kNoMoreOccurrence;
  }
  classify();
}

namespace {

Ask askThroughDialogs() {
  // Puts each save question to the user through the platform dialogs and returns the answer to the
  // save logic.
  return [](const SaveQuestion& q) { return platform::dialogs().question(q.text, {}); };
}

}  // namespace

void TShc_edDef::BSaveClick() {
  // Classifying first brings the working set in line with the controls before saveButton decides
  // the steps.
  classify();
  apply(saveButton(periodicityWorkingSet(), mode_, appState().NoLangue, askThroughDialogs()));
}

void TShc_edDef::VoirSchClick() {
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  // An undetermined kind has no dates to show, so only a notice appears.
  if (ws.p.kind == Undetermined) {
    platform::dialogs().information(QString::fromLatin1(kUndeterminedNotice));
    return;
  }
  classify();
  if (!VerifiePeriodicite(ws.p, appState().NoLangue)) return;
  // The calendar reads the working set and this editor's mode itself; it opens 120 pixels right of
  // and 22 pixels below this window.
  if (auto* cal = shell::windows().get<TShc_Cal>(shell::windowName::Shc_Cal)) {
    cal->placeBeside(this);
    Commands->execModal(*cal);
  }
}

bool TShc_edDef::store() {
  PeriodicityWorkingSet& ws = periodicityWorkingSet();
  const DayCount now = platform::now();
  const auto stored = schema::attempt([&] {
    xbase::Table& table = CBTSchedule.table();
    // A stored schedule is rewritten in place at the dataset's current record.
    if (mode_ == ScheduleMode::Modify) {
      writePeriodicity(table, CBTSchedule.recno(), ws, mode_, now);
      CBTSchedule.refresh();
      return;
    }
    const auto write = [&](schema::RequestRow& row) {
      EcritShedule(ws, row, mode_, now);
      if (mode_ == ScheduleMode::FromRequest) takeAssignment(row, request_);
    };
    // The first save of a session appends pending_ and remembers its record and number. Later
    // saves rewrite that record, so pressing Save twice never adds a second row.
    if (storedRecno_ == 0) {
      write(pending_);
      const StoredSchedule s = appendSchedule(table, pending_);
      storedRecno_ = s.recno;
      storedNo1_ = QString::fromStdString(s.no1);
    } else {
      rewriteSchedule(table, storedRecno_, write);
    }
    CBTSchedule.refresh();
    // After refreshing, the dataset moves back onto the written row.
    CBTSchedule.gotoBookmark(storedRecno_);
  });
  // On failure, written stays as it was and L_No keeps its number.
  if (!shell::succeeded(stored)) return false;
  ws.written = true;
  if (!storedNo1_.isEmpty()) L_No->setText(storedNo1_);
  return true;
}

void TShc_edDef::apply(const SaveSteps& steps) {
  bool stored = false;
  if (steps.writeRow) stored = store();
  // The request is marked only after a successful write, with the stored number.
  if (stored && steps.markRequest && mark_) mark_(storedNo1_);
  if (steps.relayoutDetail)
    if (auto* d = shell::windows().as<shell::RequestDetailLayout>(shell::windowName::AdminSeeRequestDet))
      d->DeplaceBouton();
  if (stored && steps.redrawSummary)
    if (auto* d = shell::windows().get<TSHC_REQ>(shell::windowName::SHC_REQ)) d->RedessineShc();
  update();
}

void TShc_edDef::done(int result) {
  shell::AppState& s = appState();
  // The controls are classified before closeEditor compares the working set, so the last edits
  // count.
  classify();
  const CloseSteps close =
      closeEditor(periodicityWorkingSet(), mode_, s.NoLangue, s.RafraichirListe, askThroughDialogs());
  // Returning without QDialog::done leaves the dialog open.
  if (close.refused) return;
  apply(close.save);
  // Saving runs before the table is closed, and generation runs after.
  if (close.closeTable) CBTSchedule.close();
  if (close.generate) {
    const auto generated = generateAfterSave(s.CheminData, service_, platform::now());
    if (shell::succeeded(generated)) {
      const QString message = generated.value().message();
      // Generation that produced no message shows nothing.
      if (!message.isEmpty()) platform::dialogs().information(message);
    }
  }
  if (close.refreshList)
    if (auto* list = shell::windows().as<shell::RequestListRefresh>(shell::windowName::AdminReqtSee))
      list->TrRequete();
  QDialog::done(result);
}

}  // namespace velm::planning
