#pragma once
// A report template as read from its XML file (format described in
// data/report/README.md). Geometry is in millimetres; band objects are placed
// relative to the band's top-left corner inside the page margins.
#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <vector>

#include "report/expression.h"
#include "report/format.h"

namespace velm::report {

enum Border { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8 };

struct ObjectSpec {
  enum class Kind { Text, Rtf, Line, Rect, Image };
  Kind kind = Kind::Text;
  QRectF rect;        // for lines: from the top-left to the bottom-right corner
  TextTemplate text;  // Text and Rtf: the content; Image: the file name
  Expression condition;
  QString fontFamily = "DejaVu Sans";
  double fontSize = 9;  // points
  // The least size a text that does not fit its box is printed at before it
  // wraps; 0: three quarters of its size, and never under 6 points.
  double minFontSize = 0;
  bool bold = false, italic = false, underline = false;
  QColor color = Qt::black;
  QColor fill;  // invalid: none
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
  bool wrap = false;
  bool stretch = false;
  int borders = 0;
  double borderWidth = 0.2;  // mm, also the pen of lines and rectangles
  QColor borderColor = Qt::black;
  double padding = 0.5;  // mm between a text and its frame
};

struct BandSpec {
  bool present = false;
  double height = 0;
  std::vector<ObjectSpec> objects;
  Expression condition;
  QColor stripe;  // data bands: background of every second row
};

// A master data band, or a group around one (groups nest).
struct BodyNode {
  bool isGroup = false;
  // Data band
  QString source;
  BandSpec band;
  // Group
  Expression groupExpr;
  Expression groupCondition;  // the group's header and footer print only when true
  BandSpec header, footer;
  std::vector<BodyNode> children;
};

// A source the template reads; when the caller binds none of that name, the
// engine asks its resolver (a data folder's table, for instance).
struct SourceDecl {
  QString name;
  QString table;
  bool currentOnly = false;
};

struct TemplateSpec {
  QString name;
  Lang lang = Lang::EN;
  QPageSize pageSize{QPageSize::Letter};
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins{15, 12, 15, 12};
  std::vector<SourceDecl> sources;
  BandSpec title, pageHeader, summary, pageFooter;
  std::vector<BodyNode> body;
  QString folder;  // for images named relative to the template

  QSizeF pageSizeMm() const;
  double bodyWidth() const { return pageSizeMm().width() - margins.left() - margins.right(); }
  bool usesVariable(const QString& upperName) const;
  // Every "SOURCE.FIELD" and variable name the template reads; without the
  // conditions, only those that are printed.
  void collect(QStringList* fields, QStringList* variables, bool withConditions = true) const;
};

// Parses a template; on error returns false with *error naming the problem.
bool parseTemplate(const QByteArray& xml, const QString& folder, TemplateSpec* out, QString* error);

}  // namespace velm::report
