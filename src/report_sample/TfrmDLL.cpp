/*
 * A small dialog whose one button previews the sample customer report, plus the preview window it
 * opens with Load, Save and Help buttons added. The constructor finds the customer table in the
 * alias folder, opens it as a table data source, loads the template from reportTemplate and binds
 * the table under Table1. A click prepares the pages and passes them, with a layout taken from the
 * template's page size and orientation, to showSamplePreview. Within the preview, Save writes
 * either prepared pages or a PDF, chosen by file extension, and Load replaces the shown pages with
 * a file saved earlier.
 */
#include "report_sample/TfrmDLL.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "report/preview.h"
#include "report/tablesource.h"
#include "report_sample/PageFile.h"
#include "report_sample/SampleData.h"
#include "xbase/dbf.h"

namespace velm::report_sample {

namespace {

const QString kHelp = QStringLiteral(
    "Sample report preview\r\n\r\n"
    "Zoom: the list of sizes, Ctrl++ and Ctrl+-.\r\n"
    "Load: shows a report saved before.\r\n"
    "Save: keeps the pages shown, as a prepared report (.vqp) or as a PDF file.\r\n"
    "Print: sends the pages to a printer.\r\n"
    "Find: type a text and press Enter; F3 finds the next one.\r\n"
    "Close: Escape.");
const QString kFilter = QStringLiteral("Prepared report (*.vqp);;PDF file (*.pdf)");

// The button goes in front of the last tool button whose text equals before; when none matches, at
// stays null and the button is appended at the end of the bar.
QToolButton* insertButton(QToolBar* bar, const QString& before, const QString& text, const QString& tip) {
  auto* b = new QToolButton(bar);
  b->setText(text);
  b->setToolTip(tip);
  // Screen readers get "Load" rather than "Load...".
  b->setAccessibleName(QString(text).remove(QStringLiteral("...")));
  b->setAutoRaise(true);
  QAction* at = nullptr;
  for (QAction* a : bar->actions())
    if (auto* w = qobject_cast<QToolButton*>(bar->widgetForAction(a)); w && w->text() == before) at = a;
  bar->insertWidget(at, b);
  return b;
}

}  // namespace

TfrmDLL::TfrmDLL(const QString& aliasFolder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDLL"));
  setWindowTitle(QStringLiteral("DLL example"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  const std::optional<QString> path =
      platform::resolvePath(aliasFolder, QStringLiteral("%1.dbf").arg(QLatin1String(kTable)));
  // When resolvePath gives nothing, the plain path alias folder/customer.dbf is used.
  tablePath_ = path.value_or(aliasFolder + "/customer.dbf");
  Table1 = std::make_unique<report::TableDataSource>(tablePath_);
  QString error;
  // A template that fails to load throws, so the dialog is never constructed half-built.
  if (!Report1.loadFromData(reportTemplate(), QString(), &error))
    throw std::runtime_error(error.toStdString());
  // The report keeps only a raw pointer from Table1.get(), so Table1 must outlive every prepare()
  // call.
  Report1.bind(QStringLiteral("Table1"), Table1.get());

  btnBioLifePrintPreview = new QPushButton(QStringLiteral("Print Preview"), this);
  btnBioLifePrintPreview->setAccessibleName(QStringLiteral("Print Preview"));
  connect(btnBioLifePrintPreview, &QPushButton::clicked, this, &TfrmDLL::btnBioLifePrintPreviewClick);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(btnBioLifePrintPreview);
  setFixedSize(260, 90);
}

TfrmDLL::~TfrmDLL() = default;

void TfrmDLL::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Only a change that leaves this dialog active calls FormActivate; losing activation does
  // nothing extra.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmDLL::closeEvent(QCloseEvent* e) {
  FormClose();
  QDialog::closeEvent(e);
}

// The table stays open with the dialog; activation finds it again when it was
// closed meanwhile.
void TfrmDLL::FormActivate() {
  if (!Table1) {
    // The new source must be bound again, since the report still holds the pointer to the old one.
    Table1 = std::make_unique<report::TableDataSource>(tablePath_);
    Report1.bind(QStringLiteral("Table1"), Table1.get());
  }
}

void TfrmDLL::FormClose() {}

void TfrmDLL::btnBioLifePrintPreviewClick() {
  QString error;
  std::vector<report::Page> pages = Report1.prepare(&error);
  // An empty page list counts as failure, so a report that prepares no pages also shows the error
  // text.
  if (pages.empty()) {
    platform::dialogs().error(error);
    return;
  }
  const report::TemplateSpec* spec = Report1.spec();
  // Margins are zero here, as in layouts read by loadPages.
  showSamplePreview(std::move(pages), QPageLayout(spec->pageSize, spec->orientation, QMarginsF()), this);
}

void showSamplePreview(std::vector<report::Page> pages, const QPageLayout& layout, QWidget* parent) {
  // The preview lives on the stack. exec() below blocks until it closes, so the lambdas that
  // capture it by reference never outlive it, and the connections use it as their context.
  report::ReportPreview preview(parent);
  QToolBar* bar = preview.toolBar();
  // Load and Save go in front of the Print... button and Help in front of Close.
  QToolButton* load = insertButton(bar, QStringLiteral("Print..."), QStringLiteral("Load..."),
                                   QStringLiteral("Show a report saved before"));
  QToolButton* save = insertButton(bar, QStringLiteral("Print..."), QStringLiteral("Save..."),
                                   QStringLiteral("Save the report"));
  QToolButton* help = insertButton(bar, QStringLiteral("Close"), QStringLiteral("Help"),
                                   QStringLiteral("How the preview works"));
  QObject::connect(load, &QToolButton::clicked, &preview, [&preview] {
    platform::FileDialogRequest req{QStringLiteral("Load report"), QString(), QString(), kFilter};
    const QString path = platform::dialogs().openFile(req);
    if (path.isEmpty()) return;
    std::vector<report::Page> read;
    QPageLayout l;
    QString error;
    // On failure the pages already shown stay, because loadPages leaves its outputs untouched.
    if (!loadPages(path, &read, &l, &error)) return platform::dialogs().error(error);
    preview.setPages(std::move(read), l);
  });
  QObject::connect(save, &QToolButton::clicked, &preview, [&preview] {
    platform::FileDialogRequest req{QStringLiteral("Save report"), QString(), QStringLiteral("customer.vqp"),
                                    kFilter};
    const QString path = platform::dialogs().saveFile(req);
    if (path.isEmpty()) return;
    QString error;
    // The extension is compared case-insensitively. Any other name, including one without an
    // extension, is saved as prepared pages.
    const bool pdf = QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    // It saves what the preview shows now, which may be pages loaded from a file rather than the
    // ones passed in.
    const bool ok = pdf ? savePdf(path, preview.pages(), preview.pageLayout(), &error)
                        : savePages(path, preview.pages(), preview.pageLayout(), &error);
    if (!ok) platform::dialogs().error(error);
  });
  // F1, as in every window, opens what the Help button opens.
  help->setShortcut(QKeySequence(Qt::Key_F1));
  QObject::connect(help, &QToolButton::clicked, &preview,
                   [] { platform::dialogs().information(kHelp, QStringLiteral("Preview")); });
  // Modal from its first showing, as exec() would not make a shown window so.
  preview.setModal(true);
  preview.show();
  preview.setPages(std::move(pages), layout);
  // This call returns only after the preview closes.
  preview.exec();
}

}  // namespace velm::report_sample
