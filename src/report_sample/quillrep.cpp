#define QUILLREP_BUILD
#include "report_sample/quillrep.h"

#include <QDialog>

extern "C" void ShowForm() {
  QDialog dlg;
  dlg.setWindowTitle(QStringLiteral("Quillrep"));
  dlg.exec();
}
