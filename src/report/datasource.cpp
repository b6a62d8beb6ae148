/*
 * Implements the in-memory row source and builds named sets of them from a JSON description.
 * MemoryDataSource keeps rows as variant lists in field order and an upper-cased name-to-column
 * index for lookups that ignore case. Its cursor current_ moves with first and next or is set
 * directly. sourcesFromJson makes one source per top-level member and converts each JSON value
 * through fromJson.
 */
#include "report/datasource.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velm::report {

MemoryDataSource::MemoryDataSource(const QStringList& fields) : fields_(fields) {
  // With a repeated name, the later column wins, because insert replaces.
  for (int i = 0; i < fields.size(); ++i) index_.insert(fields[i].toUpper(), i);
}

void MemoryDataSource::append(const QVariantList& row) { rows_.append(row); }

bool MemoryDataSource::first() {
  current_ = 0;
  return !rows_.isEmpty();
}

bool MemoryDataSource::next() {
  // Stops at rows_.size(), so extra calls past the end stay there. A cursor set to -1 moves to row
  // 0.
  if (current_ < rows_.size()) ++current_;
  return current_ < rows_.size();
}

QVariant MemoryDataSource::value(const QString& field) const {
  if (atEnd()) return {};
  const auto it = index_.constFind(field.toUpper());
  if (it == index_.constEnd()) return {};
  // QList::value gives an invalid variant for a row shorter than the field list.
  return rows_[current_].value(*it);
}

namespace {

QVariant fromJson(const QJsonValue& v) {
  if (v.isString()) {
    const QString s = v.toString();
    static const QRegularExpression date("^\\d{4}-\\d{2}-\\d{2}$");
    static const QRegularExpression dateTime("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2})?$");
    // The pattern checks only the shape. An impossible month or day still becomes an invalid
    // QDate.
    if (date.match(s).hasMatch()) return QDate::fromString(s, Qt::ISODate);
    if (dateTime.match(s).hasMatch()) return QDateTime::fromString(s, Qt::ISODate);
    return s;
  }
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Whole numbers become integers, so 42 reads back as 42 and not 42.0. 2.5 stays a double.
    if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
    return d;
  }
  // Null, arrays and objects all become invalid values.
  return {};
}

}  // namespace

std::map<QString, std::unique_ptr<MemoryDataSource>> sourcesFromJson(const QByteArray& json, QString* error) {
  std::map<QString, std::unique_ptr<MemoryDataSource>> out;
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
  if (!doc.isObject()) {
    if (error) *error = "the data description is not a JSON object: " + pe.errorString();
    return {};
  }
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    // A member that is not an object gives a source with no fields and no rows.
    const QJsonObject src = it.value().toObject();
    const QJsonArray rows = src.value("rows").toArray();
    QStringList fields;
    for (const QJsonValue& f : src.value("fields").toArray()) fields << f.toString();
    if (fields.isEmpty() && !rows.isEmpty() && rows.first().isObject())
      fields = rows.first().toObject().keys();
    auto source = std::make_unique<MemoryDataSource>(fields);
    for (const QJsonValue& r : rows) {
      QVariantList row;
      if (r.isArray()) {
        // Array rows are taken by position and not checked against the field count.
        for (const QJsonValue& v : r.toArray()) row << fromJson(v);
      } else {
        const QJsonObject o = r.toObject();
        for (const QString& f : fields) row << fromJson(o.value(f));
      }
      source->append(row);
    }
    // A missing "current" gives row 0; -1 leaves no current row.
    source->setCurrent(src.value("current").toInt(0));
    out[it.key()] = std::move(source);
  }
  return out;
}

}  // namespace velm::report
