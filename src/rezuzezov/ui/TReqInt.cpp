/*
 * Request dialog over the current Import row. The constructor builds one labelled line edit per
 * field, sometimes with a second, unlabelled edit beside it, plus a rich memo for DESCRIPT.
 * setDataLink binds each edit to the field of the same name on the caller's dataset. Each show
 * runs FormShow: it sets the labels, fills date and service code from the row, and puts the
 * dataset into edit. Every close, accepted or rejected, goes through done, which posts the row; a
 * refused post is cancelled and reported.
 */
#include "rezuzezov/ui/TReqInt.h"

#include <QGridLayout>
#include <QLabel>
#include <exception>

#include "platform/dialogs.h"
#include "schema/outcome.h"
#include "widgets/databinding.h"
#include "widgets/richmemo.h"
#include "xbase/dataset.h"
#include "xbase/record_merge.h"

namespace velm::rezuzezov {

namespace {

// Rows of the dialog: a label and its field, and a second field beside it
// that has no label of its own (state, postal code, extension).
struct RowDef {
  const char* label;
  const char* field;
  const char* beside;
  const char* besideName;
};
// Order here is the grid's row order, starting at row 1 under the date and service code.
constexpr RowDef kRows[] = {
    {"Name :", "L_NAME", nullptr, nullptr},
    {"First name :", "F_NAME", nullptr, nullptr},
    {"Title :", "TITRE", nullptr, nullptr},
    {"Company:", "COMPAGNY", nullptr, nullptr},
    {"Address:", "ADRESS", nullptr, nullptr},
    {"Office:", "OFFICE_NUM", nullptr, nullptr},
    {"City :", "CITY", "ETAT", "State"},
    {"Country :", "COUNTRY", "CP", "Postal code"},
    {"Telephone :", "PHONE_OFFI", "PHONE_EXT", "Extension"},
    {"Email : ", "EMAIL", nullptr, nullptr},
    {"Object :", "OBJET", nullptr, nullptr},
};

}  // namespace

TReqInt::TReqInt(QWidget* parent) : QDialog(parent) {
  setObjectName("ReqInt");
  auto* g = new QGridLayout(this);
  L_Date = new QLabel(this);
  L_Date->setObjectName("L_Date");
  L_Service = new QLabel(this);
  L_Service->setObjectName("L_Service");
  g->addWidget(L_Date, 0, 0, 1, 2);
  g->addWidget(L_Service, 0, 2, 1, 2);
  int r = 1;
  // edits_ is keyed by field name; edit() and setDataLink both look edits up by it. The accessible
  // name is the label trimmed, so "Email : " becomes "Email :".
  auto addEdit = [this](const char* field, const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("DBEdit_") + field);
    e->setAccessibleName(name.trimmed());
    edits_.insert(field, e);
    return e;
  };
  for (const RowDef& row : kRows) {
    auto* label = new QLabel(this);
    labels_.insert(row.field, label);
    // Labels start empty; FormShow sets their texts on each show.
    QLineEdit* e = addEdit(row.field, row.label);
    label->setBuddy(e);
    g->addWidget(label, r, 0);
    if (row.beside) {
      // With a second field the main edit takes column 1 alone and the second edit spans columns 2
      // and 3; otherwise the main edit spans columns 1 to 3.
      g->addWidget(e, r, 1);
      g->addWidget(addEdit(row.beside, row.besideName), r, 2, 1, 2);
    } else {
      g->addWidget(e, r, 1, 1, 3);
    }
    ++r;
  }
  auto* descript = new QLabel(this);
  labels_.insert("DESCRIPT", descript);
  DBRichEditDescript = new widgets::RichMemo(this);
  DBRichEditDescript->setObjectName("DBRichEditDescript");
  DBRichEditDescript->setAccessibleName("Description");
  DBRichEditDescript->setEditorCaption("Edit Rich Text");
  descript->setBuddy(DBRichEditDescript);
  g->addWidget(descript, r, 0, Qt::AlignTop);
  g->addWidget(DBRichEditDescript, r, 1, 1, 3);
  // Only column 1 stretches, so the edits take the dialog's extra width.
  g->setColumnStretch(1, 1);
}

void TReqInt::setDataLink(widgets::DataLink* link) {
  link_ = link;
  // The beside fields (ETAT, CP, PHONE_EXT) are in edits_ too, so they are bound like the others.
  for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) widgets::bindEdit(it.value(), link, it.key());
  widgets::bindMemo(DBRichEditDescript, link, "DESCRIPT");
}

QString TReqInt::transferredText() {
  return QStringLiteral(
      "This request was transferred into the Velmorant database meanwhile.\r\nYour changes are not kept.");
}

void TReqInt::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TReqInt::FormShow() {
  setWindowTitle("Internet requests");
  // Every field in kRows and DESCRIPT got a label in the constructor, so each lookup finds one.
  for (const RowDef& row : kRows) labels_.value(row.field)->setText(row.label);
  labels_.value("DESCRIPT")->setText("Description:");
  // With no link, an inactive one or no rows, only the texts are set: the dataset never enters
  // edit, so postRow later writes nothing.
  if (!link_ || !link_->active() || link_->dataset()->isEmpty()) return;
  xbase::Dataset& d = *link_->dataset();
  L_Date->setText("Date : " + d.text("DATE").trimmed());
  L_Service->setText("Service code :  " + d.text("CODE_SERV").trimmed());
  // If entering edit fails, the error is shown and the dialog stays open. The dataset is then not
  // in Edit, so closing posts nothing.
  try {
    d.edit();
  } catch (const std::exception& e) {
    platform::dialogs().error(QString::fromUtf8(e.what()));
  }
  edit("F_NAME")->setFocus();
}

bool TReqInt::postRow() {
  // Nothing to write counts as success.
  if (!link_ || !link_->active()) return true;
  xbase::Dataset& d = *link_->dataset();
  if (d.state() != xbase::DatasetState::Edit) return true;
  try {
    // Copies the edits' text into the record before the post.
    link_->updateRecord();
    d.post();
  } catch (const xbase::ChangedElsewhere& e) {
    // The main program deletes a row once it has transferred it; the post
    // refuses a change of a deleted row, and one of a field changed there.
    d.cancel();
    platform::dialogs().warning(e.deleted() ? transferredText() : schema::faultOf(e).text);
    return false;
  } catch (const std::exception& e) {
    d.cancel();
    platform::dialogs().error(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TReqInt::done(int result) {
  // The result is ignored: the dialog closes whether or not the post went through.
  postRow();
  QDialog::done(result);
}

}  // namespace velm::rezuzezov
