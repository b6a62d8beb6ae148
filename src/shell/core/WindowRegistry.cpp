/*
 * Keeps two maps keyed by window name: factories that build a window, and the windows built so
 * far. create() runs a factory and records what it returns, so find(), get() and as() reach it
 * afterwards by name. Windows are held through QPointer, so one that has been deleted reads as
 * nullptr rather than a dangling pointer. windows() hands out the single registry of the process.
 */
#include "shell/core/WindowRegistry.h"

#include "shell/core/WindowNames.h"

namespace velm::shell {

const QStringList& WindowRegistry::creationOrder() {
  using namespace windowName;
  // Built once, on the first call, as a function-local static. Every later call returns the same
  // list.
  static const QStringList order = {Login,
                                    AdminEmail,
                                    ExportForm,
                                    frmSMTPAuthentication,
                                    frmMessageEditor,
                                    frmAdvancedOptions,
                                    EmailSelect,
                                    EmailExp,
                                    PrintReqChoice,
                                    FTPGestForm,
                                    FTPExpForm,
                                    ReqInt,
                                    FTPForm,
                                    Main,
                                    FicheFournisDet,
                                    AdminSeeRequestDet,
                                    ImportClient,
                                    Enregistrement,
                                    AdminClient1er,
                                    Pratique,
                                    ClientFiche,
                                    Services,
                                    Services_2,
                                    Departement,
                                    Departement2,
                                    Supplier,
                                    Supplier2,
                                    CompagnyClient,
                                    CustomerData,
                                    PosteAdminSyst,
                                    AdminReqtSee,
                                    ClientSeeRequestDet,
                                    Poste,
                                    ClientRequestNew,
                                    ClientFicheDet,
                                    Location,
                                    Location_2,
                                    Shc_Cal,
                                    Shc1er,
                                    Shc_edDef,
                                    Resolve_2,
                                    Resolve,
                                    SHC_REQ,
                                    MaintenanceForm};
  return order;
}

void WindowRegistry::setFactory(const QString& name, Factory factory) {
  // Setting a factory for a name that already has one replaces it. A window already created under
  // that name stays registered.
  factories_[name] = std::move(factory);
}

bool WindowRegistry::hasFactory(const QString& name) const { return factories_.count(name) != 0; }

QObject* WindowRegistry::create(const QString& name) {
  auto it = factories_.find(name);
  // An unknown name builds nothing and changes nothing in the window map.
  if (it == factories_.end()) return nullptr;
  QObject* w = it->second();
  // A factory that returns nullptr records nothing, so any window already registered under that
  // name is kept.
  if (w) add(name, w);
  return w;
}

// A second window under the same name replaces the first in the map without deleting it.
void WindowRegistry::add(const QString& name, QObject* window) { windows_[name] = window; }

QObject* WindowRegistry::find(const QString& name) const {
  auto it = windows_.find(name);
  // QPointer::data() turns null once its QObject is destroyed, so a deleted window reads as not
  // built.
  return it == windows_.end() ? nullptr : it->second.data();
}

QStringList WindowRegistry::names() const {
  QStringList n;
  for (const auto& [name, window] : windows_)
    if (window) n << name;
  return n;
}

void WindowRegistry::clear() {
  // Only the pointers and factories are dropped. The QObjects themselves live on.
  windows_.clear();
  factories_.clear();
}

WindowRegistry& windows() {
  // Function-local static, created on the first call and shared by every caller.
  static WindowRegistry registry;
  return registry;
}

}  // namespace velm::shell
