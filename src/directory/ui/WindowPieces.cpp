/*
 * Builds the widgets and dataset setups that the directory windows share. Every widget is created
 * with a parent, so Qt owns and deletes it. Both list openers close the dataset and reopen it on a
 * table of `folder` before setting the index order. The staff list also gets a filter and is moved
 * to its first row.
 */
#include "directory/ui/WindowPieces.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

#include "platform/cp1252.h"
#include "widgets/datagrid.h"
#include "xbase/predicate.h"

namespace velm::directory {

widgets::DataGrid* staffGrid(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* grid = new widgets::DataGrid(parent);
  grid->setObjectName(name);
  grid->setAccessibleName(accessibleName);
  return grid;
}

QLineEdit* searchRow(QWidget* parent, QBoxLayout* into) {
  auto* label = new QLabel(QStringLiteral(" Search :"), parent);
  auto* edit = new QLineEdit(parent);
  edit->setObjectName("IncrementalSearch");
  edit->setAccessibleName(QStringLiteral("Search"));
  label->setBuddy(edit);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edit, 1);
  into->addLayout(row);
  return edit;
}

FileMenu addFileMenu(QMenuBar* menus) {
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  FileMenu m;
  m.preview = file->addAction(QStringLiteral("Pre&view"));
  m.print = file->addAction(QStringLiteral("&Print"));
  file->addSeparator();
  m.exit = file->addAction(QStringLiteral("E&xit"));
  return m;
}

void openStaffList(xbase::Dataset& list, const QString& folder, const QString& code, const char* letters,
                   const char* tag) {
  list.close();
  list.setDatabasePath(folder);
  list.setTableName(QStringLiteral("statusem"));
  list.open();
  list.setIndexTag(QString::fromLatin1(tag));
  const xbase::Table& t = list.table();
  // The predicate starts from never, so OR-ing one equality per letter matches exactly those
  // letters. For "AB" this gives STATUS=="A" || STATUS=="B". An empty `letters` leaves never, and
  // the list then shows no rows.
  xbase::Predicate status = xbase::Predicate::never();
  for (const char* l = letters; *l; ++l)
    status = std::move(status) || xbase::Predicate::equals(t, "STATUS", std::string_view(l, 1));
  // A null code skips the service test entirely. An empty but non-null code still adds an equality
  // with empty text, so the list shows nothing.
  if (!code.isNull())
    status = std::move(status) && xbase::Predicate::equals(t, "CODE_SERV", cp1252::fromUnicodeStd(code));
  list.setFilter(std::make_shared<xbase::Predicate>(std::move(status)));
  // Moving to the first row after the filter is set makes the current row the first visible one.
  list.first();
}

void openPersons(xbase::Dataset& list, const QString& folder) {
  list.close();
  list.setDatabasePath(folder);
  list.setTableName(QStringLiteral("clients"));
  list.open();
  list.setIndexTag(QStringLiteral("NOM_PRE"));  // on the order's first row
}

}  // namespace velm::directory
