// A Qt host that loads the built library as any program would (dlopen,
// dlsym "ShowForm") and drives its dialogs offscreen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

using ShowFormFn = int32_t (*)();

const QString kLibrary = QStringLiteral(QUILLREP_LIBRARY);

ShowFormFn load(const QString& path) {
  void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ADD_FAILURE() << dlerror();
    return nullptr;
  }
  return reinterpret_cast<ShowFormFn>(dlsym(handle, "ShowForm"));
}

// Runs `act` once on the first top-level widget `match` accepts, looking
// every few milliseconds while the library's dialogs run their own loops.
void whenShown(std::function<QWidget*()> match, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, match, act] {
    QWidget* w = match();
    if (!w) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

QWidget* visibleTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

template <typename T>
QWidget* activeModal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Types `path` into a file dialog's name field, as a user would, and
// accepts. QFileDialog::selectFile is no use here: once the name field has
// the focus (it takes it as the dialog becomes active, so a loaded machine
// gets there first) it leaves the field as it was. A dialog that cannot take
// the path (a file to open that is not there would even raise a message box
// of its own) or stays open is rejected: the test fails instead of waiting.
void choose(QWidget* w, const QString& path) {
  auto* fd = static_cast<QFileDialog*>(w);
  auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const bool missing = fd->acceptMode() == QFileDialog::AcceptOpen && !QFileInfo::exists(path);
  if (name && !missing) {
    name->setText(path);
    static_cast<QDialog*>(fd)->accept();
    if (!fd->isVisible()) return;
  }
  ADD_FAILURE() << fd->windowTitle().toStdString() << ": cannot choose " << path.toStdString()
                << (missing ? " (no such file)" : "");
  fd->reject();
}

QToolButton* toolButton(QWidget* w, const QString& text) {
  for (auto* b : w->findChildren<QToolButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

QString pageText(QWidget* preview) {
  for (auto* w : preview->findChildren<QWidget*>())
    if (w->accessibleName() == "Page") return w->accessibleDescription();
  return {};
}

QString pdfText(const QString& path) {
  QProcess p;
  p.start("pdftotext", {"-layout", path, "-"});
  p.waitForFinished(120000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Quillrep, PreviewTwiceAlikeSavedAsPdfAndClosingReturnsFalse) {
  ShowFormFn showForm = load(kLibrary);
  ASSERT_TRUE(showForm);
  QTemporaryDir tmp;
  const QString pdf = tmp.filePath("customers.pdf"), saved = tmp.filePath("customers.vqp");
  QStringList texts;
  QList<QImage> shots;
  int previews = 0;
  bool reloaded = false;

  // One preview: its text and picture, then (the first time) saved as a
  // PDF and as our own file, the latter loaded back; then closed.
  std::function<void(QWidget*)> inPreview = [&](QWidget* preview) {
    ++previews;
    texts << pageText(preview);
    QWidget* page = nullptr;
    for (auto* w : preview->findChildren<QWidget*>())
      if (w->accessibleName() == "Page") page = w;
    shots << page->grab().toImage();
    for (const char* b : {"Load...", "Save...", "Print...", "Find next", "Help", "Close"})
      EXPECT_TRUE(toolButton(preview, b)) << b;
    if (previews == 1) {
      for (const QString& path : {pdf, saved}) {
        whenShown(activeModal<QFileDialog>, [path](QWidget* w) { choose(w, path); });
        toolButton(preview, "Save...")->click();
      }
      whenShown(activeModal<QFileDialog>, [saved](QWidget* w) { choose(w, saved); });
      toolButton(preview, "Load...")->click();
      reloaded = pageText(preview) == texts.front();
    }
    toolButton(preview, "Close")->click();
  };

  whenShown([] { return visibleTitled("DLL example"); },
            [&](QWidget* dlg) {
              auto* button = dlg->findChild<QPushButton*>();
              ASSERT_TRUE(button);
              EXPECT_EQ(button->text(), "Print Preview");
              for (int i = 0; i < 2; ++i) {
                whenShown([] { return visibleTitled("Preview"); }, inPreview);
                button->click();
              }
              dlg->close();
            });
  EXPECT_EQ(showForm(), 0);
  ASSERT_EQ(previews, 2);
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(shots[0], shots[1]);
  EXPECT_TRUE(reloaded);
  for (const char* caption : {"Company", "Addr1", "Phone", "FAX"})
    EXPECT_TRUE(texts[0].contains(caption)) << caption;
  for (const char* row :
       {"Quillfeather Diving Supply", "14 Harbour Walk", "555-201-3340", "Pebble Cove Rentals"})
    EXPECT_TRUE(texts[0].contains(row)) << row;

  const QString inPdf = pdfText(pdf);
  for (const char* t : {"Company", "Addr1", "Phone", "FAX", "Brightwater Sea Sports", "555-902-7752"})
    EXPECT_TRUE(inPdf.contains(t)) << t << "\n" << inPdf.toStdString();
}

// A copy of the library with no sample beside it: the failure is a message
// box, the result false, and the host goes on.
TEST(Quillrep, MissingSampleTableIsAMessageAndFalse) {
  QTemporaryDir tmp;
  const QString copy = tmp.filePath("libQuillrep.so");
  ASSERT_TRUE(QFile::copy(kLibrary, copy));
  ShowFormFn showForm = load(copy);
  ASSERT_TRUE(showForm);
  QString text;
  whenShown(activeModal<QMessageBox>, [&](QWidget* w) {
    text = static_cast<QMessageBox*>(w)->text();
    static_cast<QMessageBox*>(w)->accept();
  });
  EXPECT_EQ(showForm(), 0);
  EXPECT_TRUE(text.contains("customer")) << text.toStdString();
  EXPECT_TRUE(QApplication::instance());
}

// The library's one exported symbol.
TEST(Quillrep, ExportsShowFormAlone) {
  QProcess nm;
  nm.start("nm", {"-D", "--defined-only", kLibrary});
  ASSERT_TRUE(nm.waitForFinished(120000));
  QStringList names;
  for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    names << line.section(' ', -1);
  EXPECT_EQ(names, QStringList{"ShowForm"});
}

}  // namespace
