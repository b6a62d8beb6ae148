/*
 * Offers the export of the records picked in the export window: a format list, a file name with a
 * browse button, delimiter options for text, an open-afterwards box and a progress bar. A change
 * of format enables only the controls that format uses and gives the file name that format's
 * extension. Export turns the plan's title, header, footer and table into ExportOptions. It reads
 * the picked record numbers through a TableSource over the data folder and writes them either to
 * the clipboard or through the format's writer. It then reports the row count, may open the
 * written file through a replaceable opener, and closes.
 */
#include "exchange/ui/TExportWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "exchange/ui/GuiWriters.h"
#include "platform/dialogs.h"
#include "shell/ui/Notices.h"

namespace velm::exchange {

namespace {
// Keeps one process-wide opener, which by default hands the file to the desktop's associated
// program. setFileOpener replaces it, and openExportedFile does nothing once it has been set
// empty.
FileOpener& opener() {
  static FileOpener o = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  return o;
}
}  // namespace

void setFileOpener(FileOpener o) { opener() = std::move(o); }
void openExportedFile(const QString& path) {
  if (opener()) opener()(path);
}

TExportWizard::TExportWizard(const ExportPlan& plan, const QString& folder, std::vector<std::uint32_t> recnos,
                             QWidget* parent)
    : QDialog(parent), plan_(plan), folder_(folder), recnos_(std::move(recnos)) {
  setObjectName("ExportWizard");
  setWindowTitle(plan.title);
  ListFormats = new QListWidget(this);
  ListFormats->setAccessibleName(QStringLiteral("Format"));
  for (const FormatInfo& f : formats()) {
    auto* item = new QListWidgetItem(QString::fromLatin1(f.name), ListFormats);
    // Keeps each format's enum value as an int in Qt::UserRole. format() and selectFormat map list
    // rows back to formats through it.
    item->setData(Qt::UserRole, static_cast<int>(f.format));
  }
  EditFile = new QLineEdit(this);
  EditFile->setAccessibleName(QStringLiteral("File"));
  B_Browse = new QPushButton(QStringLiteral("&Browse..."), this);
  B_Browse->setAccessibleName(QStringLiteral("Browse"));
  CheckDelimited = new QCheckBox(QStringLiteral("&Delimited fields"), this);
  CheckDelimited->setAccessibleName(QStringLiteral("Delimited fields"));
  ComboDelimiter = new QComboBox(this);
  ComboDelimiter->setAccessibleName(QStringLiteral("Delimiter"));
  ComboDelimiter->addItem(QStringLiteral("Semicolon ;"), QStringLiteral(";"));
  ComboDelimiter->addItem(QStringLiteral("Comma ,"), QStringLiteral(","));
  ComboDelimiter->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));
  CheckOpen = new QCheckBox(QStringLiteral("&Open the file when finished"), this);
  CheckOpen->setAccessibleName(QStringLiteral("Open the file when finished"));
  CheckOpen->setChecked(true);
  Progress = new QProgressBar(this);
  // Uses a maximum of at least 1, so with no record numbers the range is 0..1 and the final
  // setValue(maximum) still shows a full bar.
  Progress->setRange(0, std::max<int>(1, static_cast<int>(recnos_.size())));
  Progress->setValue(0);
  B_Export = new QPushButton(QStringLiteral("&Export"), this);
  B_Export->setAccessibleName(QStringLiteral("Export"));
  B_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  B_Cancel->setAccessibleName(QStringLiteral("Cancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Export format:"), this));
  layout->addWidget(ListFormats, 1);
  layout->addWidget(new QLabel(QStringLiteral("File:"), this));
  auto* file = new QHBoxLayout;
  file->addWidget(EditFile, 1);
  file->addWidget(B_Browse);
  layout->addLayout(file);
  auto* opts = new QHBoxLayout;
  opts->addWidget(CheckDelimited);
  opts->addWidget(ComboDelimiter);
  opts->addStretch();
  layout->addLayout(opts);
  layout->addWidget(CheckOpen);
  layout->addWidget(Progress);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_Export);
  buttons->addWidget(B_Cancel);
  layout->addLayout(buttons);

  connect(ListFormats, &QListWidget::currentRowChanged, this, [this] { formatChanged(); });
  connect(CheckDelimited, &QCheckBox::toggled, ComboDelimiter, &QWidget::setEnabled);
  connect(B_Browse, &QPushButton::clicked, this, &TExportWizard::B_BrowseClick);
  connect(B_Export, &QPushButton::clicked, this, &TExportWizard::B_ExportClick);
  connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Selects the first format. The explicit formatChanged call that follows is harmless even if the
  // selection signal already ran it: the known extension is stripped before one is added, so the
  // name comes out the same.
  ListFormats->setCurrentRow(0);  // text, proposed first
  formatChanged();
  resize(520, 460);
}

Format TExportWizard::format() const {
  const QListWidgetItem* item = ListFormats->currentItem();
  // Falls back to Text when no row is current.
  return item ? static_cast<Format>(item->data(Qt::UserRole).toInt()) : Format::Text;
}

// Selects the format's row. A format with no row leaves the selection as it was, and if several
// rows matched, the last would win.
void TExportWizard::selectFormat(Format f) {
  for (int i = 0; i < ListFormats->count(); ++i)
    if (ListFormats->item(i)->data(Qt::UserRole).toInt() == static_cast<int>(f))
      ListFormats->setCurrentRow(i);
}

// Enables only what the current format uses: delimiter controls for text; file, browse and open
// controls for anything but the clipboard. For example, "clients" plus one format's extension,
// after switching, loses that extension and gets the new one. A name ending in an extension no
// format uses keeps it, and the new one is added after it. Formats with an empty extension are
// skipped when stripping. For the clipboard the field is left as it stands.
void TExportWizard::formatChanged() {
  const FormatInfo& info = formatInfo(format());
  const bool text = info.format == Format::Text, clipboard = info.format == Format::Clipboard;
  CheckDelimited->setEnabled(text);
  ComboDelimiter->setEnabled(text && CheckDelimited->isChecked());
  EditFile->setEnabled(!clipboard);
  B_Browse->setEnabled(!clipboard);
  CheckOpen->setEnabled(!clipboard);
  // The proposed name keeps what the user typed but takes the format's extension.
  QString name = EditFile->text().isEmpty() ? plan_.fileName : EditFile->text();
  for (const FormatInfo& f : formats())
    if (*f.extension && name.endsWith(u'.' + QString::fromLatin1(f.extension)))
      name.chop(qstrlen(f.extension) + 1);
  if (!clipboard) EditFile->setText(name + u'.' + QString::fromLatin1(info.extension));
}

// Starts the save dialog in the current name's folder with its file name, filtered to the current
// format's extension. A cancelled dialog returns an empty string and leaves the name unchanged.
void TExportWizard::B_BrowseClick() {
  const QFileInfo now(EditFile->text());
  const FormatInfo& info = formatInfo(format());
  const QString chosen = platform::dialogs().saveFile(
      {QStringLiteral("Export to"), now.absolutePath(), now.fileName(),
       QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(info.name), QString::fromLatin1(info.extension))});
  if (!chosen.isEmpty()) EditFile->setText(chosen);
}

void TExportWizard::B_ExportClick() {
  // The running_ flag and the disabled button keep a second click from starting another export
  // while one is under way.
  if (running_) return;
  running_ = true;
  B_Export->setEnabled(false);
  ExportOptions o;
  o.title = plan_.title;
  o.header = plan_.header;
  o.footer = plan_.footer;
  o.tableName = QString::fromLatin1(plan_.table);
  o.delimited = CheckDelimited->isChecked();
  // Every delimiter item stores a one-character string, so at(0) is always defined.
  o.delimiter = ComboDelimiter->currentData().toString().at(0);
  // Moves the bar to the count reported and repaints at once, because the export runs without
  // returning to the event loop. It always answers true.
  o.progress = [this](qint64 n) {
    Progress->setValue(static_cast<int>(n));
    Progress->repaint();
    return true;
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Format f = format();
  const QString path = EditFile->text();
  qint64 rows = 0;
  // For the clipboard, the row count is what copyToClipboard returns. For a file, it is the
  // source's row count, taken before writing.
  const auto done = schema::attempt([&]() -> schema::Outcome {
    TableSource source(folder_, plan_.table, plan_.columns, recnos_);
    if (f == Format::Clipboard) {
      rows = copyToClipboard(source, o);
      return {};
    }
    rows = source.rowCount();
    return exportTo(*writerFor(f), source, o, path);
  });
  // Restores the cursor and the button before the outcome is judged, so a failed export leaves the
  // dialog usable for another try.
  QApplication::restoreOverrideCursor();
  B_Export->setEnabled(true);
  running_ = false;
  // Folds a thrown fault and a returned outcome into one Outcome. On failure the method returns
  // here and the dialog stays open.
  const schema::Outcome result = done.ok() ? done.value() : schema::Outcome(done.fault());
  if (!shell::succeeded(result)) return;
  Progress->setValue(Progress->maximum());
  if (f == Format::Clipboard) {
    platform::dialogs().information(QString::fromLatin1(kClipboardDoneMessage).arg(rows));
  } else {
    platform::dialogs().information(QString::fromLatin1(kExportDoneMessage).arg(rows).arg(path));
    // Opens the file only for file formats and only when the user left the box ticked.
    if (CheckOpen->isChecked()) openExportedFile(path);
  }
  accept();
}

}  // namespace velm::exchange
