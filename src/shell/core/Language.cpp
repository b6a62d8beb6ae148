/*
 * Turns a language index into the working-language values, and a screen kind into its extra step.
 * languageValues is the single table the rest reads. applyLanguage copies it into AppState and
 * resets the process-wide date formats. dateFormatsOf chooses French or English from the same
 * code, so the state and the dates agree.
 */
#include "shell/core/Language.h"

#include "platform/dates.h"
#include "platform/settings.h"
#include "shell/core/WindowNames.h"

namespace velm::shell {

LanguageFormats languageValues(int noLangue) {
  LanguageFormats v;
  // Indexes 6 and up are English, and anything lower, negatives included, is French: 7 gives EN, 3
  // gives FR.
  v.CodeLangue = noLangue >= 6 ? QStringLiteral("EN") : QStringLiteral("FR");
  // Only 1 and 6 take the American telephone format and Letter paper. Every other index takes the
  // European format and A4, including negative or too large ones.
  const bool americas = noLangue == 1 || noLangue == 6;
  v.FormatTel = americas ? QStringLiteral("A") : QStringLiteral("E");
  v.MasqueTel = QString::fromLatin1(americas ? kMasqueTelAmerique : kMasqueTelEurope);
  // Index 6 gives Velmor/Report/EN/Letter/, and index 2 gives Velmor/Report/FR/A4/.
  v.DossierRapports = QStringLiteral("Velmor/Report/") + v.CodeLangue +
                      (americas ? QStringLiteral("/Letter/") : QStringLiteral("/A4/"));
  return v;
}

// A kind missing from the switch keeps the defaults: common masks on, no template, no extra mask
// window.
ScreenKindStep screenKindStep(int kind) {
  const QStringList supplierPhones = {"PHONE_OFFI", "PHONE_FAX", "PHONE_PAG", "PHONE_CEL", "PHONE_HOME"};
  ScreenKindStep s;
  switch (kind) {
    case 1:
      s.reportTemplate = "ListClient.frf";
      break;
    case 4:
      s.reportTemplate = "FicheClient.frf";
      break;
    case 5:
      s.reportTemplate = "FicheClientMain.frf";
      s.templateWindow = windowName::ClientFicheDet;
      break;
    case 10:
      s.reportTemplate = "FicheCompClient.frf";
      break;
    case 11:
      s.reportTemplate = "ListDepart.frf";
      break;
    case 13:
      s.maskWindow = windowName::Enregistrement;
      s.maskFields = {"PHONE_OFFI", "PHONE_FAX"};
      break;
    case 15:
      s.maskWindow = windowName::FicheFournisDet;
      s.maskFields = supplierPhones;
      break;
    case 18:
      s.reportTemplate = "ListLocat.frf";
      break;
    case 22:
      s.reportTemplate = "ListStatus.frf";
      break;
    case 23:
      s.reportTemplate = "ListStatusAdmin.frf";
      break;
    case 26:
      s.reportTemplate = "ResolveReq2.frf";
      break;
    case 29:
      s.maskWindow = windowName::Services_2;
      s.maskFields = {"PHONE_OFFI", "PHONE_FAX", "PHONE_CEL", "PHONE_PAG", "PHONE_HOME"};
      break;
    // The splash kind is the only one that turns the common telephone masks off.
    case kKindSplash:
      s.commonMasks = false;
      break;
    case 35:
      s.reportTemplate = "ListSupplier.frf";
      s.maskWindow = windowName::Supplier;
      s.maskFields = supplierPhones;
      break;
    case 36:
      s.reportTemplate = "FicheSupplier.frf";
      s.templateWindow = windowName::Supplier2;
      s.maskWindow = windowName::Supplier;
      s.maskFields = supplierPhones;
      break;
    default:
      break;
  }
  return s;
}

void applyLanguage(AppState& state, int noLangue) {
  const LanguageFormats v = languageValues(noLangue);
  state.CodeLangue = v.CodeLangue;
  state.FormatTel = v.FormatTel;
  state.MasqueTel = v.MasqueTel;
  state.DossierRapports = v.DossierRapports;
  // CheminProgramme must already be set. The path is the program folder, then VELMORANT-, then the
  // code: /opt/velmorant/ with EN gives /opt/velmorant/VELMORANT-EN.HLP.
  state.FichierAide = state.CheminProgramme + "VELMORANT-" + v.CodeLangue + ".HLP";
  // Every date shown from now on takes the language's names and forms.
  platform::currentDateFormats() = dateFormatsOf(noLangue);
}

platform::DateFormats dateFormatsOf(int noLangue) {
  return languageValues(noLangue).CodeLangue == QLatin1String("FR") ? platform::DateFormats::french()
                                                                    : platform::DateFormats::english();
}

int chosenLanguage(const QString& cheminData, const QString& usagerWindows) {
  namespace st = platform::settings;
  // The installation's language is the default the user's settings fall back on when he has chosen
  // none.
  const st::LanguageValues installed = st::SharedSettings(cheminData).installation().language;
  return st::UserSettings(cheminData, usagerWindows).read(installed).language.noLang;
}

const QStringList& languageEntries() {
  // Positions match languageValues indexes: entry 1, French (Canada), and entry 6, English (USA),
  // are the two with the American format.
  static const QStringList entries = {" French (Belgium)",    " French (Canada)", " French (France)",
                                      " French (Luxembourg)", " French (Monaco)", " French (Switzerland)",
                                      " English (USA)",       " English (UK)"};
  return entries;
}

}  // namespace velm::shell
