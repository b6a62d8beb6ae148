/*
 * Builds the dictionary group box and drives its check list and progress panel. load replaces any
 * previous dictionary and fills one unticked item per table. inspect and run pass a before-table
 * hook that writes the panel and pumps the event loop, with busy_ set for the whole pass. run also
 * counts failed outcomes, shows each in the error box as it arrives, and ends with a summary; both
 * emit finished when they are done.
 */
#include "maintenance/ui/DictionaryList.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "schema/stru.h"

namespace velm::maintenance {

DictionaryList::DictionaryList(QWidget* parent) : QGroupBox(parent) {
  setObjectName(QStringLiteral("CBDataDictionary"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("TableList"));
  list_->setAccessibleName(QStringLiteral("Tables"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("MessagePanel"));
  message_->setAccessibleName(QStringLiteral("Progress"));
  message_->setFrameShape(QFrame::Panel);
  message_->setFrameShadow(QFrame::Sunken);
  bar_ = new QProgressBar(this);
  bar_->setAccessibleName(QStringLiteral("Progress bar"));
  bar_->setTextVisible(false);
  bar_->setValue(0);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(list_, 1);
  lay->addWidget(message_);
  lay->addWidget(bar_);
}

bool DictionaryList::load(const QString& dataFolder, const QString& struFile) {
  list_->clear();
  // The old dictionary is dropped before the new one loads, so a failed load leaves loaded() false
  // instead of keeping the previous dictionary.
  dd_.reset();
  try {
    dd_.emplace(schema::DataDictionary::load(dataFolder, struFile));
  } catch (const std::exception& e) {
    // The panel is cleared so it no longer shows the previous dictionary's table count.
    message_->clear();
    platform::dialogs().error(QString::fromStdString(e.what()));
    return false;
  }
  for (const auto& name : dd_->tableNames()) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // For example, "12 tables in /data/STRU.TXT".
  message_->setText(QStringLiteral("%1 tables in %2").arg(list_->count()).arg(struFile));
  return true;
}

void DictionaryList::show(const std::string& text, int index, int count) {
  message_->setText(QString::fromStdString(text));
  // The range is the table count and the value is the zero-based index, so the bar reaches its end
  // only when the caller sets it to the maximum after the last table.
  bar_->setRange(0, count);
  bar_->setValue(index);
  // The only place the event loop runs during an operation: between two
  // tables, never inside one.
  emit tableDone();
  QApplication::processEvents();
}

Findings DictionaryList::inspect() {
  // With nothing loaded, the result is empty Findings, with no signal and the panel left as it
  // was.
  if (!dd_) return {};
  busy_ = true;
  Findings f = inspectTables(*dd_, [this](int i, int n, const std::string& table) {
    show(progressText("Checking", table, i, n), i, n);
  });
  busy_ = false;
  bar_->setValue(bar_->maximum());
  message_->setText(QStringLiteral("Checked %1 tables").arg(list_->count()));
  emit finished();
  return f;
}

void DictionaryList::tagAll() {
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Checked);
}

void DictionaryList::untagAll() {
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Unchecked);
}

void DictionaryList::tick(const std::vector<std::string>& tables) {
  // Names match whole and without regard to case; a name with no item is ignored.
  for (const auto& t : tables)
    for (auto* item : list_->findItems(QString::fromStdString(t), Qt::MatchFixedString))
      item->setCheckState(Qt::Checked);
}

std::vector<std::string> DictionaryList::ticked() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->checkState() == Qt::Checked) out.push_back(list_->item(i)->text().toStdString());
  return out;
}

schema::Report DictionaryList::run(Operation op) {
  const std::vector<std::string> names = ticked();
  // busy_ makes a second call, arriving through the event loop pumped in show, return an empty
  // report, just as nothing ticked or nothing loaded does.
  if (!dd_ || names.empty() || busy_) return {};
  busy_ = true;
  int failed = 0;
  schema::Report report = runTableByTable(
      *dd_, op, names,
      [this, op](int i, int n, const std::string& table) { show(progressText(op, table, i, n), i, n); },
      [&failed](const schema::TableOutcome& o) {
        if (o.ok) return;
        ++failed;
        platform::dialogs().error(QString::fromStdString(o.message));
      });
  bar_->setValue(bar_->maximum());
  // report.size() counts outcomes, not ticked tables: 2 failures among 5 outcomes give "Done: 2 of
  // 5 tables failed".
  message_->setText(failed ? QStringLiteral("Done: %1 of %2 tables failed").arg(failed).arg(report.size())
                           : QStringLiteral("Done: %1 tables").arg(report.size()));
  busy_ = false;
  emit finished();
  return report;
}

}  // namespace velm::maintenance
