#pragma once
// The log window's grid and mail view. The grid's rows come from the log
// list a screen at a time as the view scrolls to them; the mail view shows a
// mail's page as text: no script runs and nothing is fetched, from the
// network or elsewhere, and a link is not followed.
#include <QTableView>
#include <QTextBrowser>
#include <vector>

#include "mail/LogList.h"
#include "widgets/batchmodel.h"

namespace velm::mail {

class LogGridModel : public widgets::BatchRowModel {
  Q_OBJECT
 public:
  explicit LogGridModel(LogList& list, QObject* parent = nullptr);

  void setColumns(QList<LogColumn> columns);
  const QList<LogColumn>& columns() const { return columns_; }
  // The list's first batch, as it now stands; the rest as the view asks.
  // Throws the engine's errors.
  void reload();
  void clear();

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QString text(int row, int column) const;

 protected:
  std::vector<std::unique_ptr<xbase::Row>> nextRows(int count, bool& atEnd) override;

 private:
  LogList& list_;
  QList<LogColumn> columns_;
  std::vector<int> fields_;
};

class LogGrid : public QTableView {
  Q_OBJECT
 public:
  explicit LogGrid(QWidget* parent = nullptr);
  void setGridModel(LogGridModel* model);
  LogGridModel* gridModel() const { return model_; }

 signals:
  void deletePressed();
  // The user moved to another mail.
  void rowChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  LogGridModel* model_ = nullptr;
};

class MailView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit MailView(QWidget* parent = nullptr);
  // Nothing is loaded for a page: no picture, no style sheet, no frame.
  QVariant loadResource(int type, const QUrl& name) override;

 signals:
  void deletePressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velm::mail
