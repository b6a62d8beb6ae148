/*
 * Tests of the memo box and its full editor: loading a memo without an edit, the one
 * visible-character limit across typing, pasting and saving, the editor's placement with OK and
 * Cancel, and find and replace. Each test builds a MemoWindow, a real window made active so that
 * key and mouse events reach the memo, with scripted dialogs so that each memo notice is recorded
 * and counted rather than shown. Editor tests act from the editorOpened signal through a zero
 * timer, so their steps run inside the editor's own event loop, and openEditor returns only once
 * they have closed it.
 */
#include "widgets/richmemo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "rtf/rtf.h"

using namespace velm::widgets;

namespace {

// The bold group covers the second word, so position 8 (just after its first letter) reads as bold
// in the first test; "\par" makes two paragraphs.
const QByteArray kRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Chaise {\\b cass\\'e9e} au "
    "bureau 12\\par Remplacer le pied\\par}";

// Members are built in declaration order: the scope is made from dialogs, so it is built after it
// and destroyed before it.
struct MemoWindow {
  velm::platform::ScriptedDialogs dialogs;
  velm::platform::ScopedDialogs scope{dialogs};
  QWidget window;
  RichMemo* memo = new RichMemo(&window);
  MemoWindow() {
    window.setGeometry(100, 50, 700, 400);
    memo->setGeometry(30, 40, 420, 150);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Counts only the exact memo notice text, so other dialogs do not count.
  int warnings() const { return static_cast<int>(dialogs.texts().count(kMemoTooLong)); }
};

QString repeat(int n) { return QString(n, QLatin1Char('x')); }

}  // namespace

TEST(RichMemo, ShowsTheMemoAndWritesItBackWithoutAnEdit) {
  MemoWindow w;
  QSignalSpy edited(w.memo, &RichMemo::memoEdited);
  w.memo->setMemo(kRtf);
  EXPECT_EQ(edited.size(), 0);
  EXPECT_FALSE(w.memo->document()->isModified());
  EXPECT_EQ(w.memo->toPlainText(), QStringLiteral("Chaise cassée au bureau 12\nRemplacer le pied"));
  EXPECT_EQ(velm::rtf::toText(w.memo->memo()), w.memo->toPlainText());
  QTextCursor c(w.memo->document());
  c.setPosition(8);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);

  // CR LF in plain text becomes a single paragraph break.
  w.memo->setMemo("Plain note\r\nsecond line");  // older rows hold plain text
  EXPECT_EQ(w.memo->toPlainText(), "Plain note\nsecond line");

  w.memo->setFocus();
  w.memo->moveCursor(QTextCursor::End);
  // Key_unknown with a text: the character comes from the event's text, not from a key code.
  QTest::sendKeyEvent(QTest::Click, w.memo, Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
  EXPECT_GE(edited.size(), 1);
  EXPECT_TRUE(w.memo->document()->isModified());
  EXPECT_EQ(velm::rtf::toText(w.memo->memo()), QStringLiteral("Plain note\nsecond lineé"));
}

// One rule: ten thousand visible characters unless set otherwise; typing
// stops there, a paste is cut to it and says so, a memo that came in longer
// says so at each edit and is cut, told first, before a save.
TEST(RichMemo, OneLimitForTypingPastingAndSaving) {
  MemoWindow w;
  EXPECT_EQ(w.memo->maxLength(), 10000);
  // The RTF is far longer than its visible text: only the visible text counts.
  QTextDocument doc;
  QTextCursor c(&doc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (int i = 0; i < 999; ++i) c.insertText("abcdefghi", i % 2 ? bold : QTextCharFormat()), c.insertBlock();
  const QByteArray memo = velm::rtf::write(doc);
  ASSERT_GT(memo.size(), 10000);
  w.memo->setMemo(memo);
  ASSERT_EQ(w.memo->visibleLength(), 9990);
  w.memo->setFocus();
  w.memo->moveCursor(QTextCursor::End);
  // Ten more reach exactly 10000; the eleventh is refused without a notice, since nothing was cut.
  QTest::keyClicks(w.memo, "0123456789");
  QTest::keyClick(w.memo, Qt::Key_A);  // one too many: refused
  QApplication::processEvents();
  EXPECT_EQ(w.memo->visibleLength(), 10000);
  EXPECT_EQ(w.warnings(), 0);
  // At the limit, not past it: nothing to cut, no notice.
  EXPECT_FALSE(w.memo->fitToLimit());
  EXPECT_TRUE(velm::rtf::toText(w.memo->memo()).endsWith("0123456789"));

  // A paste of thirty thousand keeps what fits, and says so.
  w.memo->setMemo({});
  QApplication::clipboard()->setText(repeat(30000));
  w.memo->paste();
  QApplication::processEvents();
  // 0 + 30000 exceeds 10000, so 20000 are dropped and the single notice is an Information dialog.
  EXPECT_EQ(w.memo->visibleLength(), 10000);
  EXPECT_EQ(w.warnings(), 1);
  EXPECT_EQ(w.dialogs.lastKind(), velm::platform::DialogKind::Information);

  // Stored longer: loading is not an edit; an edit says so; a save cuts it,
  // told first, and the box shows what is saved.
  w.memo->setMemo(velm::rtf::fromPlainText(repeat(12000)));
  QApplication::processEvents();
  EXPECT_EQ(w.warnings(), 1);
  w.memo->moveCursor(QTextCursor::End);
  QTest::keyClick(w.memo, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_EQ(w.warnings(), 2);
  QTest::keyClick(w.memo, Qt::Key_Z);  // refused: said why
  EXPECT_EQ(w.warnings(), 3);
  EXPECT_EQ(w.memo->visibleLength(), 11999);
  const QByteArray saved = w.memo->memoToSave();
  EXPECT_EQ(w.warnings(), 4);
  EXPECT_EQ(velm::rtf::toText(saved).size(), 10000);
  EXPECT_EQ(w.memo->visibleLength(), 10000);
  EXPECT_TRUE(w.memo->document()->isModified());

  // No limit, no notice.
  w.memo->setMaxLength(0);
  w.memo->setMemo(velm::rtf::fromPlainText(repeat(12000)));
  QTest::keyClicks(w.memo, "more");
  QApplication::processEvents();
  EXPECT_EQ(w.warnings(), 4);
  EXPECT_FALSE(w.memo->fitToLimit());
}

TEST(RichMemo, MaximumLengthRefusesTypingAndCutsPastes) {
  MemoWindow w;
  w.memo->setMaxLength(10);
  w.memo->setMemo("12345678");
  w.memo->setFocus();
  w.memo->moveCursor(QTextCursor::End);
  // 8 + 4 exceeds 10: only "ab" fits, and typing is cut without a notice.
  QTest::keyClicks(w.memo, "abcd");
  EXPECT_EQ(w.memo->toPlainText(), "12345678ab");
  // A paragraph break counts one visible character, so Return is refused at 10.
  QTest::keyClick(w.memo, Qt::Key_Return);
  EXPECT_EQ(w.memo->toPlainText(), "12345678ab");

  // Typing over a selection replaces it.
  QTextCursor c = w.memo->textCursor();
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  w.memo->setTextCursor(c);
  QTest::keyClicks(w.memo, "xy");
  EXPECT_EQ(w.memo->toPlainText(), "xy345678ab");

  // Replacing "ab" (8 to 10) with the six pasted letters would make 14: only "PA" fits, and this
  // time the cut is told.
  c.setPosition(8);
  c.setPosition(10, QTextCursor::KeepAnchor);
  w.memo->setTextCursor(c);
  QApplication::clipboard()->setText("PASTED");
  w.memo->paste();
  EXPECT_EQ(w.memo->toPlainText(), "xy345678PA");
  EXPECT_EQ(w.warnings(), 1);  // the rest of the paste is dropped: said
}

TEST(RichEditDialog, DoubleClickOpensItOverTheBoxAndOkCopiesTheTextBack) {
  MemoWindow w;
  w.memo->setMemo(kRtf);
  w.memo->setEditorCaption("Request description");
  QSignalSpy edited(w.memo, &RichMemo::memoEdited);
  QRect placed;
  QString caption;
  // The timer's context object is the editor, so the queued steps are dropped if the editor is
  // destroyed before they run.
  QObject::connect(w.memo, &RichMemo::editorOpened, [&](RichEditDialog* editor) {
    QTimer::singleShot(0, editor, [&, editor] {
      placed = editor->frameGeometry();
      caption = editor->windowTitle();
      ASSERT_TRUE(editor->findNext("bureau"));
      editor->setItalic(true);
      editor->setUnderline(true);
      editor->applyColour(QColor(0x1D, 0x44, 0xE2));
      editor->setAlignment(Qt::AlignHCenter);
      QFont font("Courier New");
      font.setPointSize(14);
      ASSERT_TRUE(editor->findNext("pied"));
      editor->applyFont(font);
      editor->accept();
    });
  });
  // The double-click opens the editor modally; the checks below run after accept() has copied its
  // text back.
  QTest::mouseDClick(w.memo->viewport(), Qt::LeftButton, {}, QPoint(10, 10));

  EXPECT_EQ(caption, "Request description");
  // With no width set, the editor takes the box's left edge and width and the window's top.
  EXPECT_EQ(placed.left(), w.memo->mapToGlobal(QPoint(0, 0)).x());
  EXPECT_EQ(placed.top(), w.window.frameGeometry().top());
  EXPECT_EQ(placed.width(), w.memo->width());
  EXPECT_GE(edited.size(), 1);

  // What the editor did survives into the memo and back.
  QTextDocument doc;
  // Reading the saved RTF into a fresh document checks that the formats survive writing and
  // reading, not only the live document.
  velm::rtf::read(w.memo->memo(), &doc);
  EXPECT_EQ(doc.toPlainText(), w.memo->toPlainText());
  const QString text = doc.toPlainText();
  QTextCursor c(&doc);
  // The +1 is needed because a cursor's charFormat is that of the character before it.
  c.setPosition(text.indexOf("bureau") + 1);
  EXPECT_TRUE(c.charFormat().fontItalic());
  EXPECT_TRUE(c.charFormat().fontUnderline());
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0x1D, 0x44, 0xE2));
  EXPECT_EQ(c.block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  c.setPosition(text.indexOf("pied") + 1);
  EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), "Courier New");
  EXPECT_EQ(c.charFormat().fontPointSize(), 14);
  EXPECT_EQ(c.block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  c.setPosition(text.indexOf("cass") + 1);
  // Bold from the stored RTF is kept through the editor's round trip.
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(RichEditDialog, CancelLeavesTheBoxAndAWidthCanBeGiven) {
  MemoWindow w;
  w.memo->setMemo(kRtf);
  w.memo->setEditorWidth(630);
  int width = 0;
  QObject::connect(w.memo, &RichMemo::editorOpened, [&](RichEditDialog* editor) {
    QTimer::singleShot(0, editor, [&, editor] {
      width = editor->frameGeometry().width();
      // Everything is made bold and then rejected: had it been copied back, position 2 would read
      // as bold.
      editor->editor()->selectAll();
      editor->setBold(true);
      editor->reject();
    });
  });
  EXPECT_FALSE(w.memo->openEditor());
  EXPECT_EQ(width, 630);
  EXPECT_FALSE(w.memo->document()->isModified());
  QTextCursor c(w.memo->document());
  c.setPosition(2);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(RichEditDialog, FindAndReplace) {
  RichEditDialog dialog;
  RichMemo* editor = dialog.editor();
  // "pied" starts at 3; "PIED" at 19 is skipped when case must match; "piedestal" at 32 is skipped
  // for whole words; the last "pied" lies past 40 on the second line.
  editor->setMemo("Le pied du bureau. PIED gauche, piedestal.\r\nUn autre pied.");
  EXPECT_TRUE(dialog.findNext("pied"));
  EXPECT_EQ(editor->textCursor().selectionStart(), 3);
  EXPECT_TRUE(dialog.findNext("pied", {.matchCase = true}));
  EXPECT_EQ(editor->textCursor().selectionStart(), 32);  // "piedestal"
  EXPECT_TRUE(dialog.findNext("pied", {.matchCase = true, .wholeWords = true}));
  EXPECT_EQ(editor->textCursor().selectedText(), "pied");
  EXPECT_GT(editor->textCursor().selectionStart(), 40);
  // Round to the start again.
  EXPECT_TRUE(dialog.findNext("pied", {.matchCase = true, .wholeWords = true}));
  EXPECT_EQ(editor->textCursor().selectionStart(), 3);
  EXPECT_FALSE(dialog.findNext("chaise"));

  // Replace: the selected match, then on to the next.
  EXPECT_TRUE(dialog.replaceNext("pied", "PIED", {.matchCase = true, .wholeWords = true}));
  EXPECT_TRUE(editor->toPlainText().startsWith("Le PIED du"));
  EXPECT_EQ(editor->textCursor().selectedText(), "pied");

  const QString before = editor->toPlainText();
  // Ignoring case, whole words: the two "PIED" and the last "pied", three in all; "piedestal"
  // stays.
  EXPECT_EQ(dialog.replaceAll("pied", "jambe", {.wholeWords = true}), 3);
  EXPECT_EQ(editor->toPlainText(), "Le jambe du bureau. jambe gauche, piedestal.\nUn autre jambe.");
  editor->undo();  // one step
  EXPECT_EQ(editor->toPlainText(), before);
  // An empty search matches nothing and changes nothing.
  EXPECT_EQ(dialog.replaceAll("", "x"), 0);

  // The same through the replace window.
  dialog.showFindReplace(true);
  // The find window is a child of the dialog, so its fields and buttons are found from it by
  // object name and text.
  auto* what = dialog.findChild<QLineEdit*>("findWhat");
  auto* with = dialog.findChild<QLineEdit*>("replaceWith");
  ASSERT_TRUE(what && with);
  EXPECT_TRUE(with->isVisible());
  what->setText("bureau");
  with->setText("poste");
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text() == "Replace all") b->click();
  }
  EXPECT_EQ(editor->toPlainText(), "Le PIED du poste. PIED gauche, piedestal.\nUn autre pied.");
  // Find only: the replace field is hidden.
  dialog.showFindReplace(false);
  EXPECT_FALSE(with->isVisible());
}
