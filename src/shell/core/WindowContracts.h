#pragma once
// What one window asks of another, as small interfaces. A window implements
// the ones it answers; the caller finds it in the registry and casts
// (WindowRegistry::as<Contract>(name)): a window that does not answer is
// skipped, and a changed signature no longer overrides and fails the build.
//
// A subsystem declares the contracts its windows answer, or whose concept it
// owns, in its own WindowContracts.h beside its rules (directory, requests,
// services, planning, mail). They are plain C++, so a window library sees
// another subsystem's contracts through that subsystem's rules library,
// never through its windows. This file holds the shell's own: what the main
// menu, the login, the working language, maintenance and the data folder ask
// of the windows. Every contract keeps the registry's namespace, velm::shell,
// wherever it is declared.
#include <QString>

#include "schema/outcome.h"

namespace velm::shell {

// A window the main menu opens that makes its tables ready for the action's
// key first (a query, a filter, a first row). Called after the hand-over
// values are set, just before the window shows.
class MenuTarget {
 public:
  virtual ~MenuTarget() = default;
  virtual void prepareForMenu(int key) = 0;
};

// A window that keeps tables open while it is closed (its list, its lookups,
// its current row). Maintenance and the deletion of a service need the
// tables free: every such window is found in the registry and closes every
// table it holds, its grid and lookups emptied. It opens them again when it
// is next opened for its work (by the menu, the service list or its caller).
class TableHolder {
 public:
  virtual ~TableHolder() = default;
  virtual void closeTables() = 0;
};

// A window or data module whose database component follows the data folder
// (shared or practice).
class DataFolderClient {
 public:
  virtual ~DataFolderClient() = default;
  // The database component's data and index paths.
  virtual void setDatabasePath(const QString& folder) = 0;
};

// A window with telephone fields whose edit mask follows the working language.
class PhoneMaskClient {
 public:
  virtual ~PhoneMaskClient() = default;
  virtual void setPhoneMask(const QString& field, const QString& mask) = 0;
};

// A window whose report component takes the template of the working language.
class ReportTemplateClient {
 public:
  virtual ~ReportTemplateClient() = default;
  virtual void loadReportTemplate(const QString& path) = 0;
};

// The main menu as a change of the data folder (practice mode) sees it.
class MenuResetTarget {
 public:
  virtual ~MenuResetTarget() = default;
  // Every button hidden and the menu's tables closed.
  virtual void leaveMenu() = 0;
  // Shows the practice note with `text`, or hides it when `text` is empty.
  virtual void setPracticeNote(const QString& text) = 0;
  virtual void hideServiceChoice() = 0;
};

// The login as a change of the data folder sees it.
class LoginResetTarget {
 public:
  virtual ~LoginResetTarget() = default;
  // The list reloaded from the new folder, no name chosen, no password; a
  // fault when the folder's people cannot be read.
  virtual schema::Outcome resetForDataFolder() = 0;
};

// The user card's all-workplaces check, saved when the main menu closes.
class AllWorkplacesChoice {
 public:
  virtual ~AllWorkplacesChoice() = default;
  virtual bool LocalisationAll() const = 0;
};

// The service card as the login sees it: an administrator who logs into an
// organisation without any service is offered the card for the first one.
class FirstServiceOffer {
 public:
  virtual ~FirstServiceOffer() = default;
  virtual void offerFirstService() = 0;
};

}  // namespace velm::shell
