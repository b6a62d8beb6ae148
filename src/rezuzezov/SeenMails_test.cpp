#include "rezuzezov/SeenMails.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "rezuzezov/RequestImport.h"
#include "testing/testutil.h"

namespace velm::rezuzezov {
namespace {

// What a check records is known again by the next one: by unique id while
// the mail may still be in the mailbox, by content for good, and so for a
// server without UIDL (no unique id) as well.
TEST(SeenMails, ImportedMailsAreKnownAgainAndTheirIdsForgottenAfterQuit) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const MailKey withUid{"uid-1", "<one@x>", bodyHash("one")};
  const MailKey withoutUid{"", "", bodyHash("two")};
  {
    SeenMails seen(folder);
    seen.load();
    QString error;
    ASSERT_TRUE(seen.writePending({withUid, withoutUid}, &error)) << error.toStdString();
    testing::writeFile(requestFilePath(folder), "");  // the check stopped after writing request.txt
  }
  SeenMails next(folder);
  next.load();
  EXPECT_TRUE(next.seenUid("uid-1"));
  EXPECT_TRUE(next.seenContent("", bodyHash("two")));
  QString error;
  ASSERT_TRUE(next.commitPending(&error)) << error.toStdString();

  next.forgetUids();
  SeenMails later(folder);
  later.load();
  EXPECT_FALSE(later.seenUid("uid-1"));
  EXPECT_TRUE(later.seenContent("<one@x>", bodyHash("one")));
  EXPECT_TRUE(later.seenContent({}, bodyHash("two")));
  EXPECT_FALSE(later.seenContent("<three@x>", bodyHash("three")));
  // Another mail under a Message-ID already seen, or one that reads like a
  // mail seen under another Message-ID, is no copy.
  EXPECT_FALSE(later.seenContent("<one@x>", bodyHash("another request")));
  EXPECT_FALSE(later.seenContent("<one@x>", {}));
  EXPECT_FALSE(later.seenContent({}, bodyHash("one")));
  EXPECT_FALSE(later.seenContent("<other@x>", bodyHash("two")));
}

TEST(SeenMails, OnlyTheLatestMailsAreRemembered) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  SeenMails seen(folder);
  seen.load();
  QList<MailKey> keys;
  for (int i = 0; i < kRememberedMails + 5; ++i) keys.append({"u", "<" + QByteArray::number(i) + "@x>", "h"});
  QString error;
  ASSERT_TRUE(seen.writePending(keys, &error));
  testing::writeFile(requestFilePath(folder), "");
  seen.load();
  ASSERT_TRUE(seen.commitPending(&error));
  seen.forgetUids();
  EXPECT_FALSE(seen.seenContent("<4@x>", "h"));
  EXPECT_TRUE(seen.seenContent("<5@x>", "h"));
  EXPECT_TRUE(seen.seenContent("<" + QByteArray::number(kRememberedMails + 4) + "@x>", "h"));
}

}  // namespace
}  // namespace velm::rezuzezov
