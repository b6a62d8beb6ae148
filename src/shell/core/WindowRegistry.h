#pragma once
// The windows of the main program, created once at start-up in a fixed
// order and reached by their names (shell/core/WindowNames.h). A window not
// built yet has no factory: it is skipped at creation and whoever would show
// it finds nothing and shows nothing. Windows ask each other for what they
// need through small interfaces, the contracts: the shell's in
// shell/core/WindowContracts.h, each subsystem's in its own
// WindowContracts.h.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace velm::shell {

class WindowRegistry {
 public:
  using Factory = std::function<QObject*()>;

  // The form names in the order the program creates its windows; "Login"
  // comes first (it is the main window) and the data location runs while
  // "Main" is created.
  static const QStringList& creationOrder();

  void setFactory(const QString& name, Factory factory);
  bool hasFactory(const QString& name) const;
  // Creates one window now (tests build just the windows they need).
  QObject* create(const QString& name);

  void add(const QString& name, QObject* window);
  QObject* find(const QString& name) const;
  template <class T>
  T* get(const QString& name) const {
    return qobject_cast<T*>(find(name));
  }
  // The window as one of its contracts; nullptr when it is not built or
  // does not answer that contract.
  template <class Contract>
  Contract* as(const QString& name) const {
    return dynamic_cast<Contract*>(find(name));
  }
  // The names of the windows registered now, in no set order.
  QStringList names() const;
  // Forgets every window and factory; the windows themselves are not deleted.
  void clear();

 private:
  std::map<QString, Factory> factories_;
  std::map<QString, QPointer<QObject>> windows_;
};

// The registry of this process.
WindowRegistry& windows();

}  // namespace velm::shell
