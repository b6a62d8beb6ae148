#include "requests/RequestDetail.h"

#include "schema/datafolder.h"

namespace velm::requests {

xbase::Value DatasetRow::get(std::string_view field) const {
  // Reading through the table's row adapter changes nothing.
  return schema::TableRow(const_cast<xbase::Row&>(data_.current())).get(field);
}

void DatasetRow::set(std::string_view field, const xbase::Value& value) {
  data_.setField(field, [&](xbase::Row& r, int) { schema::TableRow(r).set(field, value); });
}

TotalTime totalTime(int workHours, int workMinutes, int travelHours, int travelMinutes) {
  const int minutes = travelMinutes + workMinutes;
  if (minutes >= 60) return {travelHours + workHours + 1, minutes % 60};
  return {travelHours + workHours, minutes};
}

QString totalTimeText(TotalTime t) {
  return QStringLiteral("%1      hour(s)    %2             min.").arg(t.hours).arg(t.minutes);
}

int countryCode(const QLocale& locale) {
  switch (locale.territory()) {
    case QLocale::UnitedStates:
      return 1;
    case QLocale::Canada:
      return locale.language() == QLocale::French ? 2 : 1;
    case QLocale::France:
      return 33;
    default:
      return 0;
  }
}

QStringList hourItems(int country) {
  QStringList items;
  for (int h = 0; h < 24; ++h) {
    QString text;
    if (country == 1) {
      const int shown = h == 0 || h == 12 ? h : h % 12;
      text = QStringLiteral("%1 Time %2").arg(shown, 2, 10, QChar(u'0')).arg(h < 12 ? "AM" : "PM");
    } else {
      text = QStringLiteral("%1 %2")
                 .arg(h, 2, 10, QChar(u'0'))
                 .arg(country == 2 || country == 33 ? "Heure" : "Time");
    }
    items << text + u'\t' + QString::number(h);
  }
  return items;
}

QStringList minuteItems() {
  QStringList items;
  for (int m = 0; m < 60; m += 5) items << QStringLiteral("%1 Minute\t%2").arg(m, 2, 10, QChar(u'0')).arg(m);
  return items;
}

bool offersFormChoice(QChar role, const QString& suppliNum) {
  return (role == u'D' || role == u'A' || role == u'R') && !suppliNum.trimmed().isEmpty();
}

namespace {

// The request as it stands in the files. `justRead`: the dataset's edit
// buffer was read from the files a moment ago (edit()), so the record is
// taken from there rather than read again (a round trip on a share).
StoredRequest stored(xbase::Dataset& request, bool justRead) {
  xbase::Table& t = request.table();
  std::vector<int> memos{t.fieldIndex("DESCRIPTIO"), t.fieldIndex("COMMENT")};
  if (justRead) return schema::storedRowOf(t, request.recno(), request.current().data(), std::move(memos));
  return schema::readStoredRow(t, request.recno(), std::move(memos));
}

}  // namespace

schema::RuleResult<StoredRequest> openRequest(xbase::Dataset& request, QChar role) {
  return schema::attempt([&] {
    if (!request.isOpen() || request.isEmpty())
      throw xbase::Error(xbase::ErrorCode::Invalid, "there is no request to show");
    const bool browsing = request.state() == xbase::DatasetState::Browse;
    if (browsing) request.edit();
    // The request read whole, memos included, before anything is written: a
    // request that cannot be shown is not marked seen.
    const StoredRequest read = stored(request, browsing);
    const std::string roleLetter = QString(role).toStdString();
    xbase::Row scratch(request.current());
    schema::TableRow asRead(scratch);
    if (!schema::openedInStaffDetail(asRead, roleLetter)) return read;
    // The seen mark alone is written, onto the request as it stands, and
    // only while it stands new: what another workstation saved a moment
    // ago stays, and a request it assigned meanwhile is not marked back.
    StoredRequest opened = read;
    schema::saveByRulesUnlessChanged(request, opened, [&] {
      DatasetRow row(request);
      if (schema::openedInStaffDetail(row, roleLetter)) request.post();
    });
    if (request.state() == xbase::DatasetState::Browse) request.edit();
    return stored(request, true);
  });
}

schema::Outcome saveRequest(xbase::Dataset& request, StoredRequest& opened, schema::TimeReqWriter writer) {
  const auto saved = schema::attempt([&] {
    const schema::RowChanges changes = schema::saveByRulesUnlessChanged(request, opened, [&] {
      DatasetRow row(request);
      schema::applySaveRule(row, writer);
      request.post();
    });
    if (changes.any()) return false;
    request.edit();
    return true;
  });
  if (!saved.ok()) return saved.fault();
  if (!saved.value())
    return schema::Fault{std::nullopt, QString(), QString::fromLatin1(kChangedElsewhereMessage)};
  return {};
}

}  // namespace velm::requests
