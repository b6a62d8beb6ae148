#pragma once
// The process-wide state of the main program: who is logged in, in which
// service and with which role, where the data lives, the working language,
// and the variables by which one window hands over to another. Every window
// reads it; start-up, the login and the service choice fill it.
//
// Folder variables end with "/" (the separator of this platform), so a name
// is appended to them directly, as the drive roots of the drive table are.
#include <QChar>
#include <QString>

namespace velm::shell {

struct AppState {
  // The logged-in user (the name pick).
  QString NoClient;
  QString NoClientChoisi;  // person in work; the user last picked on this computer at start-up
  QString NomUsager, PrenomUsager;
  QString TelUsager, PosteUsager;
  QString EmailUsager;
  QString CompagnieUsager, NoCompagnieUsager;
  QString NoCompagnieClient;  // the new-request window's workplace filter
  // The new-request window's requester (the mail's proposed recipient) and
  // its chosen service's NO_STAT, which names the tables a save writes.
  QString NoClientDemande, CodeServiceSaisie;
  // How the periodicity editor opens: 1 a new planned request seeded from
  // the request being typed.
  int ModeSchedule = 0;

  // Role in the current service: "C" requester, "E", "R", "D", "A".
  QString StatutUsager = QStringLiteral("C");
  QString CodeService;
  QString CodeServiceDemande;
  QString CodeServiceDetail;  // "Request" for a requester
  QString NoService;
  QString NomService;  // at most 40 characters
  QString CompagnieService, NoCompagnieService;
  // The staff list's employee key, taken with the service values.
  QString SelectedEmployee;

  // Where.
  QString UsagerWindows, NomOrdinateur;
  QString CheminData;       // the data folder in use (shared or practice)
  QString DisqueData;       // root of the shared data folder; empty when none was found
  QString DisqueLocal;      // root of the local installation; empty when none was found
  QString CheminProgramme;  // folder of the program file
  bool ModeReseau = false;  // the shared data folder was found and is in use

  // Working language and formats.
  int NoLangue = 6;
  QString CodeLangue = QStringLiteral("EN");
  QString FormatTel = QStringLiteral("A");
  QString DossierRapports;  // relative to a drive root, ends with "/"
  QString MasqueTel;        // telephone edit mask in force
  QString FichierAide;      // help file

  QString LigneOrganisation;
  QString TextePriorite;  // priority text of the request printed or mailed
  bool ListeParNom = true;
  bool LocalisationAll = false;
  QString FichierFond;
  int GroupeCourant = 0, ActionCourante = 0, GroupeVerrouille = 0;

  // Window hand-over.
  int HautFenetre = 0, GaucheFenetre = 0;
  QString EcranAppelant;
  bool FreshOpen = false;
  int CodeEcran = 0;
  QString ModeFiche, ModeEdition;
  // The on-line form the list hands to the wizard to modify.
  QString NoFormulaire;
  int ModeCompagnies = 0;
  // The company list's choice, read by its workplace and workgroup lists.
  QString NomCompagnieChoisie, NoCompagnieChoisie;
  QChar ModeFicheCompagnie = u'N';  // the company card: 'N' new, 'M' modify
  // The supplier card: 'N' new, 'M' modify; the supplier it shows, the one
  // the read-only card shows, the one the new-request window chose.
  QChar ModeFicheFournisseur = u'N';
  QString NoFournisseurCourant, NoFournisseurFiche, NoFournisseurDemande;
  bool VerifierFermeture = false;   // a dialog's close check is armed
  bool ImpressionComplete = false;  // the report variable PREVTOUTE
  bool RafraichirListe = false;
  bool OptionsRecherche = false;  // true: record searches ignore case
  QString EmailOrigin;
  QString NoClientDetail;
  // The staff list's current request (NO1), for the detail window.
  QString NoDemandeDetail, NoDemandeChoisie;
  // The read-only person card: the person shown and whether as an employee
  // (the service in work) or as a client (his workgroup).
  bool FicheEmploye = false;
  QString NoClientFicheDet;
  // The model bank was opened from a staff request's detail to consult
  // models, so the model window offers to copy one into that request.
  bool ResolveDepuisDetail = false;
  // A model is being made from a request; every choice in the service list clears it.
  bool ModeleDepuisDemande = false;
  // The service list was shown: the request windows search from it.
  bool RechercheDansDemandes = false;
  // The schedule (NO1) the planned-request detail or the periodicity editor
  // is to show; the editor's ModeSchedule is 2 for it, 3 for a staff request.
  QString NoSchedule;

  // The folder of the delivered shared data under a root: root + "Velmor/DATA53/".
  static QString dataFolderUnder(const QString& root);
  // The role letter of StatutUsager; "C" (requester) when it is empty.
  QChar role() const;
  // True when CheminData is the shared data folder, not a practice database.
  bool sharedDataInUse() const;
};

// The state of this process.
AppState& appState();

// True when the developer's marker file "!Developpeur.ini" stands in the
// program folder: the practice databases then come per language and the
// maintenance action keeps its structure file.
bool developerMarker(const QString& cheminProgramme);

}  // namespace velm::shell
