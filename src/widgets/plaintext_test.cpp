// Labels show stored values as typed, markup included.
#include "widgets/plaintext.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QVBoxLayout>
#include <QWidget>

namespace velm::widgets {
namespace {

TEST(PlainTextLabels, AValueHoldingMarkupShowsLiterally) {
  // The test main installs it as the programs do; a second call changes nothing.
  showLabelsAsPlainText();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  const QStringList values = {QStringLiteral("ACME <b>bold"), QStringLiteral("<script>alert(1)</script>Roy"),
                              QStringLiteral("<i>Tremblay</i> & <u>fils</u>")};
  QList<QLabel*> labels;
  for (const QString& v : values) {
    labels << new QLabel(v, &window);
    layout->addWidget(labels.back());
  }
  auto* chosen = new QLabel(QStringLiteral("<b>Fixed heading</b>"), &window);
  chosen->setTextFormat(Qt::RichText);
  layout->addWidget(chosen);
  window.show();
  for (int i = 0; i < values.size(); ++i) {
    QLabel* l = labels[i];
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << values[i].toStdString();
    // What a screen reader reads is what is drawn: every character.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(l);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name), values[i]);
    // Drawn as plain text, the label is as wide as all its characters.
    EXPECT_GE(l->sizeHint().width(), l->fontMetrics().horizontalAdvance(values[i]));
    // A value set later, by a window filling its fields, is plain too.
    l->setText(values[(i + 1) % values.size()]);
    EXPECT_EQ(a->text(QAccessible::Name), values[(i + 1) % values.size()]);
  }
  EXPECT_EQ(chosen->textFormat(), Qt::RichText);
}

}  // namespace
}  // namespace velm::widgets
