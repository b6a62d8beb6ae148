/*
 * RichMemo is a QTextEdit that holds an RTF memo and can have a limit on visible characters. The
 * limit is enforced in three places: typed keys (LimitedInput), pastes and drops
 * (insertFromMimeData), and a deferred trim after any other edit (contentsChanged). setMemo and
 * replaceMemo set loading_ around rtf::read, so the document changes from loading are ignored. A
 * double-click can open a RichEditDialog on a copy of the memo; the copy comes back through
 * replaceMemo only when it was accepted and modified. The dialog keeps its formatting actions in
 * step with the cursor and builds one find and replace window on first use.
 */
#include "widgets/richmemo.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs.h"
#include "rtf/rtf.h"

namespace velm::widgets {

namespace {
// Room left under a limit, counting the selection that typing replaces.
int roomLeft(const QTextEdit& edit, int visibleLength, int maxLength) {
  const QTextCursor cursor = edit.textCursor();
  // The selection is added back because typing replaces it: limit 100, 98 visible and 3 selected
  // leaves room for 5.
  return maxLength - visibleLength + (cursor.selectionEnd() - cursor.selectionStart());
}
}  // namespace

// A memo box that enforces its limits on what the user types or pastes.
class LimitedInput {
 public:
  // No limit (zero or less) or a read-only memo never refuses. Return and Enter count as one
  // character, and printable text without Ctrl or Meta counts its length. Every other key counts
  // as zero and passes, so navigation, Backspace and shortcuts always work. With room 0, typing
  // "a" is refused.
  static bool refuses(const RichMemo& memo, const QKeyEvent& key) {
    if (memo.maxLength() <= 0 || memo.isReadOnly()) return false;
    int typed = 0;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
      typed = 1;
    } else if (!key.text().isEmpty() && key.text().front().isPrint() &&
               !(key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
      typed = static_cast<int>(key.text().size());
    }
    return typed > 0 && typed > roomLeft(memo, memo.visibleLength(), memo.maxLength());
  }
};

RichMemo::RichMemo(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  // Tab leaves the memo as it leaves any other control; Ctrl+Tab types a tab.
  setTabChangesFocus(true);
  // contentsChange reports the position and the removed and added counts that the trim needs.
  connect(document(), &QTextDocument::contentsChange, this, &RichMemo::contentsChanged);
}

void RichMemo::setMemo(const QByteArray& memo) {
  // While loading_ is set, contentsChanged ignores the read, so loading neither emits memoEdited
  // nor trims.
  loading_ = true;
  rtf::read(memo, document());
  loading_ = false;
  // A freshly loaded memo counts as unchanged.
  document()->setModified(false);
  moveCursor(QTextCursor::Start);
}

QByteArray RichMemo::memo() const { return rtf::write(*document()); }

void RichMemo::replaceMemo(const QByteArray& memo) {
  loading_ = true;
  rtf::read(memo, document());
  loading_ = false;
  // Unlike setMemo, the document is marked modified and contentsChanged is called once by hand.
  // Zero added against zero removed gives end -1, so an over-long memo is reported but never cut.
  document()->setModified(true);
  contentsChanged(0, 0, 0);
}

// characterCount includes the final paragraph separator, so an empty memo has length 0.
int RichMemo::visibleLength() const { return document()->characterCount() - 1; }

void RichMemo::contentsChanged(int position, int removed, int added) {
  if (loading_) return;
  emit memoEdited();
  if (maxLength_ > 0 && visibleLength() > maxLength_) {
    // An edit that brought more than fits (a tool's, a drop) is cut at the
    // box, from the end of what it brought; one that only shortens a memo
    // that came in longer is told. Both once the edit is complete, not in
    // the middle of it.
    const int end = added > removed && !isReadOnly() ? position + added : -1;
    // The timer lets the current edit finish before the document is changed again.
    QTimer::singleShot(0, this, [this, end] {
      // Checked again, because the limit or the text may have changed before the timer ran.
      if (maxLength_ <= 0 || visibleLength() <= maxLength_) return;
      if (end >= 0) {
        const int to = std::min(end, visibleLength());
        QTextCursor excess(document());
        // The excess is removed just before the end of what the edit brought. With limit 10 and 5
        // inserted at position 8, end is 13 and 14 are visible, so positions 9 to 13 are removed.
        excess.setPosition(std::max(0, to - (visibleLength() - maxLength_)));
        excess.setPosition(to, QTextCursor::KeepAnchor);
        excess.removeSelectedText();
      }
      tellTooLong();
    });
  }
}

void RichMemo::tellTooLong() { platform::dialogs().information(kMemoTooLong); }

// Cuts at once, without waiting for an edit, everything from position maxLength_ to the end. The
// message is shown before the cut, and the result is false when the text already fits.
bool RichMemo::fitToLimit() {
  if (maxLength_ <= 0 || visibleLength() <= maxLength_) return false;
  tellTooLong();
  QTextCursor rest(document());
  rest.setPosition(maxLength_);
  rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  rest.removeSelectedText();
  return true;
}

void RichMemo::keyPressEvent(QKeyEvent* event) {
  // Only plain Ctrl+Tab, with or without the keypad flag, is taken; Ctrl+Shift+Tab goes to the
  // base class.
  if (event->key() == Qt::Key_Tab && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    event->accept();
    // The key is always accepted; the tab goes in only when the memo is editable and has room.
    if (!isReadOnly() && (maxLength_ <= 0 || roomLeft(*this, visibleLength(), maxLength_) > 0))
      insertPlainText(QStringLiteral("\t"));
    return;
  }
  if (LimitedInput::refuses(*this, *event)) {
    event->accept();
    // A memo that came in past its limit says why nothing more goes in.
    if (visibleLength() > maxLength_) tellTooLong();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void RichMemo::insertFromMimeData(const QMimeData* source) {
  if (maxLength_ > 0) {
    const int room = roomLeft(*this, visibleLength(), maxLength_);
    const QString text = source->text();
    // The paste is measured as plain text: with room 3, "abcdef" inserts "abc" without its
    // formatting and shows the message. A paste that fits goes to the base class with its
    // formatting.
    if (text.size() > room) {
      if (room > 0) textCursor().insertText(text.left(room));
      tellTooLong();  // what did not fit is dropped: said at once
      return;
    }
  }
  QTextEdit::insertFromMimeData(source);
}

void RichMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  // When the editor is enabled, a double-click opens it instead of the base class's word
  // selection.
  if (editorEnabled_) {
    openEditor();
    return;
  }
  QTextEdit::mouseDoubleClickEvent(event);
}

bool RichMemo::openEditor() {
  RichEditDialog dialog(window());
  dialog.setWindowTitle(editorCaption_.isEmpty() ? QStringLiteral("Edit Rich Text") : editorCaption_);
  RichMemo* editor = dialog.editor();
  // Named as the box it edits.
  editor->setAccessibleName(accessibleName().isEmpty() ? dialog.windowTitle() : accessibleName());
  // The editor starts from this memo's RTF, limit and read-only state.
  editor->setMemo(memo());
  editor->setMaxLength(maxLength_);
  editor->setReadOnly(isReadOnly());
  // The width comes from editorWidth_ when it is set, otherwise from this box; the height is at
  // least 400.
  const int width = editorWidth_ > 0 ? editorWidth_ : this->width();
  dialog.resize(width, std::max(dialog.sizeHint().height(), 400));
  // The left edge matches this box on screen, and the top matches the window's frame.
  dialog.move(mapToGlobal(QPoint(0, 0)).x(), window()->frameGeometry().top());
  // The width is the outer one, frame included, known once the dialog is up.
  QTimer::singleShot(0, &dialog, [&dialog, width] {
    const int frame = dialog.frameGeometry().width() - dialog.width();
    // An inner width of 500 whose frame measures 510 outside is shrunk to 490, so the outer width
    // is 500.
    if (frame > 0) dialog.resize(width - frame, dialog.height());
  });
  // Receivers can reach the dialog before it runs modally.
  emit editorOpened(&dialog);
  // Cancel or a read-only memo leaves this memo untouched and returns false. An accepted dialog
  // returns true even when nothing was edited.
  if (dialog.exec() != QDialog::Accepted || isReadOnly()) return false;
  if (editor->document()->isModified()) replaceMemo(editor->memo());
  return true;
}

RichEditDialog::RichEditDialog(QWidget* parent) : QDialog(parent), editor_(new RichMemo(this)) {
  // The inner editor has no editor of its own, so double-clicking inside the dialog does not open
  // another one.
  editor_->setEditorEnabled(false);
  auto* tools = new QToolBar(this);
  // Each toggle passes its checked state to the slot, and its shortcut is set on the action
  // itself.
  auto checkable = [&](const QString& text, const QKeySequence& key, auto slot) {
    QAction* action = tools->addAction(text);
    action->setCheckable(true);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  bold_ = checkable(QStringLiteral("Bold"), QKeySequence::Bold, &RichEditDialog::setBold);
  italic_ = checkable(QStringLiteral("Italic"), QKeySequence::Italic, &RichEditDialog::setItalic);
  underline_ = checkable(QStringLiteral("Underline"), QKeySequence::Underline, &RichEditDialog::setUnderline);
  QFont font = bold_->font();
  font.setBold(true);
  // The Bold action is drawn in bold.
  bold_->setFont(font);
  tools->addSeparator();
  connect(tools->addAction(QStringLiteral("Font...")), &QAction::triggered, this,
          &RichEditDialog::chooseFont);
  connect(tools->addAction(QStringLiteral("Colour...")), &QAction::triggered, this,
          &RichEditDialog::chooseColour);
  tools->addSeparator();
  // A QActionGroup is exclusive by default, so exactly one alignment stays checked.
  auto* alignments = new QActionGroup(this);
  auto alignment = [&](const QString& text, Qt::Alignment a) {
    QAction* action = tools->addAction(text);
    action->setCheckable(true);
    alignments->addAction(action);
    connect(action, &QAction::triggered, this, [this, a] { setAlignment(a); });
    return action;
  };
  left_ = alignment(QStringLiteral("Left"), Qt::AlignLeft);
  centre_ = alignment(QStringLiteral("Centre"), Qt::AlignHCenter);
  right_ = alignment(QStringLiteral("Right"), Qt::AlignRight);
  justify_ = alignment(QStringLiteral("Justify"), Qt::AlignJustify);
  tools->addSeparator();
  QAction* find = tools->addAction(QStringLiteral("Find..."));
  find->setShortcut(QKeySequence::Find);
  connect(find, &QAction::triggered, this, [this] { showFindReplace(false); });
  QAction* replace = tools->addAction(QStringLiteral("Replace..."));
  replace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  connect(replace, &QAction::triggered, this, [this] { showFindReplace(true); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tools);
  // The editor takes all the height left over by the toolbar and the buttons.
  layout->addWidget(editor_, 1);
  layout->addWidget(buttons);
  // The dialog takes the width of the box it edits, however narrow.
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  connect(editor_, &QTextEdit::currentCharFormatChanged, this, &RichEditDialog::updateActions);
  // Both signals refresh the checks, so they follow the format and paragraph at the cursor.
  connect(editor_, &QTextEdit::cursorPositionChanged, this, &RichEditDialog::updateActions);
  updateActions();
}

void RichEditDialog::updateActions() {
  const QTextCharFormat format = editor_->currentCharFormat();
  bold_->setChecked(format.fontWeight() >= QFont::Bold);
  italic_->setChecked(format.fontItalic());
  underline_->setChecked(format.fontUnderline());
  const Qt::Alignment a = editor_->alignment();
  // Centre is tested before right and justify; any other alignment, or none, shows as left.
  if (a & Qt::AlignHCenter) {
    centre_->setChecked(true);
  } else if (a & Qt::AlignRight) {
    right_->setChecked(true);
  } else if (a & Qt::AlignJustify) {
    justify_->setChecked(true);
  } else {
    left_->setChecked(true);
  }
}

void RichEditDialog::setBold(bool on) {
  QTextCharFormat format;
  format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  // A merge changes only the weight of the selection, or of the next typed text, and keeps the
  // other properties.
  editor_->mergeCurrentCharFormat(format);
}

void RichEditDialog::setItalic(bool on) {
  QTextCharFormat format;
  format.setFontItalic(on);
  editor_->mergeCurrentCharFormat(format);
}

void RichEditDialog::setUnderline(bool on) {
  QTextCharFormat format;
  format.setFontUnderline(on);
  editor_->mergeCurrentCharFormat(format);
}

// Copies the family, the point size when it is positive (a font sized in pixels reports none), the
// weight and the style flags, then merges them, so the text colour is kept.
void RichEditDialog::applyFont(const QFont& font) {
  QTextCharFormat format;
  format.setFontFamilies(QStringList{font.family()});
  if (font.pointSizeF() > 0) format.setFontPointSize(font.pointSizeF());
  format.setFontWeight(font.weight());
  format.setFontItalic(font.italic());
  format.setFontUnderline(font.underline());
  format.setFontStrikeOut(font.strikeOut());
  editor_->mergeCurrentCharFormat(format);
}

void RichEditDialog::applyColour(const QColor& colour) {
  QTextCharFormat format;
  format.setForeground(colour);
  editor_->mergeCurrentCharFormat(format);
}

void RichEditDialog::setAlignment(Qt::Alignment alignment) {
  editor_->setAlignment(alignment);
  // The checked alignment action is refreshed here directly.
  updateActions();
}

namespace {
// With no options, the search ignores case and matches parts of words.
QTextDocument::FindFlags flagsOf(FindOptions options) {
  QTextDocument::FindFlags flags;
  if (options.matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (options.wholeWords) flags |= QTextDocument::FindWholeWords;
  return flags;
}
}  // namespace

bool RichEditDialog::findNext(const QString& text, FindOptions options) {
  if (text.isEmpty()) return false;
  QTextDocument* doc = editor_->document();
  // The search starts at the cursor, wraps to the start once, and leaves the match selected.
  QTextCursor found = doc->find(text, editor_->textCursor(), flagsOf(options));
  if (found.isNull()) found = doc->find(text, 0, flagsOf(options));
  if (found.isNull()) return false;
  editor_->setTextCursor(found);
  return true;
}

// The selection is replaced only when it is exactly a match. The search then moves on, so the
// result is true when something was replaced or another match was found.
bool RichEditDialog::replaceNext(const QString& text, const QString& replacement, FindOptions options) {
  if (text.isEmpty()) return false;
  QTextCursor cursor = editor_->textCursor();
  bool replaced = false;
  if (cursor.hasSelection()) {
    // The selection counts as a match only where a search from its start finds it.
    QTextCursor start = cursor;
    start.setPosition(cursor.selectionStart());
    const QTextCursor match = editor_->document()->find(text, start, flagsOf(options));
    if (!match.isNull() && match.selectionStart() == cursor.selectionStart() &&
        match.selectionEnd() == cursor.selectionEnd()) {
      cursor.insertText(replacement);
      editor_->setTextCursor(cursor);
      replaced = true;
    }
  }
  return findNext(text, options) || replaced;
}

int RichEditDialog::replaceAll(const QString& text, const QString& replacement, FindOptions options) {
  if (text.isEmpty()) return 0;
  QTextDocument* doc = editor_->document();
  QTextCursor edit(doc);
  // One edit block makes the whole replacement a single undo step.
  edit.beginEditBlock();
  int count = 0;
  QTextCursor found = doc->find(text, 0, flagsOf(options));
  while (!found.isNull()) {
    found.insertText(replacement);
    ++count;
    // After insertText the cursor sits at the end of the replacement, so a replacement that
    // contains the search text is not matched again.
    found = doc->find(text, found, flagsOf(options));
  }
  edit.endEditBlock();
  return count;
}

void RichEditDialog::chooseFont() {
  bool ok = false;
  // ok stays false when the user cancels, and the format is then left unchanged.
  const QFont font = QFontDialog::getFont(&ok, editor_->currentFont(), this);
  if (ok) applyFont(font);
}

void RichEditDialog::chooseColour() {
  const QColor colour = QColorDialog::getColor(editor_->textColor(), this);
  // A cancelled colour dialog returns an invalid colour and changes nothing.
  if (colour.isValid()) applyColour(colour);
}

void RichEditDialog::showFindReplace(bool replace) {
  // Built once, as a child of this dialog, and reused for both Find and Replace.
  if (!findDialog_) {
    auto* dialog = new QDialog(this);
    findDialog_ = dialog;
    auto* what = new QLineEdit(dialog);
    auto* with = new QLineEdit(dialog);
    auto* matchCase = new QCheckBox(QStringLiteral("Match case"), dialog);
    auto* wholeWords = new QCheckBox(QStringLiteral("Whole words only"), dialog);
    auto* status = new QLabel(dialog);
    auto* next = new QPushButton(QStringLiteral("Find next"), dialog);
    auto* one = new QPushButton(QStringLiteral("Replace"), dialog);
    auto* all = new QPushButton(QStringLiteral("Replace all"), dialog);
    auto* close = new QPushButton(QStringLiteral("Close"), dialog);
    what->setObjectName(QStringLiteral("findWhat"));
    with->setObjectName(QStringLiteral("replaceWith"));
    // The replaceRow property marks the widgets that Find mode hides.
    with->setProperty("replaceRow", true);
    one->setProperty("replaceRow", true);
    all->setProperty("replaceRow", true);
    auto* withLabel = new QLabel(QStringLiteral("Replace with:"), dialog);
    withLabel->setProperty("replaceRow", true);
    auto* grid = new QGridLayout(dialog);
    grid->addWidget(new QLabel(QStringLiteral("Find what:"), dialog), 0, 0);
    grid->addWidget(what, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(with, 1, 1);
    grid->addWidget(one, 1, 2);
    grid->addWidget(matchCase, 2, 1);
    grid->addWidget(all, 2, 2);
    grid->addWidget(wholeWords, 3, 1);
    grid->addWidget(close, 3, 2);
    grid->addWidget(status, 4, 0, 1, 3);
    next->setDefault(true);
    // The checkboxes are read when a button is clicked, not when the window is built.
    auto options = [=] { return FindOptions{matchCase->isChecked(), wholeWords->isChecked()}; };
    auto tell = [=](bool found) { status->setText(found ? QString() : QStringLiteral("Not found.")); };
    connect(next, &QPushButton::clicked, this, [=, this] { tell(findNext(what->text(), options())); });
    connect(one, &QPushButton::clicked, this,
            [=, this] { tell(replaceNext(what->text(), with->text(), options())); });
    connect(all, &QPushButton::clicked, this, [=, this] {
      const int count = replaceAll(what->text(), with->text(), options());
      // The status shows the count of replacements, or "Not found." when there were none.
      status->setText(count ? QStringLiteral("%1 replaced.").arg(count) : QStringLiteral("Not found."));
    });
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  }
  findDialog_->setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  for (QWidget* w : findDialog_->findChildren<QWidget*>()) {
    // In Find mode the replace row is hidden; in Replace mode it is shown.
    if (w->property("replaceRow").toBool()) w->setVisible(replace);
  }
  if (QTextCursor cursor = editor_->textCursor(); cursor.hasSelection()) {
    // The selected text, when there is one, fills the search field.
    findDialog_->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(cursor.selectedText());
  }
  // The window is not modal, so the user can keep editing while it stays open.
  findDialog_->show();
  findDialog_->raise();
}

}  // namespace velm::widgets
