/*
 * Implements platform::Dialogs on screen. message and question both go through run, which picks
 * the caption, turns CR LF into LF, forces plain text and shows a modal box over the active
 * window. The file dialogs hand the request's title, folder and filter to the standard QFileDialog
 * helpers.
 */
#include "widgets/messagedialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace velm::widgets {

namespace {

// An empty title falls back to the application name, so a caller that gives no title gets
// "Velmorant" when that is the application name.
QString caption(const QString& title) { return title.isEmpty() ? QApplication::applicationName() : title; }

// Texts carry CR LF line breaks; the box wants plain LF. Plain text also
// keeps a name or address inside a message from being read as markup.
int run(QMessageBox::Icon icon, const QString& text, const QString& title,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  // The replace runs on a copy of the caller's text.
  QMessageBox box(icon, caption(title), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  buttons, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  // exec returns the standard button that closed the box.
  return box.exec();
}

}  // namespace

void MessageBoxDialogs::message(platform::DialogKind kind, const QString& text, const QString& title) {
  // Any kind other than Warning or Error gets the information icon.
  QMessageBox::Icon icon = QMessageBox::Information;
  if (kind == platform::DialogKind::Warning) icon = QMessageBox::Warning;
  if (kind == platform::DialogKind::Error) icon = QMessageBox::Critical;
  run(icon, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxDialogs::question(const QString& text, const QString& title) {
  // Yes is the default button, so Enter answers yes; the result is true only when the box returns
  // Yes.
  return run(QMessageBox::Question, text, title, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

QString MessageBoxDialogs::openFile(const platform::FileDialogRequest& request) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title, request.folder,
                                      request.filter);
}

QString MessageBoxDialogs::saveFile(const platform::FileDialogRequest& request) {
  QString start = request.folder;
  // The suggested name joins the folder: folder "C:/data" with name "list.csv" gives
  // "C:/data/list.csv", and with no folder it is just "list.csv".
  if (!request.fileName.isEmpty())
    start = start.isEmpty() ? request.fileName : start + u'/' + request.fileName;
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title, start, request.filter);
}

}  // namespace velm::widgets
