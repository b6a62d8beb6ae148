#pragma once
// What the service list asks of the windows it opens for a service. How
// contracts work: shell/core/WindowContracts.h.
#include <QString>

namespace velm::shell {

// A window that works on the tables of one service (its requests, planned
// requests or model requests), opened from the service list for the chosen
// service: it makes its tables ready for `code` before it shows.
class ServiceTarget {
 public:
  virtual ~ServiceTarget() = default;
  virtual void openForService(const QString& code) = 0;
};

}  // namespace velm::shell
