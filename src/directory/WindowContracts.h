#pragma once
// What other windows ask of the directory's windows, and what the directory's
// lists ask of the windows that look their tables up. How contracts work:
// shell/core/WindowContracts.h.

namespace velm::shell {

// The read-only person card as the windows that show a person see it: the
// person NoClientFicheDet, laid out as FicheEmploye says, shown modally; or,
// when he is no longer in the table, the message saying so.
class PersonCardViewer {
 public:
  virtual ~PersonCardViewer() = default;
  virtual void showPersonCard() = 0;
};

// The read-only supplier card as the windows that name a supplier see it:
// the supplier NoFournisseurFiche shown modally; false, with nothing shown,
// when there is no such supplier.
class SupplierCardViewer {
 public:
  virtual ~SupplierCardViewer() = default;
  virtual bool showSupplierCard() = 0;
};

// A window with a staff lookup of the current service (the request windows),
// read again when the staff window or the supplier list closes over it.
class StaffLookupClient {
 public:
  virtual ~StaffLookupClient() = default;
  virtual void refreshStaff() = 0;
};

// A window with a supplier lookup (the message editor), read again when the
// supplier list closes over it.
class SupplierLookupClient {
 public:
  virtual ~SupplierLookupClient() = default;
  virtual void refreshSuppliers() = 0;
};

// The message editor's people, read again when the people list that the
// recipient chooser opened closes.
class ClientTablesRefresh {
 public:
  virtual ~ClientTablesRefresh() = default;
  virtual void refreshClientTables() = 0;
};

}  // namespace velm::shell
