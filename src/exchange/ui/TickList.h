#pragma once
// The lists of the import and export windows: rows given by a cell reader,
// a tick column in front (ticks kept in the order they were made), ticked
// or marked rows drawn light yellow, and one colour for the kind.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace velm::xbase {
class Condition;
class Table;
}  // namespace velm::xbase

namespace velm::exchange {

struct ListColumn {
  QString field;  // for table rows
  QString title;
  int widthChars = 10;
};

class TickList : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TickList(QObject* parent = nullptr);
  ~TickList() override;

  void setColumns(const QList<ListColumn>& columns, bool tickColumn);
  // Rows read by `cell(row, column)`.
  void setRows(int count, std::function<QString(int, int)> cell);
  // The rows of `table` (shared, in the order of index tag `tag`, those
  // `filter` accepts when given), read a batch at a time as the view
  // scrolls to them. Throws the engine's error.
  void setTable(const QString& folder, const char* table, const QString& tag,
                std::shared_ptr<const xbase::Condition> filter = nullptr);
  void clearRows();
  // Takes the rows of these records out of the list (rows gone from the
  // table), without reading the table again; ticks are cleared.
  void removeRecnos(const std::vector<std::uint32_t>& recnos);

  std::uint32_t recnoAt(int row) const;
  // The row of a record of the table, the rows up to it read; -1 when the
  // list does not hold it.
  int rowOfRecno(std::uint32_t recno);
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // Every row of the table listed.
  void fetchAll();

  // Ticks, in the order made.
  const std::vector<int>& ticked() const { return ticked_; }
  bool isTicked(int row) const { return tickedSet_.contains(row); }
  void toggle(int row);
  void tickAll();
  void untickAll();
  // Rows drawn as selected without a tick (the existing list's marks).
  void setMarked(const QSet<int>& rows);
  const QSet<int>& marked() const { return marked_; }

  void setKindColour(const QColor& c) { kindColour_ = c; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  const QList<ListColumn>& columns() const { return columns_; }

 private:
  struct TableRows;
  void resetRows(int count, std::function<QString(int, int)> cell, std::unique_ptr<TableRows> table);
  QList<ListColumn> columns_;
  bool tickColumn_ = true;
  int count_ = 0;
  std::function<QString(int, int)> cell_;
  std::unique_ptr<TableRows> table_;
  std::vector<int> ticked_;
  QSet<int> tickedSet_;
  QSet<int> marked_;
  QColor kindColour_;
};

// Light yellow: a ticked or marked row.
inline const QColor kTickedRowColour = QColor(0xFF, 0xFB, 0x64);

}  // namespace velm::exchange
