/*
 * Builds the about dialog from the texts that messengerAboutTexts gives for the data folder and
 * the current memory status. Each label's object name is its member name. A grid stacks the
 * descriptive texts across both columns and puts each memory figure right-aligned beside its
 * caption, with OK at the bottom right.
 */
#include "rezuzezov/ui/TAboutBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "shell/core/About.h"

namespace velm::rezuzezov {

TAboutBox::TAboutBox(const QString& dataFolder, QWidget* owner) : QDialog(owner) {
  setObjectName("AboutBox");
  const shell::AboutTexts t = shell::messengerAboutTexts(dataFolder, shell::memoryStatus());
  // Labels take the dialog as parent; the object name lets them be found by name.
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  TxtDirDataBase = label("TxtDirDataBase", t.TxtDirDataBase);
  L_Version = label("L_Version", t.L_Version);
  LEnreWindows = label("LEnreWindows", t.LEnreWindows);
  // The design text stays when the account has no full name.
  L_User = label("L_User", shell::accountFullName().value_or("User"));
  LMemTotal = label("LMemTotal", t.LMemTotal);
  L_Tot = label("L_Tot", t.L_Tot);
  LMemDisponible = label("LMemDisponible", t.LMemDisponible);
  L_Dip = label("L_Dip", t.L_Dip);
  OKButton = new QPushButton("&OK", this);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  setWindowTitle(t.caption);
  auto* g = new QGridLayout(this);
  g->addWidget(TxtDirDataBase, 0, 0, 1, 2);
  g->addWidget(L_Version, 1, 0, 1, 2);
  g->addWidget(LEnreWindows, 2, 0, 1, 2);
  g->addWidget(L_User, 3, 0, 1, 2);
  g->addWidget(LMemTotal, 4, 0);
  // The memory values sit in the second column, right-aligned, facing their captions in column 0.
  g->addWidget(L_Tot, 4, 1, Qt::AlignRight);
  g->addWidget(LMemDisponible, 5, 0);
  g->addWidget(L_Dip, 5, 1, Qt::AlignRight);
  g->addWidget(OKButton, 6, 1, Qt::AlignRight);
}

}  // namespace velm::rezuzezov
