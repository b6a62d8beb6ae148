#pragma once
// What the request windows ask of the planning windows: the periodicity
// editor and the planned-request detail. How contracts work:
// shell/core/WindowContracts.h.
#include <QString>
#include <functional>

namespace velm::schema {
class MemoryRow;
class RequestRow;
}  // namespace velm::schema

namespace velm::shell {

// The periodicity editor as the new-request window sees it: a new planned
// request seeded from the request being typed (ModeSchedule 1). `seed`
// holds the schedule row's values the window gives (requester, service,
// workplace, object, description, assignee, priority, billing and the
// default periodicity), without its number, which the editor's save
// allocates. The editor shows modally with its periodicity marked modified,
// so that quitting offers to save it; true when the planned request was
// saved (the window then starts a fresh request), false when dropped.
class RequestPlanner {
 public:
  virtual ~RequestPlanner() = default;
  virtual bool planFromNewRequest(const schema::MemoryRow& seed) = 0;
};

// The periodicity editor as the staff detail sees it (ModeSchedule 3): a
// planned request made of the detail's request `request` of service
// `serviceCode`, with the detail's priority (-1: none shown) and billing,
// shown modally. A confirmed save stores it and hands its number to `mark`,
// for the detail to mark its request and store it; the detail then lays
// itself out again (RequestDetailLayout), whatever the answer.
class StaffRequestPlanner {
 public:
  virtual ~StaffRequestPlanner() = default;
  virtual void planRequest(const QString& serviceCode, const schema::RequestRow& request, int priorityIndex,
                           bool billable, const std::function<void(const QString& no1)>& mark) = 0;
};

// The planned-request detail as the staff detail sees it: the planned
// request `no1` of service `serviceCode` shown over the caller, which shows
// again when it closes; a message instead when it is not there any more.
class PlannedRequestViewer {
 public:
  virtual ~PlannedRequestViewer() = default;
  virtual void showPlannedRequest(const QString& serviceCode, const QString& no1) = 0;
};

}  // namespace velm::shell
