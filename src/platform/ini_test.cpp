/*
 * Checks IniFile against text as other programs write it and against real files in a temporary
 * folder. The parsing cases show that blanks in key names count and case does not. The serialize
 * and write checks compare whole byte strings to show that only written lines change. The file
 * checks cover a missing folder, a missing file, reads at chunk boundaries, leftover temporary
 * files and concurrent update calls from threads.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "testing/testutil.h"

using velm::platform::IniFile;
using velm::testing::readFile;
using velm::testing::writeFile;

namespace {

// As another program writes it: LF and CRLF mixed, a comment, text before the
// first section, a key with blanks on both sides and one without its blank.
const QByteArray kForeign =
    "; written by hand\r\n"
    "orphan=1\n"
    "[Installation]\r\n"
    "NoLang =2\r\n"
    "NoLang=5\r\n"
    "Version =5.3.3\r\n"
    "\r\n"
    "[SchUpdate]\n"
    " A01 =2451545\n"
    "; keep me\n"
    "not a key line\n"
    "\n"
    "[Other]\r\n"
    "x=y\r\n";

TEST(Ini, KeysKeepTheirBlanksAndLookupIgnoresCase) {
  const IniFile ini = IniFile::parse(kForeign);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // nullptr: absent
  };
  // "NoLang " and "NoLang" are two keys of one section. "orphan" sits before the first section, so
  // no section finds it.
  const Case cases[] = {
      {"Installation", "NoLang ", "2"},    {"Installation", "NoLang", "5"},
      {"installation", "NOLANG ", "2"},    {"Installation", " NoLang ", nullptr},
      {"SchUpdate", " A01 ", "2451545"},   {"SchUpdate", "A01 ", nullptr},
      {"SchUpdate", " a01 ", "2451545"},   {"Other", "X", "y"},
      {"Installation", "orphan", nullptr}, {"Missing", "x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    const auto v = ini.value(c.section, c.key);
    if (c.expected)
      EXPECT_EQ(v.value_or("<absent>"), QByteArray(c.expected));
    else
      EXPECT_FALSE(v.has_value());
  }
  // keys returns the spelling from the file, blanks included.
  EXPECT_EQ(ini.keys("SchUpdate"), QList<QByteArray>{" A01 "});
}

TEST(Ini, UntouchedFileIsWrittenBackWithCrlfOnly) {
  IniFile ini = IniFile::parse(kForeign);
  QByteArray expected = kForeign;
  // Every break becomes CR LF: CR LF first turns into LF, then every LF into CR LF.
  expected.replace("\r\n", "\n").replace("\n", "\r\n");
  EXPECT_EQ(ini.serialize(), expected);
  // Writing the value a key already has changes nothing.
  ASSERT_TRUE(ini.writeString("Installation", "version ", "5.3.3"));
  EXPECT_FALSE(ini.modified());
}

TEST(Ini, WritesChangeOnlyTheirLines) {
  IniFile ini = IniFile::parse(kForeign);
  ASSERT_TRUE(ini.writeString("INSTALLATION", "nolang ", "7"));   // existing key, other case
  ASSERT_TRUE(ini.writeString("SchUpdate", " B02 ", "2451546"));  // new key, existing section
  ASSERT_TRUE(ini.writeInteger("Pop3", "ServerPort ", 110));      // new section
  // "NoLang =7" keeps the file's spelling, and B02 lands after A01 and before the comment. A blank
  // line comes before [Pop3] because the file ended with "x=y".
  EXPECT_EQ(ini.serialize(),
            "; written by hand\r\n"
            "orphan=1\r\n"
            "[Installation]\r\n"
            "NoLang =7\r\n"
            "NoLang=5\r\n"
            "Version =5.3.3\r\n"
            "\r\n"
            "[SchUpdate]\r\n"
            " A01 =2451545\r\n"
            " B02 =2451546\r\n"
            "; keep me\r\n"
            "not a key line\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=y\r\n"
            "\r\n"
            "[Pop3]\r\n"
            "ServerPort =110\r\n");
}

TEST(Ini, ValuesWithHighBytesAndEqualsRoundTrip) {
  QByteArray value;
  // Every byte from 128 up, plus "=" and ";", must survive inside a value.
  for (int b = 128; b < 256; ++b) value += static_cast<char>(b);
  value += "a=b==c ; not a comment ";
  IniFile ini;
  ASSERT_TRUE(ini.writeString("Smtp", "ServerPassword ", value));
  const IniFile back = IniFile::parse(ini.serialize());
  EXPECT_EQ(back.readString("Smtp", "ServerPassword ", ""), value);
}

TEST(Ini, TypedReads) {
  const IniFile ini =
      IniFile::parse("[S]\r\nA=42\r\nB= -7 \r\nC=12x\r\nD=\r\nE=99999999999\r\nF=0\r\nG=3\r\n");
  EXPECT_EQ(ini.readInteger("S", "A", 1), 42);
  EXPECT_EQ(ini.readInteger("S", "B", 1), -7);
  EXPECT_EQ(ini.readInteger("S", "C", 1), 1);
  EXPECT_EQ(ini.readInteger("S", "D", 1), 1);
  EXPECT_EQ(ini.readInteger("S", "E", 1), 1);
  EXPECT_EQ(ini.readInteger("S", "none", 6), 6);
  EXPECT_FALSE(ini.readBool("S", "F", true));
  EXPECT_TRUE(ini.readBool("S", "G", false));
  EXPECT_TRUE(ini.readBool("S", "none", true));
  EXPECT_EQ(ini.readString("S", "none", " "), " ");
}

TEST(Ini, RefusesTextThatWouldBreakTheFormat) {
  IniFile ini;
  // Each call is refused: a line break, "=" in the key, "]" in the section, a key read as a
  // comment, an empty key. None of them sets modified.
  EXPECT_FALSE(ini.writeString("S", "K", "two\r\nlines"));
  EXPECT_FALSE(ini.writeString("S", "K=1", "v"));
  EXPECT_FALSE(ini.writeString("S]", "K", "v"));
  EXPECT_FALSE(ini.writeString("S", ";K", "v"));
  EXPECT_FALSE(ini.writeString("S", "", "v"));
  EXPECT_FALSE(ini.modified());
  EXPECT_TRUE(ini.serialize().isEmpty());
}

class IniFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString path(const QString& name) const { return dir_.filePath(name); }
};

TEST_F(IniFiles, ForeignTrailingBlankKeyReadBackAfterSave) {
  writeFile(path("!Velmor.INI"), "[Rezuzezov]\r\nVersion =5.3.3\r\n");
  // The new key with its trailing blank goes after Version in the existing section, and the
  // foreign "Version " still reads back.
  ASSERT_TRUE(IniFile::update(path("!Velmor.INI"),
                              [](IniFile& ini) { ini.writeString("Rezuzezov", "Computer ", "PC1"); }));
  EXPECT_EQ(readFile(path("!Velmor.INI")), "[Rezuzezov]\r\nVersion =5.3.3\r\nComputer =PC1\r\n");
  EXPECT_EQ(IniFile::load(path("!Velmor.INI")).readString("Rezuzezov", "Version ", " "), "5.3.3");

  // through the disk as well: every byte from 128 up, and "=" inside the value
  QByteArray value = "a=b=";
  for (int b = 128; b < 256; ++b) value += static_cast<char>(b);
  // The second update adds a new section [Smtp] through the disk.
  ASSERT_TRUE(IniFile::update(path("!Velmor.INI"),
                              [&](IniFile& ini) { ini.writeString("Smtp", "ServerPassword ", value); }));
  EXPECT_EQ(IniFile::load(path("!Velmor.INI")).readString("Smtp", "ServerPassword ", ""), value);
}

TEST_F(IniFiles, WriteIntoMissingFolderCreatesNothing) {
  const QString file = path("INI/!Velmor.INI");
  IniFile ini;
  ini.writeString("Installation", "NoLang ", "6");
  QString error;
  // Both save and update fail. The listing includes hidden entries, so a leftover temporary or
  // lock file would show.
  EXPECT_FALSE(ini.save(file, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(IniFile::update(file, [](IniFile& i) { i.writeString("S", "K", "v"); }));
  EXPECT_FALSE(QFileInfo::exists(path("INI")));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{});
}

TEST_F(IniFiles, MissingFileIsEmptyAndNothingWrittenWithoutChange) {
  IniFile::LoadStatus status;
  const IniFile ini = IniFile::load(path("none.ini"), &status);
  EXPECT_EQ(status, IniFile::LoadStatus::Missing);
  EXPECT_EQ(ini.readInteger("Installation", "NoLang ", 6), 6);
  // A change that writes nothing does not create the file.
  ASSERT_TRUE(IniFile::update(path("none.ini"), [](IniFile&) {}));
  EXPECT_FALSE(QFileInfo::exists(path("none.ini")));
}

// Read to its end in reads of a fixed size: a file of any length comes
// whole, one that ends on a read's boundary too; a folder of the name is
// unreadable, not missing.
TEST_F(IniFiles, LoadReadsTheWholeFileWhateverItsLength) {
  for (const int length : {0, 65535, 65536, 65537, 3 * 65536}) {
    SCOPED_TRACE(length);
    // A comment line pads the file to `length` bytes.
    QByteArray text;
    if (length) {
      const QByteArray head = "[S]\r\nK=v\r\n;", tail = "\r\nLast=end\r\n";
      // The padding makes head, x's and tail add up to length. At 65536 the file ends exactly
      // where the first read ends, so a second read returns 0. Length 0 gives an empty file that
      // still loads.
      text = head + QByteArray(length - head.size() - tail.size(), 'x') + tail;
    }
    ASSERT_EQ(text.size(), length);
    writeFile(path("a.ini"), text);
    IniFile::LoadStatus status;
    const IniFile ini = IniFile::load(path("a.ini"), &status);
    EXPECT_EQ(status, IniFile::LoadStatus::Loaded);
    EXPECT_EQ(ini.readString("S", "K", ""), length ? "v" : "");
    EXPECT_EQ(ini.readString("S", "Last", ""), length ? "end" : "");
  }
  // open succeeds on a folder but the read fails, so the status is Unreadable, not Missing.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
  IniFile::LoadStatus status;
  IniFile::load(path("folder.ini"), &status);
  EXPECT_EQ(status, IniFile::LoadStatus::Unreadable);
}

TEST_F(IniFiles, SaveLeavesNoTemporaryFile) {
  writeFile(path("a.ini"), "[S]\r\nK=old\r\n");
  IniFile ini = IniFile::load(path("a.ini"));
  ini.writeString("S", "K", "new");
  ASSERT_TRUE(ini.save(path("a.ini")));
  EXPECT_EQ(readFile(path("a.ini")), "[S]\r\nK=new\r\n");
  // Hidden files are listed as well, so a leftover dotted temporary file would show up.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ini"});
}

// The main program and the messenger, or two workstations, writing different
// keys of one file at the same time keep each other's keys.
TEST_F(IniFiles, ConcurrentUpdatesKeepEveryKey) {
  const QString file = path("shared.ini");
  constexpr int kWriters = 4, kRounds = 25;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r) {
        // Each writer and round has its own key, so any key lost to a concurrent save lowers the
        // count.
        const QByteArray key = "W" + QByteArray::number(w) + "R" + QByteArray::number(r) + " ";
        EXPECT_TRUE(IniFile::update(file, [&](IniFile& ini) { ini.writeInteger("S", key, r); }));
      }
    });
  }
  for (auto& t : writers) t.join();
  // Four writers with 25 rounds each should leave 100 keys.
  EXPECT_EQ(IniFile::load(file).keys("S").size(), kWriters * kRounds);
}

}  // namespace
