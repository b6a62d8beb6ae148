#pragma once
// The working language: one of eight French or English locales, choosing the
// templates' language code, the telephone format and mask, the paper size of
// the report folder and the help file.
#include <QString>
#include <QStringList>

#include "platform/dates.h"
#include "shell/core/AppState.h"

namespace velm::shell {

inline constexpr char kMasqueTelAmerique[] = "(999)\\ 999\\-9999;0";
inline constexpr char kMasqueTelEurope[] = "99\\ 99\\ 99\\ 99\\ 99;0";

// Screen kinds whose own step is known to the language layer.
inline constexpr int kKindSplash = 34;
inline constexpr int kKindChooserOk = 37;
inline constexpr int kKindLogin = 38;

// What a language index gives. A negative or unknown index gives French with
// the European format.
struct LanguageFormats {
  QString CodeLangue;  // "FR" or "EN"
  QString FormatTel;   // "A" or "E"
  QString MasqueTel;
  QString DossierRapports;  // "Velmor/Report/EN/Letter/" style
};
LanguageFormats languageValues(int noLangue);

// What a screen kind does beyond the language variables.
struct ScreenKindStep {
  bool commonMasks = true;  // the fifteen telephone fields of the windows made at start-up
  QString reportTemplate;   // file loaded into the caller's report component
  QString templateWindow;   // the window whose report component takes it (the caller when empty)
  QString maskWindow;       // a window whose own telephone fields take the mask
  QStringList maskFields;
};
ScreenKindStep screenKindStep(int kind);

// Sets CodeLangue, FormatTel, MasqueTel, DossierRapports and the help file
// in `state` from the index. NoLangue itself is the caller's.
void applyLanguage(AppState& state, int noLangue);

// The date formats of a language index: French or English names and forms.
platform::DateFormats dateFormatsOf(int noLangue);

// The working language the user `usagerWindows` of this computer last chose
// (the installation's own until he chooses one), as the login reads it from
// the data folder's settings: for the programs beside the main one, which
// show dates as it does.
int chosenLanguage(const QString& cheminData, const QString& usagerWindows);

// The chooser's entries, index order.
const QStringList& languageEntries();

}  // namespace velm::shell
