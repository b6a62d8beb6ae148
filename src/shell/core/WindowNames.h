#pragma once
// The registry names of the program's windows: every window is registered,
// found and dispatched to under one of these, never under a literal, so a
// misspelt name is a build error. They are the form names without the
// leading "T" (the class TClientFiche is registered as "ClientFiche").
#include <QStringList>

namespace velm::shell::windowName {

inline constexpr char Login[] = "Login";
inline constexpr char AdminEmail[] = "AdminEmail";
inline constexpr char ExportForm[] = "ExportForm";
inline constexpr char frmSMTPAuthentication[] = "frmSMTPAuthentication";
inline constexpr char frmMessageEditor[] = "frmMessageEditor";
inline constexpr char frmAdvancedOptions[] = "frmAdvancedOptions";
inline constexpr char EmailSelect[] = "EmailSelect";
inline constexpr char EmailExp[] = "EmailExp";
inline constexpr char PrintReqChoice[] = "PrintReqChoice";
inline constexpr char FTPGestForm[] = "FTPGestForm";
inline constexpr char FTPExpForm[] = "FTPExpForm";
inline constexpr char ReqInt[] = "ReqInt";
inline constexpr char FTPForm[] = "FTPForm";
inline constexpr char Main[] = "Main";
inline constexpr char FicheFournisDet[] = "FicheFournisDet";
inline constexpr char AdminSeeRequestDet[] = "AdminSeeRequestDet";
inline constexpr char ImportClient[] = "ImportClient";
inline constexpr char Enregistrement[] = "Enregistrement";
inline constexpr char AdminClient1er[] = "AdminClient1er";
inline constexpr char Pratique[] = "Pratique";
inline constexpr char ClientFiche[] = "ClientFiche";
inline constexpr char Services[] = "Services";
inline constexpr char Services_2[] = "Services_2";
inline constexpr char Departement[] = "Departement";
inline constexpr char Departement2[] = "Departement2";
inline constexpr char Supplier[] = "Supplier";
inline constexpr char Supplier2[] = "Supplier2";
inline constexpr char CompagnyClient[] = "CompagnyClient";
inline constexpr char CustomerData[] = "CustomerData";
inline constexpr char PosteAdminSyst[] = "PosteAdminSyst";
inline constexpr char AdminReqtSee[] = "AdminReqtSee";
inline constexpr char ClientSeeRequestDet[] = "ClientSeeRequestDet";
inline constexpr char Poste[] = "Poste";
inline constexpr char ClientRequestNew[] = "ClientRequestNew";
inline constexpr char ClientFicheDet[] = "ClientFicheDet";
inline constexpr char Location[] = "Location";
inline constexpr char Location_2[] = "Location_2";
inline constexpr char Shc_Cal[] = "Shc_Cal";
inline constexpr char Shc1er[] = "Shc1er";
inline constexpr char Shc_edDef[] = "Shc_edDef";
inline constexpr char Resolve_2[] = "Resolve_2";
inline constexpr char Resolve[] = "Resolve";
inline constexpr char SHC_REQ[] = "SHC_REQ";
inline constexpr char MaintenanceForm[] = "MaintenanceForm";
// Made anew for each visit, not at start-up.
inline constexpr char ClientSeeReqest1er[] = "ClientSeeReqest1er";
// Made anew by the new-request window after each save.
inline constexpr char Expedition[] = "Expedition";
inline constexpr char fmSetup[] = "fmSetup";

// The windows named above that no library builds yet: creation skips them
// and a dispatch to one of them opens nothing. A window leaves this list in
// the change that registers it (a test holds the two in step).
inline const QStringList& notBuiltYet() {
  static const QStringList names = {frmSMTPAuthentication, frmAdvancedOptions};
  return names;
}

// The windows other subsystems' window libraries build and register with
// their own registration, which the program calls before start-up.
inline const QStringList& builtElsewhere() {
  static const QStringList names = {EmailExp,
                                    fmSetup,
                                    AdminEmail,
                                    frmMessageEditor,
                                    EmailSelect,
                                    CompagnyClient,
                                    Location,
                                    Location_2,
                                    Departement,
                                    Departement2,
                                    AdminReqtSee,
                                    AdminClient1er,
                                    ClientFiche,
                                    ClientFicheDet,
                                    Poste,
                                    PosteAdminSyst,
                                    Supplier,
                                    Supplier2,
                                    FicheFournisDet,
                                    Enregistrement,
                                    Services,
                                    Services_2,
                                    Resolve,
                                    Resolve_2,
                                    ClientSeeReqest1er,
                                    ClientSeeRequestDet,
                                    AdminSeeRequestDet,
                                    PrintReqChoice,
                                    ClientRequestNew,
                                    Shc_Cal,
                                    Shc1er,
                                    Shc_edDef,
                                    SHC_REQ,
                                    ImportClient,
                                    ExportForm,
                                    FTPForm,
                                    ReqInt,
                                    FTPGestForm,
                                    FTPExpForm};
  return names;
}

}  // namespace velm::shell::windowName
