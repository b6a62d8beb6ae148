#include "platform/vlmfonctions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/cp1252.h"
#include "testing/testutil.h"

namespace vp = velm::platform;
using velm::cp1252::fromUnicode;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(NettoieChaine, Table) {
  struct Case {
    QByteArray in, out;
  } const cases[] = {
      {fromUnicode(u"Jean-Pierre O'Neil (Ville-Émard)"_qs), "JeanPierreONeilVilleEmard"},
      {fromUnicode(u"Élève"_qs), "ElEve"},
      {"(123) 555-0199", "1235550199"},
      {"", ""},
      // every delimiter, in the order of the set, and nothing else
      {QByteArray(",;.\n\r{}/\\|+-=<>'[]^$ :()?!`~") + bytes({184}) + "&" + bytes({173}) + "*", ""},
      // the folding table, both cases
      {fromUnicode(u"éÉèÈêÊëË àÀäÄâÂ ùÙüÜ çÇ"_qs), "EEEEEEEEAAAAAAUUUUCC"},
      // accents outside the table and the other punctuation stay
      {fromUnicode(u"îÎôÔûÛïÏÿ_#@%\"ñ"_qs), fromUnicode(u"îÎôÔûÛïÏÿ_#@%\"ñ"_qs)},
      // bytes outside the table, the holes of the code page included
      {bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xB7, 0xA0}), bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xB7, 0xA0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    EXPECT_EQ(vp::NettoieChaine(c.in), c.out);
    EXPECT_EQ(vp::NettoieChaine(velm::cp1252::toUnicode(c.in)), velm::cp1252::toUnicode(c.out));
  }
}

TEST(MotsTrouves, Table) {
  struct Case {
    QByteArray keywords, subject;
    bool found;
  } const cases[] = {
      {"moto", "Motor cut", true},
      {"moto", "New motor", true},
      {"moto", "Automotor", false},
      {"*moto", "Automotor", true},
      {"climat mot*", "Climatization motor", true},  // the trailing star only ends the word
      {"ab*cd", "Abacus and cdrom", true},           // AB begins a word, CD may stand anywhere
      {"ab*cd", "Cdrom and xabacus", false},
      {"", "anything", false},
      {"   ", "anything", false},
      {"- ;-", "- ;-", false},  // delimiters only: no word
      {"MOTOR cut", "motor CUT", true},
      {"motor pump", "Motor cut", false},  // every word must be found
      {"pump", "Motor-pump", true},        // a delimiter of the subject starts a word
      // the ninth word is ignored: a subject holding the first eight matches
      {"a b c d e f g h zzz", "a b c d e f g h", true},
      {"a b c d e f g h", "a b c d e f g", false},
      // only a-z are folded: the same accented letter in the other case is not found
      {fromUnicode(u"été"_qs), fromUnicode(u"ÉTÉ"_qs), false},
      {fromUnicode(u"été"_qs), fromUnicode(u"Un été"_qs), true},
      // the double quote and the tab are word characters
      {"a\tb", "a\tb", true},
      {"ab", "x\tab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords.toStdString() + " / " + c.subject.toStdString());
    EXPECT_EQ(vp::MotsTrouves(c.keywords, c.subject), c.found);
  }
}

TEST(Scrambling, Table) {
  const QByteArray user = "KTVBWX731", mail = "TQad58Mu";
  struct Case {
    QByteArray text, key, scrambled;
  } const cases[] = {
      {"", user, ""},
      // the key longer than the text: only its first bytes are used
      {"AB", user, bytes({'A' + 'K', 'B' + 'T'})},
      // the text longer than the key: the key starts again at its first byte
      {"aaaaaaaaaa", mail,
       bytes({'a' + 'T', 'a' + 'Q', 'a' + 'a', 'a' + 'd', 'a' + '5', 'a' + '8', 'a' + 'M', 'a' + 'u',
              'a' + 'T', 'a' + 'Q'})},
      // wraps modulo 256
      {bytes({0xF0, 0x10}), "\x20\x20", bytes({0x10, 0x30})},
      // a byte that becomes zero ends the result
      {bytes({'x', 256 - 'T', 'y'}), "KT", bytes({'x' + 'K'})},
      {bytes({256 - 'K', 'z'}), "KT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toHex().toStdString());
    EXPECT_EQ(vp::CrypteChaine(c.text, c.key), c.scrambled);
    // scrambling again gives the same (shortened) result
    EXPECT_EQ(vp::CrypteChaine(c.text, c.key), vp::CrypteChaine(c.text, c.key));
  }
  EXPECT_THROW(vp::CrypteChaine("a", ""), std::invalid_argument);
}

TEST(Scrambling, RoundTripWhenNoByteIsZero) {
  // every byte value at every key position
  for (const QByteArray& key : {QByteArray("KTVBWX731"), QByteArray("TQad58Mu")}) {
    for (int b = 1; b < 256; ++b) {
      for (qsizetype p = 0; p < key.size() + 1; ++p) {
        if ((b + static_cast<unsigned char>(key[p % key.size()])) % 256 == 0) continue;
        const QByteArray text = QByteArray(p, 'a') + static_cast<char>(b) + "z";
        const QByteArray s = vp::CrypteChaine(text, key);
        ASSERT_EQ(s.size(), text.size());
        ASSERT_EQ(vp::DecrypteChaine(s, key), text) << b << " at " << p;
      }
    }
  }
  const QByteArray password = vp::NettoieChaine(fromUnicode(u"Mot de passe-Été"_qs));
  EXPECT_EQ(vp::DecrypteChaine(vp::CrypteChaine(password, "KTVBWX731"), "KTVBWX731"), password);
}

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString r = dir_.path();
    for (const char* d : {"top/b", "top/A", "top/.hid", "top/A/inner"}) QDir(r).mkpath(d);
    for (const char* f : {"top/z.txt", "top/a.dbf", "top/B.DBF", "top/.hidden.txt", "top/noext",
                          "top/A/x.dbf", "top/A/inner/y.txt", "top/b/w.dbf", "top/.hid/h.txt"})
      velm::testing::writeFile(r + "/" + f, "x");
  }
  QStringList walk(const QString& folder, const QString& mask, int attributes, bool recurse) {
    QStringList events;
    const QString base = dir_.path() + "/top";
    auto rel = [&](const QString& p) { return p.mid(base.size()); };
    vp::ParcourtDossiers(
        folder, mask, attributes, recurse, [&](const QString& p) { events << "F " + rel(p); },
        [&](const QString& p) { events << "D " + rel(p); });
    return events;
  }
  QTemporaryDir dir_;
};

TEST_F(Walk, DepthFirstFilesBeforeSubfolders) {
  const QStringList got = walk(dir_.path() + "/top", "*.*", vp::faAnyFile, true);
  const QStringList expected = {"F /.hidden.txt",   "F /a.dbf",      "F /B.DBF",  "F /noext",   "F /z.txt",
                                "D /.hid",          "F /.hid/h.txt", "D /A",      "F /A/x.dbf", "D /A/inner",
                                "F /A/inner/y.txt", "D /b",          "F /b/w.dbf"};
  EXPECT_EQ(got, expected);
  // one trailing separator is ignored: the same paths
  EXPECT_EQ(walk(dir_.path() + "/top/", "*.*", vp::faAnyFile, true), got);
}

TEST_F(Walk, MaskAttributesAndNoRecursion) {
  // hidden files need the hidden bit; hidden folders are walked anyway
  EXPECT_EQ(walk(dir_.path() + "/top", "*.dbf", vp::faArchive, false),
            (QStringList{"F /a.dbf", "F /B.DBF", "D /.hid", "D /A", "D /b"}));
  EXPECT_EQ(walk(dir_.path() + "/top", "?.txt", vp::faAnyFile, true),
            (QStringList{"F /z.txt", "D /.hid", "F /.hid/h.txt", "D /A", "D /A/inner", "F /A/inner/y.txt",
                         "D /b"}));
  EXPECT_EQ(walk(dir_.path() + "/missing", "*.*", vp::faAnyFile, true), QStringList{});
}

TEST_F(Walk, LinkedFolderIsReportedNotEntered) {
  ASSERT_TRUE(QFile::link(dir_.path() + "/top", dir_.path() + "/top/A/inner/loop"));
  const QStringList got = walk(dir_.path() + "/top/A", "*.*", vp::faAnyFile, true);
  EXPECT_EQ(got, (QStringList{"F /A/x.dbf", "D /A/inner", "F /A/inner/y.txt", "D /A/inner/loop"}));
}

class Drives : public ::testing::Test {
 protected:
  QString root(const QString& name) {
    QDir(dir_.path()).mkpath(name);
    return dir_.path() + "/" + name;
  }
  void put(const QString& rootName, const QString& relative) {
    const QString path = dir_.path() + "/" + rootName + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    velm::testing::writeFile(path, "x");
  }
  QTemporaryDir dir_;
};

TEST_F(Drives, TrouveDisqueDirections) {
  const vp::DriveTable table({root("C"), root("D"), root("F")});
  put("C", "Velmor/DATA53/REQUEST.DBF");
  put("F", "velmor/data53/request.dbf");
  put("D", "Velmor/DATA53/REQUEST.DBF/inside");  // a folder named like the file does not count
  const QString rel = "Velmor\\DATA53\\REQUEST.DBF";
  struct Case {
    int direction;
    QString expected;
  } const cases[] = {{1, root("C") + "/"}, {0, root("C") + "/"}, {2, root("F") + "/"}};
  for (const Case& c : cases) EXPECT_EQ(vp::TrouveDisque(rel, c.direction, table), c.expected) << c.direction;
  EXPECT_EQ(vp::TrouveDisque(QStringLiteral("Velmor\\ZodeR\\enregist.dbf"), 2, table), QString());
  EXPECT_EQ(vp::TrouveDisque(QStringLiteral("..\\C\\Velmor\\DATA53\\REQUEST.DBF"), 1, table), QString());
}

TEST_F(Drives, FloppyRootsAreNeverProbedAndASingleRootIsTested) {
  put("C", "Velmor/x.dbf");
  const vp::DriveTable onlyC({root("C")});
  EXPECT_EQ(vp::TrouveDisque(QStringLiteral("Velmor\\x.dbf"), 1, onlyC), root("C") + "/");
  // Relative roots resolve against the working folder; a folder literally
  // named "A:\" there holds the file but is skipped.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  put("A:\\", "Velmor/x.dbf");
  const vp::DriveTable aAndC({"A:\\", root("C")});
  EXPECT_EQ(vp::TrouveDisque(QStringLiteral("Velmor\\x.dbf"), 1, aAndC), root("C") + "/");
  EXPECT_EQ(vp::TrouveDisque(QStringLiteral("Velmor\\x.dbf"), 2, aAndC), root("C") + "/");
  EXPECT_EQ(vp::TrouveDisque(QStringLiteral("Velmor\\x.dbf"), 2, vp::DriveTable({"A:\\"})), QString());
  QDir::setCurrent(saved);
}

}  // namespace
