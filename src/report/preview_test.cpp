/*
 * Exercises the preview on a 120-row report long enough for several pages. It covers find and its
 * framed hit, paging by keyboard, the zoom scale, printing to a PDF whose page texts are read
 * back, the message for a report without a template, and stacking above a chooser that stays open.
 * The fixture shows the dialog before setPages and waits until it is active, so key clicks reach
 * its shortcuts.
 */
#include "report/preview.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "testing/testpdf.h"

namespace velm::report {
namespace {

// One 6 mm band per row of p, and a footer that numbers each page against the total.
const QByteArray kXml = R"(<report name="P" lang="EN">
  <page size="A4"/>
  <data source="p" height="6"><text x="0" y="0" w="100" h="5">Item [p."N"]</text></data>
  <pagefooter height="6"><text x="0" y="0" w="180" h="5" align="right">Page [PAGE#] of [TOTALPAGES]</text></pagefooter>
</report>)";

struct PreviewFixture : ::testing::Test {
  MemoryDataSource source{{"N"}};
  Report report;
  ReportPreview preview;

  void SetUp() override {
    // Padding to three digits keeps each search text unique: unpadded, "Item 10" would also match
    // inside "Item 101".
    for (int i = 1; i <= 120; ++i) source.append({QString("%1").arg(i, 3, 10, QChar('0'))});
    ASSERT_TRUE(report.loadFromData(kXml, {}));
    report.bind("p", &source);
    std::vector<Page> pages = report.prepare();
    ASSERT_GT(pages.size(), 2u);
    preview.show();
    preview.setPages(std::move(pages), QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    // The key clicks below go to the active window, so the preview must be active before any test
    // runs.
    QApplication::setActiveWindow(&preview);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
  }
  QSize pageWidgetSize() { return preview.findChild<QScrollArea*>()->widget()->size(); }
  // The expected page comes from a fresh prepare of the same report, which must paginate as the
  // pages shown do.
  int pageOf(const QString& text) {
    for (int i = 0; i < preview.pageCount(); ++i)
      if (report.prepare()[i].text().contains(text)) return i;
    return -1;
  }
};

TEST_F(PreviewFixture, FindMovesToTheHitAndFramesIt) {
  const int expected = pageOf("Item 101");
  ASSERT_GT(expected, 0);
  EXPECT_EQ(preview.currentPage(), 0);
  EXPECT_TRUE(preview.findNext("item 101"));  // without regard to case
  EXPECT_EQ(preview.currentPage(), expected);
  EXPECT_FALSE(preview.hitRect().isEmpty());
  // The next search goes on after the hit, then reports the end.
  EXPECT_TRUE(preview.findNext("Page"));
  const int pageHit = preview.currentPage();
  EXPECT_GE(pageHit, expected);
  // Failing clears the framed hit and writes the searched text into the status line.
  EXPECT_FALSE(preview.findNext("no such text"));
  EXPECT_TRUE(preview.hitRect().isEmpty());
  EXPECT_TRUE(preview.statusText().contains("no such text"));
}

TEST_F(PreviewFixture, KeyboardFindsAndTurnsPages) {
  QTest::keyClick(&preview, Qt::Key_PageDown);
  EXPECT_EQ(preview.currentPage(), 1);
  QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1);
  QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(preview.currentPage(), 0);

  QTest::keyClick(&preview, Qt::Key_F, Qt::ControlModifier);
  auto* find = preview.findChild<QLineEdit*>();
  ASSERT_TRUE(find);
  QTest::keyClicks(find, "Item 070");
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_EQ(preview.currentPage(), pageOf("Item 070"));
  EXPECT_FALSE(preview.hitRect().isEmpty());
}

TEST_F(PreviewFixture, ZoomChangesTheScale) {
  preview.setZoom(1.0);
  const QSize at100 = pageWidgetSize();
  preview.setZoom(2.0);
  const QSize at200 = pageWidgetSize();
  EXPECT_DOUBLE_EQ(preview.zoom(), 2.0);
  // The 24 pixels, kGap on both sides, are taken off so only the paper's width is compared; the
  // tolerance absorbs rounding to whole pixels.
  EXPECT_NEAR(double(at200.width() - 24) / (at100.width() - 24), 2.0, 0.02);
  // Ctrl+- divides the zoom by 1.25.
  QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_LT(preview.zoom(), 2.0);
}

TEST_F(PreviewFixture, PrintWritesEveryPage) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("printed.pdf"));
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
  ASSERT_TRUE(preview.printTo(&printer));
  // The texts of the printed PDF, one entry per page.
  const QStringList pages = testing::pdf::pages(dir.filePath("printed.pdf"));
  ASSERT_EQ(pages.size(), preview.pageCount());
  EXPECT_TRUE(pages.last().contains("Item 120"));
  // On the last page the footer's number and total are equal, such as "Page 5 of 5".
  EXPECT_TRUE(pages.last().contains(QString("Page %1 of %1").arg(pages.size())));
}

TEST(ReportPreviewOpen, ReportWithoutTemplateShowsTheMessageAndNoWindow) {
  Report report;
  QStringList messages;
  // Without a template prepare returns no pages, so the message arrives and no dialog runs; an
  // exec would block the test. printReport's not-loaded branch adds the second message.
  previewReport(report, nullptr, [&](const QString& m) { messages << m; });
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].isEmpty());
  printReport(report, nullptr, [&](const QString& m) { messages << m; });
  EXPECT_EQ(messages.size(), 2);
}

// A list opens a chooser that stays open (several reports in a row) and the
// chooser opens the preview for the list: the preview stacks above the
// chooser and takes clicks, and neither the chooser nor the list can be
// closed under it, not even by a press through assistive technology.
TEST(ReportPreviewOpen, PreviewIsUsableAboveItsChooserAndItsOpenerStays) {
  // Unpadded numbers are enough here, since only paging is checked.
  MemoryDataSource source{{"N"}};
  for (int i = 1; i <= 120; ++i) source.append({QString::number(i)});
  Report report;
  ASSERT_TRUE(report.loadFromData(kXml, {}));
  report.bind("p", &source);

  QWidget list;
  auto* listClose = new QPushButton("Close", &list);
  QObject::connect(listClose, &QPushButton::clicked, &list, &QWidget::close);
  list.show();
  QDialog chooser(&list);
  auto* chooserClose = new QPushButton("Close", &chooser);
  QObject::connect(chooserClose, &QPushButton::clicked, &chooser, &QDialog::reject);
  auto* make = new QPushButton("Preview", &chooser);
  QString fault;
  QObject::connect(make, &QPushButton::clicked, &list,
                   [&] { previewReport(report, &list, [&](const QString& m) { fault = m; }); });

  bool checked = false;
  // The outer timer fires inside chooser.exec. Its make->click() enters previewReport's exec,
  // inside which the inner timer fires. Rejecting the preview returns from the click, and
  // chooser.reject then ends the outer loop.
  QTimer::singleShot(0, [&] {  // the chooser is up
    QTimer::singleShot(0, [&] {  // the preview is up
      auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
      ASSERT_TRUE(preview) << fault.toStdString() << " "
                           << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none");
      EXPECT_EQ(preview->parentWidget(), &chooser);
      // Pressed as a screen reader does: the opener's Close is refused.
      for (QPushButton* b : {chooserClose, listClose}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        // The opener's Close must report itself disabled; it is pressed through accessibility
        // anyway, as a screen reader can do.
        EXPECT_FALSE(a->state().disabled == 0) << "Close of the opener is offered";
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      }
      // Direct close requests are refused too, and both windows stay visible.
      list.close();
      chooser.close();
      EXPECT_TRUE(chooser.isVisible());
      EXPECT_TRUE(list.isVisible());
      QToolButton* next = nullptr;
      for (auto* b : preview->findChildren<QToolButton*>())
        if (b->text() == ">") next = b;
      ASSERT_TRUE(next);
      QTest::mouseClick(next, Qt::LeftButton);
      EXPECT_EQ(preview->currentPage(), 1);
      preview->reject();
      checked = true;
    });
    make->click();
    // Back in the chooser: it is at work again for the next report.
    EXPECT_TRUE(chooserClose->isEnabled());
    chooser.reject();
  });
  chooser.exec();
  EXPECT_TRUE(checked);
  // Once the chooser has ended, the list's Close is enabled again and closes the list.
  EXPECT_TRUE(listClose->isEnabled());
  listClose->click();
  EXPECT_FALSE(list.isVisible());
}

}  // namespace
}  // namespace velm::report
