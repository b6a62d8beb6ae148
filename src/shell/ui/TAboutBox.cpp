/*
 * Builds the about dialog's labels and OK button in a grid and fills their texts each time it is
 * shown, from aboutTexts over the application state and the memory status. showAboutBox runs the
 * box modally on the stack.
 */
#include "shell/ui/TAboutBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "shell/core/About.h"

namespace velm::shell {

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName("AboutBox");
  // Each label is a child of the dialog, which owns and frees it, and gets the object name it is
  // looked up by.
  auto label = [this](const char* name, const QString& design = {}) {
    auto* l = new QLabel(design, this);
    l->setObjectName(name);
    return l;
  };
  TxtDirDataBase = label("TxtDirDataBase");
  TxtDirDataDemo = label("TxtDirDataDemo");
  L_Version = label("L_Version");
  LEnreWindows = label("LEnreWindows");
  // Design texts, kept when the account has no full name.
  L_User = label("L_User", "User");
  L_Comp = label("L_Comp", "Company");
  LMemTotal = label("LMemTotal");
  L_Tot = label("L_Tot");
  LMemDisponible = label("LMemDisponible");
  L_Dip = label("L_Dip");
  OKButton = new QPushButton("OK", this);
  OKButton->setDefault(true);
  // OK is the default button, so Enter accepts the box.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* g = new QGridLayout(this);
  g->addWidget(TxtDirDataBase, 0, 0, 1, 2);
  g->addWidget(TxtDirDataDemo, 1, 0, 1, 2);
  g->addWidget(L_Version, 2, 0, 1, 2);
  g->addWidget(LEnreWindows, 3, 0, 1, 2);
  g->addWidget(L_User, 4, 0, 1, 2);
  g->addWidget(L_Comp, 5, 0, 1, 2);
  // The memory rows have two columns: the caption on the left and its value aligned right.
  g->addWidget(LMemTotal, 6, 0);
  g->addWidget(L_Tot, 6, 1, Qt::AlignRight);
  g->addWidget(LMemDisponible, 7, 0);
  g->addWidget(L_Dip, 7, 1, Qt::AlignRight);
  g->addWidget(OKButton, 8, 1, Qt::AlignRight);
}

void TAboutBox::showEvent(QShowEvent* e) {
  // The base handler runs first; then the texts are read again on every show, so memory figures
  // are current.
  QDialog::showEvent(e);
  FormShow();
}

void TAboutBox::FormShow() {
  const AboutTexts t = aboutTexts(appState(), memoryStatus());
  TxtDirDataBase->setText(t.TxtDirDataBase);
  TxtDirDataDemo->setText(t.TxtDirDataDemo);
  L_Version->setText(t.L_Version);
  L_Tot->setText(t.L_Tot);
  L_Dip->setText(t.L_Dip);
  LMemTotal->setText(t.LMemTotal);
  LMemDisponible->setText(t.LMemDisponible);
  LEnreWindows->setText(t.LEnreWindows);
  setWindowTitle(t.caption);
  // The user label is replaced only when a full name is returned; otherwise its design text stays.
  if (auto name = accountFullName()) L_User->setText(*name);
  // The labels' new texts change the size the dialog needs.
  adjustSize();
}

void showAboutBox(QWidget* owner) {
  // The box lives on the stack: exec blocks until it closes, then the box is destroyed.
  TAboutBox box(owner);
  box.exec();
}

}  // namespace velm::shell
