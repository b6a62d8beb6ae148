#pragma once
// The staff list's grid. Its rows come from the list's dataset a screen at a
// time, as the view scrolls to them: opening a list of a hundred thousand
// requests reads the first screen's records and nothing more.
#include <QColor>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "requests/RequestList.h"
#include "widgets/batchmodel.h"

namespace velm::requests {

class RequestGridModel : public widgets::BatchRowModel {
  Q_OBJECT
 public:
  // The rows come from `list`'s table; the list itself is left where it is.
  explicit RequestGridModel(xbase::Dataset& list, QObject* parent = nullptr);
  ~RequestGridModel() override;

  void setColumns(std::vector<ListColumn> columns);
  const std::vector<ListColumn>& columns() const { return columns_; }
  // The text colour of a row; invalid for the grid's own.
  void setRowColour(std::function<QColor(const xbase::RowView&)> colour);

  // Lists the rows of `query` from the newest: the first batch now, the rest
  // as the view asks for them. Throws the engine's errors.
  void reload(const ListQuery& query);
  // No rows (before the list's table is closed or changed).
  void clear();

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QString text(int row, const char* field) const;

 protected:
  xbase::Result<Rows> nextRows(int count, bool& atEnd) override;
  xbase::Result<Rows> priorRows(int count, bool& atStart) override;
  bool restartAtStart() override;
  bool restartAtEnd() override;
  bool undoRestart() override;

 private:
  xbase::Dataset& list_;
  std::optional<ListQuery> query_;
  std::unique_ptr<RequestWalk> walk_, previous_;  // previous_: the walk before a restart
  std::vector<ListColumn> columns_;
  std::vector<int> fields_;
  std::function<QColor(const xbase::RowView&)> colour_;
};

// The grid: read-only, one row selected, the current row kept as the
// dataset's current record; Enter, Insert and Delete handed to the window.
class RequestGrid : public QTableView {
  Q_OBJECT
 public:
  explicit RequestGrid(QWidget* parent = nullptr);
  void setGridModel(RequestGridModel* model);
  RequestGridModel* gridModel() const { return model_; }
  // Widths of the model's columns, in average characters.
  void applyColumnWidths();

 signals:
  void enterPressed();
  void insertPressed();
  void deletePressed();
  void escapePressed();
  // The current row changed (another record, or none).
  void rowChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  RequestGridModel* model_ = nullptr;
};

}  // namespace velm::requests
