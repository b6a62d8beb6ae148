/*
 * Builds the question asked when the main window is closed. Close accepts, which TCloseDlg::Yes
 * maps to; Minimize rejects, which maps to Cancel. The caller tests exec() against Yes.
 */
#include "rezuzezov/ui/TCloseDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm::rezuzezov {

TCloseDlg::TCloseDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CloseDlg");
  setWindowTitle("Which action?");
  Label1 = new QLabel(
      "If you close the program, the requests made from your\r\nInternet or Intranet form will be not "
      "recovering "
      "and stay\r\nin the email box.\r\n\r\nWould you like to close?\r\n",
      this);
  B_Close = new QPushButton("&Close", this);
  B_Close->setObjectName("B_Close");
  // Enter presses Close, the default button.
  B_Close->setDefault(true);
  B_Minimize = new QPushButton("&Minimize", this);
  B_Minimize->setObjectName("B_Minimize");
  // Escape rejects, which is the minimise answer.
  connect(B_Close, &QPushButton::clicked, this, &QDialog::accept);
  connect(B_Minimize, &QPushButton::clicked, this, &QDialog::reject);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(B_Close);
  h->addWidget(B_Minimize);
  v->addLayout(h);
}

}  // namespace velm::rezuzezov
