#pragma once
// Rich-text memos: a text box over a memo value (RTF, or plain text in older
// rows) and its full editor dialog, opened by a double-click, with bold,
// italic, underline, font, colour, alignment, find and replace.
//
// One rule for every memo: at most its limit of visible characters (10000
// unless set). Typing past it is refused; a paste, a drop or a text set by a
// tool is cut to it and the memo notice says so; a memo stored longer is
// told at each edit and cut to the limit, told first, before it is saved
// (fitToLimit), so what the box shows is what the table holds. The limit
// counts the visible text, never the RTF, so a stored memo is never cut
// inside a control word or a group.
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>

class QAction;

namespace velm::widgets {

inline const QString kMemoTooLong =
    QStringLiteral("La case mémo est contient trop de caractères. Elle sera tronqué à 10k ");
inline constexpr int kMemoWarnLength = 10000;

class RichEditDialog;

class RichMemo : public QTextEdit {
  Q_OBJECT
 public:
  explicit RichMemo(QWidget* parent = nullptr);

  // Shows a memo value; not an edit (no warning, not modified).
  void setMemo(const QByteArray& memo);
  // The content as RTF.
  QByteArray memo() const;
  // Replaces the content as an edit of the user's would.
  void replaceMemo(const QByteArray& memo);

  // Characters of the visible text, a paragraph break counting one.
  int visibleLength() const;

  // The limit in visible characters (0: none, and no notice).
  void setMaxLength(int length) { maxLength_ = length; }
  int maxLength() const { return maxLength_; }
  // Before a save: a memo past its limit is told (the memo notice) and cut
  // to it, as an edit. Returns whether it was cut.
  bool fitToLimit();
  // The content as RTF for a save: fitted to the limit first.
  QByteArray memoToSave() {
    fitToLimit();
    return memo();
  }

  // The full editor: its caption, and its width when not the box's own.
  void setEditorCaption(const QString& caption) { editorCaption_ = caption; }
  void setEditorWidth(int width) { editorWidth_ = width; }
  void setEditorEnabled(bool enabled) { editorEnabled_ = enabled; }
  // Opens the full editor at the top of the window, at the box's left edge,
  // as wide as the box (or the width set); OK copies its text back as an
  // edit. Returns whether OK was pressed.
  bool openEditor();

 signals:
  // The user changed the text (typing, pasting, formatting, the full editor).
  void memoEdited();
  // The full editor is about to run (tests drive it from here).
  void editorOpened(velm::widgets::RichEditDialog* editor);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void contentsChanged(int position, int removed, int added);

  void tellTooLong();

  bool loading_ = false;
  int maxLength_ = kMemoWarnLength;
  QString editorCaption_;
  int editorWidth_ = 0;
  bool editorEnabled_ = true;
};

// Which way and how a search runs.
struct FindOptions {
  bool matchCase = false;
  bool wholeWords = false;
};

class RichEditDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RichEditDialog(QWidget* parent = nullptr);

  RichMemo* editor() const { return editor_; }

  // Formatting of the selection (or of what is typed next).
  void setBold(bool on);
  void setItalic(bool on);
  void setUnderline(bool on);
  void applyFont(const QFont& font);
  void applyColour(const QColor& colour);
  void setAlignment(Qt::Alignment alignment);

  // Selects the next match after the cursor, going round to the start once.
  bool findNext(const QString& text, FindOptions options = {});
  // Replaces the selection when it is a match, then finds the next one.
  bool replaceNext(const QString& text, const QString& replacement, FindOptions options = {});
  // Replaces every match in one undo step; returns how many.
  int replaceAll(const QString& text, const QString& replacement, FindOptions options = {});

  // The font, colour and find-and-replace windows.
  void chooseFont();
  void chooseColour();
  void showFindReplace(bool replace);

 private:
  void updateActions();

  RichMemo* editor_;
  QAction *bold_, *italic_, *underline_;
  QAction *left_, *centre_, *right_, *justify_;
  QPointer<QDialog> findDialog_;
};

}  // namespace velm::widgets
