#pragma once
// The report engine: a loaded template, the sources and variables a window
// gives it, and the outputs (pages for the preview, PDF, printer). Pages are
// laid out one at a time and handed on, so a PDF or a print of any length
// keeps one page in memory; only the preview keeps them all.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "report/datasource.h"
#include "report/format.h"
#include "report/page.h"
#include "report/template.h"

class QPrinter;
class QPagedPaintDevice;
class QPainter;

namespace velm::report {

// A source walked over all its rows, or over its current row only (a card
// printed from the row a window shows).
enum class Range { All, CurrentOnly };

// Answers a variable by its upper-case name; an invalid QVariant means
// "not mine" (the text prints empty).
using VariableFn = std::function<QVariant(const QString& upperName)>;
// Gives the source a template declares when the caller bound none by that name.
using SourceResolver = std::function<std::shared_ptr<DataSource>(const SourceDecl& decl)>;
using PageSink = std::function<void(Page&& page)>;
// The dialogs service's error message, or a test's recorder.
using MessageFn = std::function<void(const QString& text)>;

class Report {
 public:
  Report();
  ~Report();

  // Loads a template file. On any failure the report holds no template at all,
  // so nothing printed afterwards can come from a template loaded before.
  bool load(const QString& path, QString* error = nullptr);
  bool loadFromData(const QByteArray& xml, const QString& folder, QString* error = nullptr);
  void clear();
  bool isLoaded() const { return spec_ != nullptr; }
  const TemplateSpec* spec() const { return spec_.get(); }
  QString fileName() const { return fileName_; }

  // The source stays owned by the caller and must outlive the rendering.
  void bind(const QString& name, DataSource* source, Range range = Range::All);
  void setSourceResolver(SourceResolver resolver) { resolver_ = std::move(resolver); }
  void setVariables(VariableFn fn) { variables_ = std::move(fn); }
  // Runs once when a document is finished (the windows restore their date
  // formats there).
  void setEndDocument(std::function<void()> fn) { endDocument_ = std::move(fn); }
  // Date and time formats for values without their own; the language is
  // always the template's.
  void setFormatDefaults(const FormatDefaults& d) { defaults_ = d; }
  FormatDefaults formatDefaults() const { return defaults_; }

  // Lays out the document, two passes when the template prints the page
  // count. Returns the number of pages, or -1 with *error set. The end of
  // document runs whether the layout succeeded or not.
  int render(const PageSink& sink, QString* error = nullptr);
  // Every page, for the preview.
  std::vector<Page> prepare(QString* error = nullptr);
  // Writes a PDF; on failure no file is left behind.
  bool exportPdf(const QString& path, QString* error = nullptr);
  // Prints on a printer already set up (the preview's and the windows' print
  // dialogs do that).
  bool print(QPrinter* printer, QString* error = nullptr);

  // What the template reads: "SOURCE.FIELD" and upper-case variable names.
  QStringList referencedFields() const;
  QStringList referencedVariables() const;

 private:
  struct Binding {
    DataSource* source = nullptr;
    std::shared_ptr<DataSource> owned;
    Range range = Range::All;
  };
  friend class Layout;

  std::unique_ptr<TemplateSpec> spec_;
  QString fileName_;
  std::map<QString, Binding> bound_;  // by upper-case name
  SourceResolver resolver_;
  VariableFn variables_;
  std::function<void()> endDocument_;
  FormatDefaults defaults_;
};

// Paints pages on a printer, or on a QPdfWriter, one after the other, scaled
// down when the paper is smaller than the page.
class PagePainter {
 public:
  explicit PagePainter(QPagedPaintDevice* device);
  ~PagePainter();
  bool begin();
  void paint(const Page& page);
  bool end();

 private:
  QPagedPaintDevice* device_;
  std::unique_ptr<QPainter> painter_;
  int count_ = 0;
};

// The report folder of a local installation: root + "Velmor\Report\" + FR or
// EN + "\Letter" or "\A4", each part found without regard to case.
QString reportFolder(const QString& root, const QString& languageCode, bool letter);

// Shows a message through the program's dialogs service (as an error box).
MessageFn dialogsError();

// A file of a folder found without regard to case; empty when there is none.
QString findFileNoCase(const QString& folder, const QString& fileName);

// Loads a template of the report folder. When it is missing or unreadable the
// message names the file, the report is left without template (nothing can be
// printed) and false comes back.
bool loadTemplate(Report& report, const QString& folder, const QString& fileName, const MessageFn& error);

}  // namespace velm::report
