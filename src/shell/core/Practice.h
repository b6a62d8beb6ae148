#pragma once
// Practice mode: the two example databases of the local installation, and
// the choice between them and the shared data that re-points the data
// folder and every database component, then resets the login.
//
// The example folders lie under the local root: "Velmor\DataDemo\Demo1\"
// and "Demo2\"; on a developer's machine (marker "!Developpeur.ini" in the
// program folder) one level deeper, in "EN\" for an English working language
// and "FR\" otherwise. An example is there when its folder holds REQUEST.DBF,
// in any case.
#include <QString>

#include "schema/outcome.h"
#include "shell/core/AppState.h"

namespace velm::shell {

// The example's folder as the program names it, relative to the local root:
// "Velmor\DataDemo\Demo1\", "Velmor\DataDemo\EN\Demo2\"...
QString exampleFolderName(int number, bool developer, int noLangue);

// The example's folder on disk, ending with "/", when it holds REQUEST.DBF;
// empty otherwise. `number` is 1 or 2.
QString exampleFolder(const AppState& state, int number);

// The examples the practice window offers; the shared data is always offered.
struct PracticeOffer {
  bool example1 = false;
  bool example2 = false;
  bool any() const { return example1 || example2; }
};
PracticeOffer practiceOffer(const AppState& state);

// "Practice with\r\nexample number N".
QString practiceNote(int number);

// What a choice does to the other windows. The program's implementation
// reaches them by name; tests record the calls.
class PracticeEffects {
 public:
  virtual ~PracticeEffects() = default;
  // The main menu's buttons hidden and its tables closed.
  virtual void leaveMenu() = 0;
  // The main menu's practice note; an empty text hides it.
  virtual void setPracticeNote(const QString& text) = 0;
  // The working language applied as the login applies it.
  virtual void applyLanguage(int noLangue) = 0;
  // The data and index paths of the three database components.
  virtual void setDatabasePaths(const QString& folder) = 0;
  // The login's list reloaded from the folder in use, its name choice
  // emptied and focused, its password emptied. A fault when the folder's
  // people cannot be read.
  virtual schema::Outcome resetLogin() = 0;
  virtual void hideServiceChoice() = 0;
  virtual void error(const QString& text) = 0;
};

// "Cannot create %sINI" with the data folder in place of %s.
QString cannotCreateIniText(const QString& cheminData);

// Points the components at CheminData and resets the login, after making
// CheminData's "INI" folder. A fault when that folder cannot be made
// (components untouched) or when the login cannot read the folder's people
// (components pointed at it); the caller reports it.
schema::Outcome ChangeDemo(const AppState& state, PracticeEffects& effects);

// The choices of the practice window. True when the choice went through and
// the window closes. When the new folder's "INI" cannot be made, or its
// tables cannot be read, the error is shown and the data folder, the values
// read from its settings and the practice note are put back (the components
// and the login pointed back too), so the user goes on with the folder he
// was on.
bool chooseServer(AppState& state, PracticeEffects& effects);
bool chooseExample(AppState& state, int number, PracticeEffects& effects);

}  // namespace velm::shell
