#pragma once
// The small expression language of report templates, written between square
// brackets in texts: fields as Source."FIELD", variables as NAME (compared in
// upper case), "text" and 'text' literals, numbers, + - * /, comparisons
// (= <> < > <= >=), AND OR NOT, parentheses and the functions IIF(c, a, b),
// TRIM(x), UPPER(x), LOWER(x), EMPTY(x), LEFT(x, n).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "report/format.h"

namespace velm::report {

// What an expression reads while it is evaluated.
class Scope {
 public:
  virtual ~Scope() = default;
  virtual QVariant field(const QString& source, const QString& field) const = 0;
  // name is already upper-cased.
  virtual QVariant variable(const QString& name) const = 0;
};

// Truth of a report value: Booleans, non-zero numbers, and the texts T, TRUE,
// Y, YES, 1, .T. (any case).
bool isTrue(const QVariant& value);

class Expression {
 public:
  struct Node;

  Expression() = default;
  // An empty text gives a null expression; errors leave *error set.
  static Expression parse(const QString& text, QString* error);

  bool isNull() const { return !root_; }
  QVariant evaluate(const Scope& scope) const;
  // "SOURCE.FIELD" (both as written) and upper-cased variable names it reads.
  void collect(QStringList* fields, QStringList* variables) const;

 private:
  std::shared_ptr<const Node> root_;
};

// A text with embedded [expression] or [expression|format] parts. "[[" stands
// for a literal "[".
class TextTemplate {
 public:
  TextTemplate() = default;
  static TextTemplate parse(const QString& text, QString* error);

  bool isEmpty() const { return parts_.isEmpty(); }
  QString render(const Scope& scope, const FormatDefaults& defaults) const;
  void collect(QStringList* fields, QStringList* variables) const;
  // The texts between the expressions, which print whatever the values.
  QStringList literals() const;
  // The raw value of a text that is exactly one expression (for RTF and images).
  bool singleExpression(Expression* expr) const;

 private:
  struct Part {
    QString literal;
    Expression expr;
    QString format;
  };
  QList<Part> parts_;
};

}  // namespace velm::report
