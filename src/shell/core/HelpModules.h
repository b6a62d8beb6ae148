#pragma once
// The help page of each window: the program's help is a contents page and
// one page per module ("VELMORANT-EN-requests.html"); F1 in a window opens
// its module's page.
#include <QString>
#include <QStringList>
#include <utility>

#include "shell/core/WindowNames.h"

namespace velm::shell {

// The modules that have a page, in the order of the contents.
inline const QStringList& helpModules() {
  static const QStringList modules = {"start",    "menu",  "directory", "services", "requests",   "planned",
                                      "mail",     "forms", "exchange",  "messenger", "maintenance"};
  return modules;
}

// The module of window `window` (its registry name); empty for a window of
// no module, whose F1 opens the contents.
inline QString helpModuleOf(const QString& window) {
  namespace w = windowName;
  static const std::pair<const char*, QStringList> table[] = {
      {"start", {w::Login, w::Pratique, w::CustomerData, w::Enregistrement}},
      {"menu", {w::Main}},
      {"directory",
       {w::AdminClient1er, w::ClientFiche, w::ClientFicheDet, w::CompagnyClient, w::Location, w::Location_2,
        w::Departement, w::Departement2, w::Supplier, w::Supplier2, w::FicheFournisDet}},
      {"services", {w::Services, w::Services_2, w::Poste, w::PosteAdminSyst}},
      {"requests",
       {w::AdminReqtSee, w::AdminSeeRequestDet, w::ClientRequestNew, w::ClientSeeReqest1er,
        w::ClientSeeRequestDet, w::Resolve, w::Resolve_2, w::PrintReqChoice}},
      {"planned", {w::Shc1er, w::Shc_edDef, w::SHC_REQ, w::Shc_Cal}},
      {"mail",
       {w::AdminEmail, w::frmMessageEditor, w::EmailSelect, w::EmailExp, w::Expedition, w::fmSetup,
        w::frmSMTPAuthentication, w::frmAdvancedOptions}},
      {"forms", {w::FTPGestForm, w::FTPExpForm, w::ReqInt, w::FTPForm}},
      {"exchange", {w::ImportClient, w::ExportForm}},
      {"maintenance", {w::MaintenanceForm}},
  };
  for (const auto& [module, windows] : table)
    if (windows.contains(window)) return QString::fromLatin1(module);
  return {};
}

}  // namespace velm::shell
