/*
 * Turns a memo into a QTextDocument: as RTF when platform::looksLikeRtf accepts it, and as plain
 * text otherwise. For RTF, Reader::run walks the bytes once. Each brace pushes or pops a copy of
 * Group, so a group starts from its parent's destination, character and paragraph state, and
 * closing it restores the parent's. Control words go through keywords() to controlWord. Text bytes
 * wait in bytes_ and are decoded by the font's or the document's code page, then collect in run_,
 * which is inserted with the current format before any formatting change, brace or paragraph
 * break. The font and colour tables fill fonts_ and colors_, which charFormat later looks up by
 * index.
 */
#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/cp1252.h"
#include "platform/richtext.h"
#include "rtf/rtf.h"

namespace velm::rtf {
namespace {

// Groups deeper than this keep their text but no state of their own: they
// show in the formatting of the deepest group that has one, and their own
// formatting words are dropped. Rich-edit controls nest a few levels; the
// bound keeps hostile input from growing the state stack.
constexpr int kMaxDepth = 200;
// Control words are at most 32 letters; longer runs of letters are consumed
// but can match nothing.
constexpr int kMaxWord = 32;
// Twips beyond 22 inches are not indents anyone typed.
constexpr int kMaxTwips = 31680;
// \fs is clamped to the range 0 through this value; charFormat halves it into points.
constexpr int kMaxHalfPoints = 3276;

// Where the characters of the current group go: into the visible text, nowhere, or into one of the
// two tables.
enum class Dest { Text, Skip, FontTable, ColorTable };

// Copied into every nested group, so a change made inside braces ends with them. For font, fg and
// bg, -1 means none is set; a halfPoints of 0 means no size.
struct CharState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hidden = false;  // \v: kept out of the visible text
  int vertical = 0;     // 1 superscript, -1 subscript
  int font = -1;
  int halfPoints = 0;
  int fg = -1;
  int bg = -1;
};

// Indents are in twips, which blockFormat turns into points; all are zero and alignment is left
// after \pard.
struct ParaState {
  Qt::Alignment align = Qt::AlignLeft;
  int left = 0;
  int right = 0;
  int first = 0;
};

struct Group {
  Dest dest = Dest::Text;
  CharState ch;
  ParaState para;
  int uc = 1;
};

struct Font {
  QString name;
  int codepage = 0;  // 0: the document's
};

enum class Kw {
  // destinations
  FontTable,
  ColorTable,
  SkipDest,
  // document
  Rtf,
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCpg,
  Uc,
  U,
  Bin,
  // font table entries
  F,
  FCharset,
  Red,
  Green,
  Blue,
  // character formatting
  Plain,
  V,
  B,
  I,
  Ul,
  UlNone,
  Strike,
  StrikeD,
  Super,
  Sub,
  NoSuperSub,
  Fs,
  Cf,
  Highlight,
  Cb,
  // paragraph formatting
  Pard,
  Ql,
  Qr,
  Qc,
  Qj,
  Li,
  Ri,
  Fi,
  // breaks and special characters
  Par,
  Sect,
  Line,
  Tab,
  Cell,
  Row,
  Char,
};

// ch is read only for Kw::Char, the characters named by a control word such as \emdash.
struct KwInfo {
  Kw kw;
  char16_t ch = 0;  // for Kw::Char
};

// Built on first call and shared after that. Names are the control words without the backslash,
// and QHash matches them exactly and case-sensitively.
const QHash<QByteArray, KwInfo>& keywords() {
  static const QHash<QByteArray, KwInfo> table = [] {
    QHash<QByteArray, KwInfo> t;
    t.insert("fonttbl", {Kw::FontTable});
    t.insert("colortbl", {Kw::ColorTable});
    // Destinations whose content is never visible text. Writers mark newer
    // ones with \*, which skips them anyway; these come unmarked.
    for (const char* d : {"stylesheet",
                          "info",
                          "pict",
                          "object",
                          "header",
                          "headerl",
                          "headerr",
                          "headerf",
                          "footer",
                          "footerl",
                          "footerr",
                          "footerf",
                          "footnote",
                          "fldinst",
                          "pn",
                          "pntxta",
                          "pntxtb",
                          "listtable",
                          "listoverridetable",
                          "revtbl",
                          "rsidtbl",
                          "filetbl",
                          "nonshppict",
                          "xe",
                          "tc",
                          "txe",
                          "rxe",
                          "annotation",
                          "atnid",
                          "atnauthor",
                          "template",
                          "bkmkstart",
                          "bkmkend",
                          "themedata",
                          "colorschememapping",
                          "datastore",
                          "latentstyles",
                          "generator"})
      t.insert(d, {Kw::SkipDest});
    t.insert("rtf", {Kw::Rtf});
    t.insert("ansi", {Kw::Ansi});
    t.insert("mac", {Kw::Mac});
    t.insert("pc", {Kw::Pc});
    t.insert("pca", {Kw::Pca});
    t.insert("ansicpg", {Kw::AnsiCpg});
    t.insert("uc", {Kw::Uc});
    t.insert("u", {Kw::U});
    t.insert("bin", {Kw::Bin});
    t.insert("f", {Kw::F});
    t.insert("fcharset", {Kw::FCharset});
    t.insert("red", {Kw::Red});
    t.insert("green", {Kw::Green});
    t.insert("blue", {Kw::Blue});
    t.insert("plain", {Kw::Plain});
    t.insert("v", {Kw::V});
    t.insert("b", {Kw::B});
    t.insert("i", {Kw::I});
    // Every underline style maps to a plain on or off: the document keeps only whether text is
    // underlined, not the kind of line.
    for (const char* u :
         {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
          "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"})
      t.insert(u, {Kw::Ul});
    t.insert("ulnone", {Kw::UlNone});
    t.insert("strike", {Kw::Strike});
    t.insert("striked", {Kw::StrikeD});
    t.insert("super", {Kw::Super});
    t.insert("sub", {Kw::Sub});
    t.insert("nosupersub", {Kw::NoSuperSub});
    t.insert("fs", {Kw::Fs});
    t.insert("cf", {Kw::Cf});
    t.insert("highlight", {Kw::Highlight});
    t.insert("cb", {Kw::Cb});
    // Both set the background index, as \highlight does.
    t.insert("chcbpat", {Kw::Cb});
    t.insert("pard", {Kw::Pard});
    t.insert("ql", {Kw::Ql});
    t.insert("qr", {Kw::Qr});
    t.insert("qc", {Kw::Qc});
    t.insert("qj", {Kw::Qj});
    t.insert("li", {Kw::Li});
    t.insert("lin", {Kw::Li});
    t.insert("ri", {Kw::Ri});
    t.insert("rin", {Kw::Ri});
    t.insert("fi", {Kw::Fi});
    t.insert("par", {Kw::Par});
    t.insert("sect", {Kw::Sect});
    t.insert("line", {Kw::Line});
    t.insert("tab", {Kw::Tab});
    t.insert("cell", {Kw::Cell});
    t.insert("nestcell", {Kw::Cell});
    t.insert("row", {Kw::Row});
    t.insert("nestrow", {Kw::Row});
    const std::pair<const char*, char16_t> chars[] = {
        {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
        {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
        {"ltrmark", 0x200E},   {"rtlmark", 0x200F},   {"zwbo", 0x200B}};
    for (const auto& [name, ch] : chars) t.insert(name, {Kw::Char, ch});
    return t;
  }();
  return table;
}

// Font charsets of the font table and the code pages their \'hh bytes are in.
constexpr std::pair<int, int> kCharsetCodepages[] = {
    {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950}, {161, 1253}, {162, 1254}, {163, 1258},
    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {254, 437}};

// Code pages other than 1252 that the converter may know.
constexpr std::pair<int, const char*> kCodepageNames[] = {
    {437, "IBM437"},        {850, "IBM850"},        {874, "windows-874"},   {932, "Shift_JIS"},
    {936, "GBK"},           {949, "windows-949"},   {950, "Big5"},          {1250, "windows-1250"},
    {1251, "windows-1251"}, {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"},
    {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"}, {10000, "macintosh"},
    {65001, "UTF-8"}};

// A charset outside the table gives 0, which lets currentCodepage fall back to the document's code
// page.
int charsetCodepage(int charset) {
  for (const auto& [cs, cp] : kCharsetCodepages)
    if (cs == charset) return cp;
  return 0;
}

// nullptr makes decoder return none, and flushBytes then decodes as cp1252.
const char* codepageName(int cp) {
  for (const auto& [page, name] : kCodepageNames)
    if (page == cp) return name;
  return nullptr;
}

// Characters that would change the document's structure rather than its text
// (block and frame separators) or that a rich-edit control never shows.
bool dropped(char16_t c) {
  // Tab is the one control character kept.
  return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFFFF;
}

// Used once per document: run() parses data_ into the document through cursor_, which inserts at
// its position as text arrives. root_ is the state that a top-level group starts from.
class Reader {
 public:
  Reader(QByteArrayView data, QTextDocument* doc) : data_(data), cursor_(doc) {}

  void run() {
    qsizetype pos = 0;
    const qsizetype n = data_.size();
    while (pos < n && data_[pos] != '{') ++pos;
    while (pos < n) {
      const char c = data_[pos];
      if (c == '{') {
        flushRun();
        skip_ = 0;
        openGroup();
        ++pos;
      } else if (c == '}') {
        flushRun();
        skip_ = 0;
        closeGroup();
        ++pos;
        // Once the outer group closes, nothing after it is read.
        if (stack_.empty() && overflow_ == 0) break;  // the document's own group has ended
      } else if (c == '\\') {
        pos = controlAt(pos);
      } else if (c == '\r' || c == '\n' || c == '\0') {
        ++pos;
      } else {
        if (c == '\t') {
          // Bytes waiting before the tab are decoded first, so the tab lands after them in run_.
          flushBytes();
          if (consumeSkip()) {
            ++pos;
            continue;
          }
          appendChar(u'\t');
        } else if (!consumeSkip() && dest() != Dest::Skip) {
          bytes_.append(c);
        }
        ++pos;
      }
    }
    finish();
  }

 private:
  Group& top() { return stack_.empty() ? root_ : stack_.back(); }
  // With the stack empty this is Skip, so text outside every group is dropped. Callers that see a
  // destination other than Skip may therefore use stack_.back().
  Dest dest() const {
    if (stack_.empty()) return Dest::Skip;
    if (overflow_ == 0) return stack_.back().dest;
    // Past the bound only text is kept: font and colour tables do not nest.
    return skipFrom_ == 0 && stack_.back().dest == Dest::Text ? Dest::Text : Dest::Skip;
  }

  void openGroup() {
    // Past kMaxDepth only a count is kept, so groups there share the state of the deepest stored
    // group.
    if (overflow_ > 0 || stack_.size() >= static_cast<size_t>(kMaxDepth)) {
      ++overflow_;
      return;
    }
    // The new group starts as a copy of the current one; the first copies root_.
    stack_.push_back(top());
  }

  void closeGroup() {
    if (overflow_ > 0) {
      // Example: at the bound, "{{\*\x a}b}" raises overflow_ to 2, and \* sets skipFrom_ to 2,
      // which drops "a". Its closing brace clears skipFrom_ and returns to level 1, where "b" is
      // kept.
      if (skipFrom_ == overflow_) skipFrom_ = 0;
      --overflow_;
      return;
    }
    if (stack_.empty()) return;
    // A font table whose last entry lacks a closing ';' still records that entry here.
    if (stack_.back().dest == Dest::FontTable) commitFont();
    // Closing the outermost group keeps its paragraph state for finish.
    if (stack_.size() == 1) lastClosedPara_ = stack_.back().para;
    stack_.pop_back();
  }

  // The current group is a destination whose content is never shown. Past
  // the depth bound, that is remembered by the level it started at.
  void skipDestination() {
    if (overflow_ == 0) {
      if (!stack_.empty()) stack_.back().dest = Dest::Skip;
    } else if (skipFrom_ == 0) {
      skipFrom_ = overflow_;
    }
  }

  // \ucN: after \uN the next N characters are the fallback for readers that
  // do not know \u, and are not shown.
  bool consumeSkip() {
    // Each call uses up one fallback character; the caller then drops whatever it was about to
    // add.
    if (skip_ == 0) return false;
    --skip_;
    return true;
  }

  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Returns the position after the control, including its parameter and one delimiting space.
  qsizetype controlAt(qsizetype pos) {
    const qsizetype n = data_.size();
    ++pos;  // the backslash
    if (pos >= n) return pos;
    const char c = data_[pos];
    if (c == '\'') {
      // \'hh: one byte of the current code page
      const int hi = pos + 1 < n ? hexValue(data_[pos + 1]) : -1;
      const int lo = pos + 2 < n ? hexValue(data_[pos + 2]) : -1;
      // With a malformed hex pair only the apostrophe is consumed, and what follows is read as
      // text.
      if (hi < 0 || lo < 0) return pos + 1;
      if (!consumeSkip() && dest() != Dest::Skip) bytes_.append(static_cast<char>(hi * 16 + lo));
      return pos + 3;
    }
    // Text before a control is decoded now, under the state that was current for it.
    flushBytes();
    if (!isLetter(c)) {
      if (!consumeSkip()) controlSymbol(c);
      return pos + 1;
    }
    const qsizetype start = pos;
    while (pos < n && isLetter(data_[pos])) ++pos;
    const QByteArrayView word = data_.sliced(start, pos - start);
    bool hasParam = false;
    bool negative = false;
    long long param = 0;
    // A '-' belongs to the word only when a digit follows it.
    if (pos < n && data_[pos] == '-' && pos + 1 < n && isDigit(data_[pos + 1])) {
      negative = true;
      ++pos;
    }
    int digits = 0;
    while (pos < n && isDigit(data_[pos])) {
      // Extra digits are consumed but no longer change the value.
      if (digits < 10) param = param * 10 + (data_[pos] - '0');
      ++digits;
      ++pos;
    }
    hasParam = digits > 0;
    // A single space ends the control word and is not text.
    if (pos < n && data_[pos] == ' ') ++pos;
    param = std::clamp(negative ? -param : param, -2147483648LL, 2147483647LL);
    // Too long to be a known word, so there is no lookup; its parameter has already been consumed.
    if (word.size() > kMaxWord) return pos;
    // Handled before consumeSkip and before any destination check, so the raw bytes are passed
    // over in every case. Without a positive parameter nothing is skipped.
    if (word == "bin") {
      // Raw bytes follow; they may hold braces and backslashes.
      if (hasParam && param > 0) pos += std::min<long long>(param, n - pos);
      return pos;
    }
    if (consumeSkip()) return pos;
    controlWord(word.toByteArray(), hasParam, static_cast<int>(param));
    return pos;
  }

  void controlSymbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        appendChar(static_cast<char16_t>(c));
        break;
      case '~':
        appendChar(0x00A0);
        break;
      case '_':
        appendChar(0x2011);
        break;
      // A backslash before a raw line end is a paragraph break.
      case '\r':
      case '\n':
        paragraph();
        break;
      case '*':
        // An ignorable destination: nothing in it is ours to show.
        skipDestination();
        break;
      default:  // \- optional hyphen, \| \: index marks
        break;
    }
  }

  void controlWord(const QByteArray& word, bool hasParam, int param) {
    const auto it = keywords().constFind(word);
    // Unknown words are ignored.
    if (it == keywords().constEnd()) return;
    const Dest d = dest();
    // Nothing inside a skipped destination has any effect, not even a nested \fonttbl.
    if (d == Dest::Skip) return;
    // Past the depth bound, only words that make text or start a destination act. Formatting words
    // are dropped, because there is no group of their own to hold them.
    if (overflow_ > 0) {
      switch (it->kw) {
        case Kw::FontTable:
        case Kw::ColorTable:
        case Kw::SkipDest:
          flushRun();
          skipDestination();
          return;
        case Kw::U:
        case Kw::Par:
        case Kw::Row:
        case Kw::Sect:
        case Kw::Line:
        case Kw::Tab:
        case Kw::Cell:
        case Kw::Char:
          break;  // text, kept
        default:
          return;  // formatting, dropped
      }
    }
    // dest() is not Skip here, so the stack holds at least one group.
    Group& g = stack_.back();
    // A bare word or a nonzero parameter turns a toggle on: \b and \b1 turn it on, and \b0 turns
    // it off.
    const bool on = !hasParam || param != 0;
    switch (it->kw) {
      case Kw::FontTable:
        g.dest = Dest::FontTable;
        return;
      case Kw::ColorTable:
        g.dest = Dest::ColorTable;
        colorOpen_ = false;
        return;
      case Kw::SkipDest:
        flushRun();
        g.dest = Dest::Skip;
        return;
      case Kw::Rtf:
        return;
      case Kw::Ansi:
        codepage_ = 1252;
        return;
      case Kw::Mac:
        codepage_ = 10000;
        return;
      case Kw::Pc:
        codepage_ = 437;
        return;
      case Kw::Pca:
        codepage_ = 850;
        return;
      case Kw::AnsiCpg:
        // \ansicpg0 leaves 0, which flushBytes reads as cp1252.
        codepage_ = param;
        return;
      case Kw::Uc:
        g.uc = std::clamp(param, 0, 16);
        return;
      case Kw::U:
        appendChar(static_cast<char16_t>(static_cast<unsigned>(param) & 0xFFFF));
        // The next uc characters, \'hh bytes or control words are the fallback and are consumed
        // without being shown.
        skip_ = g.uc;
        return;
      case Kw::Bin:
        return;
      default:
        break;
    }
    // In the font table, \f starts a new entry and commits the one before it; \fcharset sets the
    // code page of the entry in progress.
    if (d == Dest::FontTable) {
      if (it->kw == Kw::F) {
        commitFont();
        fontIndex_ = param;
      } else if (it->kw == Kw::FCharset) {
        fontCharset_ = param;
      }
      return;
    }
    if (d == Dest::ColorTable) {
      // Components are clamped to 0–255 and held until the next ';'.
      const int v = std::clamp(param, 0, 255);
      if (it->kw == Kw::Red) rgb_[0] = v;
      if (it->kw == Kw::Green) rgb_[1] = v;
      if (it->kw == Kw::Blue) rgb_[2] = v;
      if (it->kw == Kw::Red || it->kw == Kw::Green || it->kw == Kw::Blue) colorOpen_ = true;
      return;
    }
    CharState& ch = g.ch;
    ParaState& para = g.para;
    switch (it->kw) {
      case Kw::Plain:
        flushRun();
        ch = CharState{};
        break;
      case Kw::V:
        flushRun();
        ch.hidden = on;
        break;
      case Kw::B:
        flushRun();
        ch.bold = on;
        break;
      case Kw::I:
        flushRun();
        ch.italic = on;
        break;
      case Kw::Ul:
        flushRun();
        ch.underline = on;
        break;
      case Kw::UlNone:
        flushRun();
        ch.underline = false;
        break;
      case Kw::Strike:
      case Kw::StrikeD:
        flushRun();
        ch.strike = on;
        break;
      case Kw::Super:
        flushRun();
        ch.vertical = 1;
        break;
      case Kw::Sub:
        flushRun();
        ch.vertical = -1;
        break;
      case Kw::NoSuperSub:
        flushRun();
        ch.vertical = 0;
        break;
      case Kw::F:
        flushRun();
        ch.font = param;
        break;
      case Kw::Fs:
        flushRun();
        // A bare \fs gives 24 half points, which is 12 pt.
        ch.halfPoints = hasParam ? std::clamp(param, 0, kMaxHalfPoints) : 24;
        break;
      case Kw::Cf:
        flushRun();
        ch.fg = param;
        break;
      case Kw::Highlight:
      case Kw::Cb:
        flushRun();
        ch.bg = param;
        break;
      case Kw::Pard:
        // Only the paragraph state resets; the character state stays.
        para = ParaState{};
        break;
      case Kw::Ql:
        para.align = Qt::AlignLeft;
        break;
      case Kw::Qr:
        para.align = Qt::AlignRight;
        break;
      case Kw::Qc:
        para.align = Qt::AlignHCenter;
        break;
      case Kw::Qj:
        para.align = Qt::AlignJustify;
        break;
      case Kw::Li:
        // Clamped to ±kMaxTwips, which is 22 inches either way.
        para.left = std::clamp(param, -kMaxTwips, kMaxTwips);
        break;
      case Kw::Ri:
        para.right = std::clamp(param, -kMaxTwips, kMaxTwips);
        break;
      case Kw::Fi:
        para.first = std::clamp(param, -kMaxTwips, kMaxTwips);
        break;
      case Kw::Par:
      case Kw::Row:
        paragraph();
        break;
      case Kw::Sect:
        // A section break ends a paragraph only when text is still open: after
        // a \par it adds no empty one.
        if (!pendingPar_) paragraph();
        break;
      case Kw::Line:
        // Kept inside the paragraph as a line separator rather than starting a new block.
        appendChar(QChar::LineSeparator);
        break;
      case Kw::Tab:
      case Kw::Cell:
        // Table cells become tabs and rows become paragraphs, so a table reads as tab-separated
        // lines.
        appendChar(u'\t');
        break;
      case Kw::Char:
        appendChar(it->ch);
        break;
      default:
        break;
    }
  }

  // Text bytes wait here so that a run of \'hh can be decoded together (a
  // double-byte code page spreads one character over two of them).
  void flushBytes() {
    if (bytes_.isEmpty()) return;
    const int cp = currentCodepage();
    QString text;
    // A code page of 0, as from \ansicpg0, is read as cp1252.
    if (cp == 1252 || cp == 0) {
      text = cp1252::toUnicode(QByteArrayView(bytes_));
    } else {
      QStringDecoder* dec = decoder(cp);
      text = dec ? dec->decode(bytes_) : cp1252::toUnicode(QByteArrayView(bytes_));
    }
    bytes_.clear();
    for (QChar c : text) appendChar(c.unicode());
  }

  int currentCodepage() const {
    // A font whose charset maps to a code page overrides the document's code page, but only in
    // text. Table entries decode with the document's code page.
    if (!stack_.empty() && stack_.back().dest == Dest::Text) {
      const auto it = fonts_.find(stack_.back().ch.font);
      if (it != fonts_.end() && it->second.codepage != 0) return it->second.codepage;
    }
    return codepage_;
  }

  QStringDecoder* decoder(int cp) {
    const char* name = codepageName(cp);
    if (!name) return nullptr;
    auto& slot = decoders_[cp];
    // One stateless decoder per code page, made on first use and kept for the rest of the
    // document.
    if (!slot) slot = std::make_unique<QStringDecoder>(name, QStringConverter::Flag::Stateless);
    // A name the converter does not know yields null, and with it the cp1252 fallback.
    return slot->isValid() ? slot.get() : nullptr;
  }

  void appendChar(char16_t c) {
    if (dropped(c)) return;
    switch (dest()) {
      case Dest::Text:
        // Hidden text (\v) is not added at all.
        if (stack_.back().ch.hidden) break;
        // The block for a pending paragraph is created only when text follows, so a final \par
        // leaves no empty block at the end.
        if (pendingPar_) {
          flushRun();
          cursor_.insertBlock();
          pendingPar_ = false;
        }
        run_.append(QChar(c));
        break;
      case Dest::FontTable:
        // Control characters and line breaks are no part of a name (a line
        // break would be written back as \line, which a name cannot hold).
        if (c == u';') {
          commitFont();
        } else if (fontName_.size() < 256 && c >= 0x20 && c != QChar::LineSeparator) {
          fontName_.append(QChar(c));
        }
        break;
      case Dest::ColorTable:
        if (c == u';') {
          // An entry with no component, such as a leading ";", becomes an invalid colour, which
          // charFormat treats as no colour. So in "{\colortbl;\red255\green0\blue0;}", \cf1 is
          // red.
          colors_.push_back(colorOpen_ ? QColor(rgb_[0], rgb_[1], rgb_[2]) : QColor());
          rgb_[0] = rgb_[1] = rgb_[2] = 0;
          colorOpen_ = false;
        }
        break;
      case Dest::Skip:
        break;
    }
  }

  void commitFont() {
    const QString name = fontName_.trimmed();
    // An entry needs an index and either a name or a charset. fontCharset_ is reset to -1 after
    // each entry so that a charset does not leak into the next one.
    if (fontIndex_ >= 0 && (!name.isEmpty() || fontCharset_ >= 0)) {
      Font& f = fonts_[fontIndex_];
      f.name = name;
      f.codepage = charsetCodepage(fontCharset_);
    }
    fontName_.clear();
    fontIndex_ = -1;
    fontCharset_ = -1;
  }

  QTextCharFormat charFormat(const CharState& ch) const {
    QTextCharFormat f;
    // Only properties that are on go in, so the format leaves the rest unset rather than
    // explicitly off.
    if (ch.bold) f.setFontWeight(QFont::Bold);
    if (ch.italic) f.setFontItalic(true);
    if (ch.underline) f.setFontUnderline(true);
    if (ch.strike) f.setFontStrikeOut(true);
    if (ch.vertical > 0) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (ch.vertical < 0) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    const auto font = fonts_.find(ch.font);
    if (font != fonts_.end() && !font->second.name.isEmpty()) f.setFontFamilies({font->second.name});
    // Example: \fs24 gives 12 pt.
    if (ch.halfPoints > 0) f.setFontPointSize(ch.halfPoints / 2.0);
    // A colour index out of range, or one naming an invalid entry, leaves the colour unset.
    if (ch.fg >= 0 && ch.fg < static_cast<int>(colors_.size()) && colors_[ch.fg].isValid())
      f.setForeground(colors_[ch.fg]);
    if (ch.bg >= 0 && ch.bg < static_cast<int>(colors_.size()) && colors_[ch.bg].isValid())
      f.setBackground(colors_[ch.bg]);
    return f;
  }

  static QTextBlockFormat blockFormat(const ParaState& p) {
    QTextBlockFormat f;
    f.setAlignment(p.align);
    // Twips become points: \li1440 is 72 pt.
    f.setLeftMargin(p.left / 20.0);
    f.setRightMargin(p.right / 20.0);
    f.setTextIndent(p.first / 20.0);
    return f;
  }

  void flushRun() {
    flushBytes();
    if (run_.isEmpty()) return;
    // With no group open, the root state formats the run.
    cursor_.insertText(run_, charFormat(stack_.empty() ? root_.ch : stack_.back().ch));
    run_.clear();
  }

  // Ends the current paragraph: its format comes from the group's paragraph state, and the next
  // block waits in pendingPar_ until text arrives.
  void paragraph() {
    if (dest() != Dest::Text) return;
    flushRun();
    // A second break in a row first opens the block the previous break left pending, so "\par\par"
    // makes an empty paragraph.
    if (pendingPar_) cursor_.insertBlock();
    cursor_.setBlockFormat(blockFormat(stack_.back().para));
    pendingPar_ = true;
  }

  void finish() {
    flushRun();
    // Text after the last break gets the paragraph state that is still open, or else that of the
    // last closed top-level group.
    if (!pendingPar_) cursor_.setBlockFormat(blockFormat(lastPara()));
  }

  const ParaState& lastPara() { return stack_.empty() ? lastClosedPara_ : stack_.back().para; }

  QByteArrayView data_;
  QTextCursor cursor_;
  Group root_;
  std::vector<Group> stack_;
  int overflow_ = 0;  // groups open past kMaxDepth
  int skipFrom_ = 0;  // the overflow level of the outermost skipped destination there, 0 for none
  int skip_ = 0;
  int codepage_ = 1252;
  QByteArray bytes_;
  QString run_;
  bool pendingPar_ = false;
  ParaState lastClosedPara_;

  std::map<int, Font> fonts_;
  int fontIndex_ = -1;
  int fontCharset_ = -1;
  QString fontName_;

  std::vector<QColor> colors_;
  int rgb_[3] = {0, 0, 0};
  bool colorOpen_ = false;

  std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

// Memos that are not RTF are read as cp1252, with both CR and CRLF taken as line breaks.
void readPlain(QByteArrayView memo, QTextDocument* doc) {
  QString text = cp1252::toUnicode(memo);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Same characters as in RTF memos are left out (a NUL may end a memo).
  text.removeIf([](QChar c) { return c != u'\n' && dropped(c.unicode()); });
  doc->setPlainText(text);
}

}  // namespace

bool isRtf(QByteArrayView memo) { return platform::looksLikeRtf(memo); }

void read(QByteArrayView memo, QTextDocument* doc) {
  // Undo is off during the load, so the load is not recorded as an undoable edit; the caller's
  // setting is restored afterwards.
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  doc->clear();
  if (isRtf(memo)) {
    QTextCursor batch(doc);
    // All of the reader's insertions are made inside one edit block.
    batch.beginEditBlock();
    Reader(memo, doc).run();
    batch.endEditBlock();
  } else {
    readPlain(memo, doc);
  }
  doc->setUndoRedoEnabled(undo);
}

}  // namespace velm::rtf
