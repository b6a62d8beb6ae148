#pragma once
// What a report reads its rows from. The engine walks a source either over its
// current row only or over all its rows in the source's own order; field names
// are compared without regard to case.
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

namespace velm::report {

class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual QStringList fieldNames() const = 0;
  // Moves to the first row; false when the source has none.
  virtual bool first() = 0;
  // Moves to the next row; false once past the last one.
  virtual bool next() = 0;
  // True when there is no current row.
  virtual bool atEnd() const = 0;
  // The current row's value of a field; invalid when the field is unknown or
  // there is no current row.
  virtual QVariant value(const QString& field) const = 0;
};

// Rows held in memory: for tests, the command-line renderer and sources that
// a window builds itself.
class MemoryDataSource : public DataSource {
 public:
  explicit MemoryDataSource(const QStringList& fields);

  void append(const QVariantList& row);
  int rowCount() const { return rows_.size(); }
  // Makes a row current (the row a window shows); -1 leaves no current row.
  void setCurrent(int row) { current_ = row; }
  int current() const { return current_; }

  QStringList fieldNames() const override { return fields_; }
  bool first() override;
  bool next() override;
  bool atEnd() const override { return current_ < 0 || current_ >= rows_.size(); }
  QVariant value(const QString& field) const override;

 private:
  QStringList fields_;
  QHash<QString, int> index_;
  QList<QVariantList> rows_;
  int current_ = 0;
};

// Sources described in JSON, for the command-line renderer:
//   { "clients": { "fields": ["L_NAME", ...], "rows": [["Smith", ...], ...], "current": 0 },
//     "enregist": { "rows": [{"COMPAGNY": "..."}] } }
// Rows are arrays in field order or objects (fields then come from the first
// object). Texts shaped "YYYY-MM-DD" become dates and "YYYY-MM-DDThh:mm[:ss]"
// date-times.
std::map<QString, std::unique_ptr<MemoryDataSource>> sourcesFromJson(const QByteArray& json, QString* error);

}  // namespace velm::report
