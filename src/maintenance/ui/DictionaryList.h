#pragma once
// The data dictionary as both maintenance windows show it: the tables of the
// structure file in a check list, and below it the progress panel (a text
// and a bar) that an operation writes as it goes from table to table.
//
// Operations run one table at a time and let the event loop run between
// tables, so the window repaints and takes a click meanwhile; the window
// guards its own commands against a second run (busy() tells). A table that
// fails is shown in the error box and the next one is done.
#include <QGroupBox>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/Operations.h"
#include "schema/dictionary.h"

class QLabel;
class QListWidget;
class QProgressBar;

namespace velm::maintenance {

class DictionaryList : public QGroupBox {
  Q_OBJECT
 public:
  explicit DictionaryList(QWidget* parent = nullptr);

  // Loads the structure file against the data folder and lists its tables,
  // none ticked. A failure goes to the error box and leaves the list empty.
  bool load(const QString& dataFolder, const QString& struFile);
  bool loaded() const { return dd_.has_value(); }
  // Looks at every table once, the panel following.
  Findings inspect();

  void tagAll();
  void untagAll();
  void tick(const std::vector<std::string>& tables);
  std::vector<std::string> ticked() const;

  // The operation on the ticked tables. Returns the report (empty when
  // nothing was ticked or nothing is loaded).
  schema::Report run(Operation op);
  bool busy() const { return busy_; }

  QListWidget* list() const { return list_; }
  QLabel* messagePanel() const { return message_; }
  QProgressBar* progress() const { return bar_; }

 signals:
  // Between two tables of an operation, and when it has ended.
  void tableDone();
  void finished();

 private:
  void show(const std::string& text, int index, int count);

  std::optional<schema::DataDictionary> dd_;
  QListWidget* list_;
  QLabel* message_;
  QProgressBar* bar_;
  bool busy_ = false;
};

}  // namespace velm::maintenance
