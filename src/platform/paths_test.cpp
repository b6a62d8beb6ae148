/*
 * Tests safe names, splitting, case-insensitive resolution with and without the per-process cache,
 * the drive table built from mounts or from the installation, and the scrambling-key defaults.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/drives.h"
#include "platform/installation.h"
#include "testing/testutil.h"

namespace vp = velm::platform;

namespace {

TEST(Paths, SafeNames) {
  // Each bad name is empty, is exactly "." or "..", or holds a separator.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "..\\x"})
    EXPECT_FALSE(vp::isSafeName(QString(bad))) << bad;
  // Only the exact dot names are refused, so "..." and "a..b" pass, and the blanks around " A01 "
  // are kept rather than trimmed.
  for (const char* good : {"A01", "...", "a..b", " A01 ", "!Velmor.INI"})
    EXPECT_TRUE(vp::isSafeName(QString(good)));
  EXPECT_FALSE(vp::isSafeName(QString(QChar(0))));
  // Leading, trailing and doubled separators make empty parts, which are dropped.
  EXPECT_EQ(vp::splitRelative(u"\\Velmor\\\\DATA53\\"), (QStringList{"Velmor", "DATA53"}));
  // A ".." part makes the whole path fail rather than climbing out of it.
  EXPECT_FALSE(vp::splitRelative(u"Velmor\\..\\..\\etc").has_value());
  EXPECT_FALSE(vp::childPath("/tmp", u"../x").has_value());
  EXPECT_FALSE(vp::childPath("/tmp", u"A01/../../x").has_value());
}

// A data folder spelled otherwise than the program writes its names:
// Velmor/Data53 with its INI folder and request.dbf; the root's path.
QString layOutData(const QTemporaryDir& dir) {
  const QString r = dir.path();
  // The folders are created with this spelling, while the cases below ask for them in other cases.
  QDir(r).mkpath("Velmor/Data53/INI");
  velm::testing::writeFile(r + "/Velmor/Data53/request.dbf", "x");
  return r;
}

TEST(Paths, ResolvesCaseInsensitivelyAndKeepsMissingParts) {
  QTemporaryDir dir;
  const QString r = layOutData(dir);
  velm::testing::writeFile(r + "/Velmor/Data53/INI/!velmor.ini", "x");
  struct Case {
    const char16_t* relative;
    QString expected;
  } const cases[] = {
      {u"Velmor\\DATA53\\REQUEST.DBF", r + "/Velmor/Data53/request.dbf"},
      {u"velmor/data53/ini/!Velmor.INI", r + "/Velmor/Data53/INI/!velmor.ini"},
      {u"VELMOR\\DATA53\\Internet\\001\\style.css", r + "/Velmor/Data53/Internet/001/style.css"},
      {u"", r},
  };
  // The third case finds Velmor and Data53 on disk, then appends Internet/001/style.css as written
  // because it does not exist. The empty relative path gives the root itself.
  for (const Case& c : cases) EXPECT_EQ(vp::resolvePath(r, c.relative).value_or("<none>"), c.expected);
  // A root that ends in a slash is joined without doubling the slash.
  EXPECT_TRUE(vp::fileExistsUnder(r + "/", u"VELMOR\\data53\\Request.dbf"));
  EXPECT_FALSE(vp::fileExistsUnder(r, u"Velmor\\DATA53"));  // a folder is not a file

  // the exact spelling wins over another case of the same name
  velm::testing::writeFile(r + "/Velmor/Data53/REQUEST.DBF", "y");
  // With both request.dbf and REQUEST.DBF present, the exact-spelling check answers before any
  // listing.
  EXPECT_EQ(*vp::resolvePath(r, u"Velmor\\Data53\\REQUEST.DBF"), r + "/Velmor/Data53/REQUEST.DBF");
}

// The folders and files a data folder keeps, found once per process: the
// same answers as the plain lookups, a file never taken for a folder.
TEST(Paths, KnownFoldersAndFilesAreFoundInAnyCase) {
  QTemporaryDir dir;
  const QString r = layOutData(dir);
  // The file named Internet makes the exact look fail isDir, and the listing's match then fails
  // isKnownFolder.
  velm::testing::writeFile(r + "/Velmor/Data53/Internet", "a file, not the folder");
  const QString data = r + "/Velmor/Data53/";
  struct Case {
    const char* name;
    QString found;  // empty: none
  } const cases[] = {
      {"INI", data + "INI"}, {"ini", data + "INI"}, {"Internet", {}}, {"Rezuzezov", {}}, {"request.dbf", {}},
  };
  // Misses and case-insensitive finds are not cached, so the second pass looks at the disk again
  // for them.
  for (int pass = 0; pass < 2; ++pass)  // the second answered from what the first found
    for (const Case& c : cases)
      EXPECT_EQ(vp::findFolder(data, c.name).value_or(QString()), c.found) << c.name << " pass " << pass;
  // A parent folder that is not there fails before any name is looked for.
  EXPECT_FALSE(vp::findFolder(r + "/nowhere", "INI").has_value());

  EXPECT_TRUE(vp::knownFileExistsUnder(r, u"VELMOR\\data53\\REQUEST.DBF"));
  EXPECT_FALSE(vp::knownFileExistsUnder(r, u"Velmor\\DATA53\\INI"));  // a folder is not a file
  // DATA5 is missing, so the walk stops finding parts and the path is not whole.
  EXPECT_FALSE(vp::knownFileExistsUnder(r, u"Velmor\\DATA5\\REQUEST.DBF"));
  QDir(r).mkpath("Velmor/data5");
  velm::testing::writeFile(r + "/Velmor/data5/Request.DBF", "x");
  // The earlier miss was not remembered, so the folder created since is found.
  EXPECT_TRUE(vp::knownFileExistsUnder(r, u"Velmor\\DATA5\\REQUEST.DBF"));  // a folder made meanwhile
}

TEST(DriveTable, DefaultFromMountsLocalThenNetworkWithoutPseudo) {
  const QByteArray mounts =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev tmpfs rw 0 0\n"
      "//server/share /mnt/share cifs rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n"
      "sysfs /sys sysfs ro 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 ro 0 0\n"
      "srv:/export /mnt/nfs nfs4 rw 0 0\n"
      "/dev/sda1 /etc/hosts ext4 rw 0 0\n"
      "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n";
  // The predicate rejects /etc/hosts, so that mount is left out.
  const auto table = vp::DriveTable::fromMounts(mounts, [](const QString& p) { return p != "/etc/hosts"; });
  // The expected roots show pseudo file systems dropped, local mounts before network ones, \040
  // read as a blank, a final slash on each root and the repeated /home listed once.
  EXPECT_EQ(table.roots(), (QStringList{"/", "/home/", "/media/My Disk/", "/mnt/share/", "/mnt/nfs/"}));
}

TEST(DriveTable, InstallationSettingNamesTheRootsInOrder) {
  const auto installation = vp::Installation(vp::IniFile::parse(
      "[Drives]\r\nRoot2=/mnt/share\r\nroot10=/last/\r\nRoot1=/home/alice/\r\nOther=/x\r\n"));
  // root10 matches the prefix regardless of case and sorts after Root2, Other is ignored, and
  // values come back as written.
  EXPECT_EQ(installation.driveRoots().value_or(QStringList{}),
            (QStringList{"/home/alice/", "/mnt/share", "/last/"}));
  // An installation with no Drives section gives nullopt.
  EXPECT_FALSE(vp::Installation().driveRoots().has_value());

  vp::Installation::setCurrent(installation);
  vp::DriveTable::resetCurrent();
  // The table from the installation adds the final slash that /mnt/share lacked.
  EXPECT_EQ(vp::DriveTable::current().roots(), (QStringList{"/home/alice/", "/mnt/share/", "/last/"}));
  vp::Installation::setCurrent(vp::Installation());
  // resetCurrent follows each setCurrent so the drive table is taken again, and the empty
  // installation is restored for later tests.
  vp::DriveTable::resetCurrent();
  EXPECT_FALSE(vp::DriveTable::current().roots().isEmpty());  // the mounts of this machine
}

TEST(Installation, ScramblingKeysDefaultToTheDeliveredValues) {
  EXPECT_EQ(vp::Installation().userPasswordKey(), "KTVBWX731");
  EXPECT_EQ(vp::Installation().mailPasswordKey(), "TQad58Mu");
  const auto custom =
      vp::Installation(vp::IniFile::parse("[Scrambling]\r\nUserPasswordKey=abc\r\nMailPasswordKey=\r\n"));
  EXPECT_EQ(custom.userPasswordKey(), "abc");
  // An empty MailPasswordKey counts as unset and gives the default.
  EXPECT_EQ(custom.mailPasswordKey(), "TQad58Mu");
}

}  // namespace
