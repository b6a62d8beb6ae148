#pragma once
// The log window's grid and mail view. The grid's rows come from the log
// list a screen at a time as the view scrolls to them; the mail view shows a
// mail's page as it was sent: its pictures (the logo of its banner) come
// from their web addresses as the recipient's mail reader fetches them; no
// script runs, no style sheet or frame is loaded, nothing is read from the
// disk, and a link is not followed.
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

#include "mail/LogList.h"
#include "widgets/batchmodel.h"

namespace velm::mail {

class LogGridModel : public widgets::BatchRowModel {
  Q_OBJECT
 public:
  explicit LogGridModel(LogList& list, QObject* parent = nullptr);

  void setColumns(QList<LogColumn> columns);
  const QList<LogColumn>& columns() const { return columns_; }
  // The list's first batch, as it now stands; the rest as the view asks.
  // Throws the engine's errors.
  void reload();
  void clear();

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QString text(int row, int column) const;

 protected:
  xbase::Result<Rows> nextRows(int count, bool& atEnd) override;
  xbase::Result<Rows> priorRows(int count, bool& atStart) override;
  bool restartAtStart() override;
  bool restartAtEnd() override;

 private:
  LogList& list_;
  QList<LogColumn> columns_;
  std::vector<int> fields_;
};

class LogGrid : public QTableView {
  Q_OBJECT
 public:
  explicit LogGrid(QWidget* parent = nullptr);
  void setGridModel(LogGridModel* model);
  LogGridModel* gridModel() const { return model_; }

 signals:
  void deletePressed();
  // The user moved to another mail.
  void rowChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  LogGridModel* model_ = nullptr;
};

class MailView : public QTextBrowser {
  Q_OBJECT
 public:
  // A picture larger than this is not shown.
  static constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
  // Web addresses fetched at most per page (a page of the program has one).
  static constexpr int kMaxPicturesPerPage = 8;
  // How long a picture's server may keep the view waiting, in milliseconds.
  static constexpr int kPictureTimeout = 20000;

  explicit MailView(QWidget* parent = nullptr);
  // Shows `html`; a picture that could not be fetched for an earlier page
  // is asked for again.
  void setPage(const QString& html);
  // Only pictures at http(s) addresses, fetched in the background and shown
  // once they arrive; nothing else.
  QVariant loadResource(int type, const QUrl& name) override;

  // Fetches under way (tests wait for them to end).
  int picturesPending() const { return int(pending_.size()); }

 signals:
  void deletePressed();
  // A picture arrived (shown) or could not be had (`ok` false).
  void pictureDone(const QUrl& address, bool ok);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fetch(const QUrl& address);
  void fetched(QNetworkReply* reply, const QUrl& address);

  QNetworkAccessManager* net_ = nullptr;
  QHash<QUrl, QImage> pictures_;
  QSet<QUrl> pending_, failed_;
  int askedOnPage_ = 0;
};

}  // namespace velm::mail
