#pragma once
// The data module that holds the clients table for the windows that read a
// person outside the main window; its database follows the data folder.
#include <QObject>
#include <QString>

#include "shell/core/WindowContracts.h"

namespace velm::shell {

class TCustomerData : public QObject, public DataFolderClient {
  Q_OBJECT
 public:
  explicit TCustomerData(QObject* parent = nullptr);

  // The database component's data and index paths.
  struct Database {
    QString dataPath, indexPath;
  } CBDataBaseClient;
  // The table set's table name.
  const QString CBTableSetClient = QStringLiteral("Clients");

 public slots:
  void DataModuleCreate();
  void setDatabasePath(const QString& folder) override;
};

}  // namespace velm::shell
