#pragma once
// What the staff, administrator and supplier windows build alike: their
// grids, search rows and File menus, and the lists of statusem and clients
// the staff windows show.
#include <QString>

#include "xbase/dataset.h"

class QAction;
class QBoxLayout;
class QLineEdit;
class QMenuBar;
class QWidget;

namespace velm::widgets {
class DataGrid;
}

namespace velm::directory {

widgets::DataGrid* staffGrid(QWidget* parent, const char* name, const QString& accessibleName);

// The incremental search box (IncrementalSearch) after its label " Search :",
// added to `into` as one row.
QLineEdit* searchRow(QWidget* parent, QBoxLayout* into);

// An edit (a QLineEdit or a derived one) named for the registry of controls
// and, after its label without the colon, for assistive tools.
template <class Edit>
Edit* namedEdit(QWidget* parent, const char* name, const char* label) {
  auto* e = new Edit(parent);
  e->setObjectName(name);
  e->setAccessibleName(QString::fromLatin1(label).remove(':').trimmed());
  return e;
}

// The File menu of a list or card: preview, print and exit.
struct FileMenu {
  QAction *preview, *print, *exit;
};
FileMenu addFileMenu(QMenuBar* menus);

// Opens `list` over statusem of `folder` in the order of `tag`, showing the
// rows whose STATUS is one of `letters` and, unless `code` is null, whose
// CODE_SERV is `code` (an empty code shows nothing); at its first row.
void openStaffList(xbase::Dataset& list, const QString& folder, const QString& code, const char* letters,
                   const char* tag);
// Opens every person (clients) of `folder` by name, at the first.
void openPersons(xbase::Dataset& list, const QString& folder);

}  // namespace velm::directory
