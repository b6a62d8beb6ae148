#include "shell/ui/TCustomerData.h"

#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"

namespace velm::shell {

// The data module found by the CustomerData name points its clients database at the application's
// data folder on creation. Its data-folder contract resets the database path, data and index
// alike, whenever the folder changes.
TCustomerData::TCustomerData(QObject* parent) : QObject(parent) {
  setObjectName(windowName::CustomerData);
  DataModuleCreate();
}

void TCustomerData::DataModuleCreate() { setDatabasePath(appState().CheminData); }

void TCustomerData::setDatabasePath(const QString& folder) {
  // Data and index files are kept in the same folder.
  CBDataBaseClient.dataPath = folder;
  CBDataBaseClient.indexPath = folder;
}

}  // namespace velm::shell
