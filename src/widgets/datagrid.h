#pragma once
// Grids over a dataset: a table model of the dataset's visible rows, in its
// order, with titled columns; a table view that keeps its current row in
// step with the dataset and hands Insert, Delete and Enter to the window;
// and a lookup combo box whose drop-down is a grid of several columns over
// a lookup table, searched as the user types.
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "widgets/batchmodel.h"
#include "widgets/databinding.h"
#include "widgets/layout.h"
#include "widgets/linematch.h"
#include "xbase/walk.h"

namespace velm::widgets {

struct GridColumn {
  QString field;
  QString title;
  int widthChars = 10;  // width in average characters of the grid's font
};

// Colours of one row; an invalid colour leaves the grid's own.
struct RowColours {
  QColor text;
  QColor background;
};
using RowColourHook = std::function<RowColours(const xbase::RowView& row)>;

// The rows the link's dataset shows (its order and filter), read a batch at
// a time as the view scrolls to them, apart from the dataset's cursor.
class DatasetModel : public BatchRowModel {
  Q_OBJECT
 public:
  // About a screen of a list window at a time; a drop-down passes its own
  // screen (LookupCombo::kScreenRows).
  static constexpr int kListBatch = 32;
  DatasetModel(DataLink* link, QList<GridColumn> columns, QObject* parent = nullptr, int batch = kListBatch);
  ~DatasetModel() override;

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QList<GridColumn>& columns() const { return columns_; }
  void setRowColours(RowColourHook hook);
  DataLink* link() const { return link_; }

  // The text of a cell, as stored, and of any field of a row.
  QString text(int row, int column) const;
  // The text of a cell as the grid shows it: a date in the working
  // language's short format.
  QString shownText(int row, int column) const;
  QString fieldValue(int row, const QString& field) const;
  // The first row whose column starts with `prefix`, case ignored; -1 when
  // none. When the dataset's index order sorts by that column, a seek finds
  // it and the rows around it are listed; otherwise the rows are read on.
  int findPrefix(int column, const QString& prefix);
  // The row of the first record whose field holds `value` (trailing blanks
  // ignored); -1 when none. Found by an index seek where a tag starts with
  // the field, the rows around it then listed; `alone`: the record's row
  // alone, the rows around it read as they are needed (a closed box shows
  // one row: on a share each row around it is a read of its own).
  int findValue(const QString& field, const QString& value, bool alone = false);
  // The row of a record of the dataset, the rows around it listed when it
  // was not; -1 when the dataset does not show it.
  int showRecord(std::uint32_t recno);
  int showFirst() override;
  int showLast() override;

  // The whole line a row shows, as a typed text is compared with it: its
  // columns' texts one after the other, unless the model shows it its own way.
  virtual QString lineOf(const xbase::RowView& row) const;
  // The fields a line shows first, in order (the columns' unless set): an
  // index whose key starts with them finds a typed line by seeking.
  void setLineFields(QStringList fields) { lineFields_ = std::move(fields); }
  QStringList lineFields() const;
  // A field whose text finds a row too, typed from its start, as its line
  // does (a workgroup's number): the rows are then read in turn, not sought.
  void setNumberField(const QString& field) { numberField_ = field; }
  // The records, up to `limit`, whose line starts with `typed` (compared as
  // matchFold compares), in the list's order. Sought in the index of the
  // order where its key starts with the line's fields; the rows in turn
  // otherwise.
  std::vector<std::uint32_t> matchLine(const QString& typed, int limit);
  // Lists only the rows whose line starts with `typed`; every row again
  // when it is empty.
  void narrowTo(const QString& typed);
  bool narrowed() const { return !narrowing_.isEmpty(); }

  // Lists the dataset's rows again from the first (or around its current
  // record, when the first batch does not reach it). Runs by itself, once
  // the dataset is back in browse state, after every change of its rows.
  // Rows the tables refused are said in an error message; the list is then
  // empty until the next reload.
  void reload();
  // Runs now a reload that waits for the event loop, so that what is
  // counted or shown next is the dataset's rows as they are now.
  void settle();
  // reload() on the next turn of the event loop, once the dataset is in
  // browse state; a failure is said in an error message.
  void scheduleReload();

 protected:
  xbase::Result<Rows> nextRows(int count, bool& atEnd) override;
  xbase::Result<Rows> priorRows(int count, bool& atStart) override;
  bool undoRestart() override;

 private:
  xbase::Result<Rows> stepRows(int count, bool forward, bool& atLast);
  // reload()'s work; throws the engine's errors.
  void relist();
  // The rows listed anew by `walk` (relistAround), the walk of the rows
  // listed kept for them if they are refused.
  void relistOn(std::unique_ptr<xbase::RowWalk> walk, int before, int count = -1);
  const xbase::RowView* rowView(int row) const;
  void recordChanged();
  // The first row that `match` takes, the rows read on as far as needed.
  int firstRowWhere(const std::function<bool(const xbase::RowView&)>& match);
  std::unique_ptr<xbase::RowWalk> newWalk() const;
  // A walk over the rows whose line starts with `folded` (all when empty).
  std::unique_ptr<xbase::RowWalk> walkOver(const QByteArray& folded) const;
  // Whether the row's line, or its number, starts with the folded text.
  bool lineMatches(const xbase::RowView& row, const QByteArray& folded) const;
  // The index where a typed line is sought; none when the rows are read in turn.
  LineKey soughtKey() const;
  // Keeps the rows whose line agrees with the narrowing.
  std::vector<std::unique_ptr<xbase::Row>> keepNarrowed(std::vector<std::unique_ptr<xbase::Row>> rows) const;

  QPointer<DataLink> link_;
  QStringList lineFields_;
  QString numberField_;
  QByteArray narrowing_;
  QList<GridColumn> columns_;
  std::vector<int> fields_;
  std::unique_ptr<xbase::RowWalk> walk_, previous_;
  RowColourHook colours_;
  bool reloadPending_ = false;
  std::uint32_t shownRecno_ = 0;
};

class DataGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DataGrid(QWidget* parent = nullptr);
  // Shows the link's dataset with these columns.
  void setDataLink(DataLink* link, const QList<GridColumn>& columns);
  DatasetModel* datasetModel() const { return model_; }

  // A search box's text, however it came there, compared with each row's
  // whole line: the one row that matches becomes the dataset's record and
  // every row is listed; several (or none) are listed alone and nobody is
  // chosen until the person chooses a row. An empty text lists every row.
  enum class Found { One, Several, None, Empty };
  Found search(const QString& typed);
  // False while a search leaves nobody chosen: the dataset's record is not
  // the one the person meant, and the window must not act on it.
  bool hasChoice() const { return !nobody_; }

 signals:
  void insertPressed();
  void deletePressed();
  void enterPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Makes the dataset's record the current row; `reach`: lists the rows
  // around it when they do not hold it.
  void followDataset(bool reach = true);
  void moveDataset(const QModelIndex& current);

  // The first or last row of the list current, read when not listed.
  void reachEnd(bool last);

  DatasetModel* model_ = nullptr;
  bool syncing_ = false;
  bool nobody_ = false;
};

// A list window opened afresh: the grid's height from the rows it lists.
void sizeGridToRows(DataGrid* grid, const GridHeightRule& rule);

// Sizes columns to their widths in characters, each at least as wide as
// its title in the header, and keeps them in sight (keepColumnsInSight).
void applyColumnWidths(QTableView* view, const QList<GridColumn>& columns);
// The width of a column of `widthChars` characters titled `title`.
int columnWidth(const QTableView* view, int widthChars, const QString& title);
// A grid whose columns fit a screen is made at least as wide as they are,
// so that none hides behind horizontal scrolling; a wider one scrolls.
inline constexpr int kWidestGrid = 1240;
void keepColumnsInSight(QTableView* view);
// The width a column needs to show `title` whole in the view's header.
int headerWidth(const QTableView* view, const QString& title);

class LookupCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit LookupCombo(QWidget* parent = nullptr);

  // The rows the drop-down shows, and the rows its model reads at a time: on
  // a share each row of a large table, scattered by the order, is a read of
  // its own, so a box reads a screen of its drop-down, not of a list window.
  static constexpr int kScreenRows = 10;

  // The lookup table, the columns of the drop-down (the first one is shown in
  // the box) and the field whose value a choice stands for.
  void setLookup(DataLink* lookup, const QList<GridColumn>& columns, const QString& valueField);
  // The same over a model of the lookup table's rows made by the window (one
  // that shows its rows its own way, made with a batch of kScreenRows); the
  // combo box takes it over.
  void setLookup(DatasetModel* model, const QString& valueField);
  // Stores the value of each choice in a field of the window's dataset, and
  // shows the lookup row of that field's value.
  void bindTo(DataLink* data, const QString& dataField);

  // The value of the chosen row, empty when none.
  QString value() const { return committedValue_; }
  // Chooses the row whose value field holds `value`; false when none does.
  bool selectValue(const QString& value);
  DatasetModel* lookupModel() const { return model_; }
  QTableView* grid() const { return grid_; }
  // What the box shows for a chosen row, in place of its first column.
  void setShownText(std::function<QString(int row)> shown) { shown_ = std::move(shown); }
  QString shownText(int row) const;

  // What the text in the box, however it came there (typed, pasted, set by
  // an assistive tool), chose when it was taken (Enter, leaving the box, or
  // the window asking before it goes on).
  enum class Match {
    Picked,    // the row chosen, or the one row whose line starts with the text
    Several,   // several rows do: the list shows just them, nobody is chosen
    None,      // no row does: nobody is chosen, unmatched() is told
    Empty,     // no text: nobody is chosen
    Declined,  // the list of the rows it matches closed without a choice: nobody
  };
  // Takes the text: a new choice is told by closeUp(true) unless `told` is
  // false (the window acts on the choice itself); no row, by unmatched().
  // A text whose list was closed without a choice stays nobody's (Declined).
  Match resolveText(bool told = true);
  // Enter in the box: the same, but a text whose list was closed without a
  // choice opens it again, as the person asks for it.
  Match resolveEnter();
  // A text set otherwise than by keys (an assistive tool) is taken at once,
  // for a box whose choice acts as it is made, with no later step to take it.
  void setTakesSetText(bool takes) { takesSetText_ = takes; }
  // No row matched the text last taken.
  bool unmatchedText() const { return unmatched_; }

  void showPopup() override;
  void hidePopup() override;

 signals:
  // A choice: the drop-down closed (`changed` when another row was chosen),
  // or Enter or leaving the box took the one row the text matches.
  void closeUp(bool changed);
  // The box chose somebody and now chooses nobody (its text names several
  // people, or none, or was emptied): what the window shows of the choice goes.
  void choiceDropped();
  // The text taken matched no row: the window marks the box (red X).
  void unmatched();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void search(const QString& typed);
  // resolveText, what it chose told now, once the focus has settled, or never.
  enum class Tell { Now, Later, Never };
  // `asked`: Enter, which opens again a list closed without a choice.
  Match take(Tell how, bool asked = false);
  // The text set in the box by something other than keys, taken once the
  // change has settled (setTakesSetText).
  void textSet();
  // Makes `row` the choice: the lookup table moves to it and the bound field
  // takes its value. Returns whether the choice changed.
  bool commit(int row);
  // Nobody chosen, the text left as it is; whether there was a choice.
  bool uncommit();
  // The box on the row `step` rows from the one it shows, not yet taken.
  void moveBy(int step);
  // The list's first or last row current in the open drop-down.
  void reachEnd(bool last);
  // A screen of rows listed on either side of `row`, where the box listed
  // its row alone.
  void listScreenAround(int row);
  void showBoundValue();
  // The box shows `text`, whatever row it stands on, the cursor at
  // `cursor` (where it is when negative).
  void keepText(const QString& text, int cursor = -1);
  // The whole line of a row, as the closed box shows the row it moved to.
  QString lineText(int row) const;
  // What the box stands on and shows, held while the rows are listed anew
  // (the combo box would stand on their first row) and put back after.
  void holdShown();
  void putShownBack();
  // The box back on the record `recno` (none when 0), showing `text`.
  void standOn(std::uint32_t recno, const QString& text);

  DatasetModel* model_ = nullptr;
  QTableView* grid_;
  QString valueField_;
  QPointer<DataLink> data_;
  QString dataField_;
  std::function<QString(int)> shown_;
  // The chosen row, by record: rows move as more are listed.
  std::uint32_t committed_ = 0;
  QString committedValue_;
  // The box's text once its choice was made and shown: a text still the
  // same needs no search.
  QString settledText_;
  std::uint32_t openedOn_ = 0;
  // The row the box stood on and its text when the list opened: Escape in
  // the list puts them back.
  std::uint32_t openedRecno_ = 0;
  QString openedText_;
  // A row chosen in the open list (a click on it, Enter): a list closed
  // otherwise (Escape, a click elsewhere) chooses nobody.
  bool chosenInList_ = false;
  // The text whose list closed without a choice: it names nobody until the
  // person changes it or asks for the list again.
  QString declinedText_;
  struct Shown {
    std::uint32_t recno = 0;
    QString text;
    int cursor = 0, selectionStart = -1, selectionLength = 0;
  };
  std::optional<Shown> held_;
  bool relisting_ = false;
  bool popupOpen_ = false;
  bool searching_ = false;
  bool resetting_ = false;
  bool selecting_ = false;
  bool unmatched_ = false;
  bool takesSetText_ = false;
  bool keyed_ = false;
  bool setTextPending_ = false;
};

}  // namespace velm::widgets
