#pragma once
// The maintenance program's one window: a data folder, an index folder and a
// structure file, the dictionary loaded from them, and the operations on the
// tables ticked. Its settings file beside the program is read when the
// window is made and written when it goes.
#include <QWidget>

#include "maintenance/Operations.h"
#include "maintenance/Settings.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velm::maintenance {

class DictionaryList;

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  // `programFile`: the program's own file, whose settings file lies beside it.
  explicit TMainForm(const QString& programFile, QWidget* parent = nullptr);
  ~TMainForm() override;

  const EngineChoice& engine() const { return engine_; }
  QString settingsPath() const { return iniPath_; }

  QTabWidget* Pages;
  QLineEdit *DataPathEdit, *IndexPathEdit, *StruFileEdit;
  QPushButton *DataPathBrowseButton, *IndexPathBrowseButton, *StruFileBrowseButton, *CopyDPathButton;
  QPushButton *LoadButton, *TagAllButton, *UnTagButton, *CloseButton;
  QPushButton *ReindexButton, *PackButton, *ReBuildButton, *UpdateButton;
  QComboBox *FoxProVersionCombo, *CodePageCombo;
  DictionaryList* CBDataDictionary;

 public slots:
  void FormShow();
  void FormDestroy();
  void DataPathBrowseButtonClick();
  void IndexPathBrowseButtonClick();
  void StruFileBrowseButtonClick();
  void CopyDPathButtonClick();
  void LoadButtonClick();
  void TagAllButtonClick();
  void UnTagButtonClick();
  void ReindexButtonClick();
  void PackButtonClick();
  void ReBuildButtonClick();
  void UpdateButtonClick();
  void FoxProVersionComboChange(int index);
  void CodePageComboChange(int index);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void FormCreate();
  void browseFolder(QLineEdit* edit);
  void operate(Operation op);
  void showEngine();

  QString iniPath_;
  QString programFolder_;
  EngineChoice engine_;
  bool written_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace velm::maintenance
