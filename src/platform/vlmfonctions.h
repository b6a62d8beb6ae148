#pragma once
// Functions shared by the windows of the main program and the messenger:
// text normalisation, password scrambling, the folder walk and the search of
// the drive table. Text is Windows-1252, byte for byte.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <string_view>

#include "platform/drives.h"

namespace velm::platform {

// Drops the 32 delimiter and punctuation characters and folds the accented
// E, A, U and C of either case to plain capitals; every other byte stays.
QByteArray NettoieChaine(const QByteArray& text);
// The same over text: the delimiters and accents all lie in the part of the
// code page that Unicode shares.
QString NettoieChaine(const QString& text);

// The text without its trailing blanks, as a character field's value reads.
QString withoutTrailingBlanks(const QString& text);
// The same over stored bytes (Windows-1252 or plain ASCII).
QByteArray withoutTrailingBlanks(const QByteArray& bytes);
std::string_view withoutTrailingBlanks(std::string_view bytes);

// True when every word of `keywords` (the first eight; a word is a run of
// bytes that are not among NettoieChaine's 32 delimiters) is found in
// `subject`: a word right after a `*` anywhere, any other word at the start
// of a word of the subject. Only a-z are folded to capitals, so accented
// letters must already agree in case. False when the keywords hold no word.
// Both texts are cp1252 bytes.
bool MotsTrouves(QByteArrayView keywords, QByteArrayView subject);

// Each byte plus (or minus) the matching key byte, the key repeated, modulo
// 256; the result stops before the first zero byte. The key must not be
// empty (std::invalid_argument).
QByteArray CrypteChaine(const QByteArray& text, const QByteArray& key);
QByteArray DecrypteChaine(const QByteArray& text, const QByteArray& key);

// Directory-search attribute bits.
enum Attribute : int {
  faReadOnly = 1,
  faHidden = 2,
  faSysFile = 4,
  faVolumeID = 8,
  faDirectory = 16,
  faArchive = 32,
  faAnyFile = 63,
};

using WalkCallback = std::function<void(const QString& path)>;

// Calls onFile with folder + "/" + name for every entry of the folder that
// matches the mask ("*", "?", case ignored; "*.*" is everything) and the
// attribute set and is not a folder, in name order. Hidden (dot) entries and
// folders are found only when the attribute set asks for them, as the
// system's search does; a missing folder gives no call.
void ListeFichiers(const QString& folder, const QString& mask, int attributes, const WalkCallback& onFile);

// The files of the folder through ListeFichiers, then each subfolder
// (hidden ones too): onFolder, then, when recurse is true, the same walk
// inside it. One trailing separator of the folder is ignored. A symbolic
// link to a folder is reported but not entered, so a loop cannot recurse.
void ParcourtDossiers(const QString& folder, const QString& mask, int attributes, bool recurse,
                      const WalkCallback& onFile, const WalkCallback& onFolder);

// The first root of the drive table under which the relative path (written
// with backslashes, case ignored) names an existing file, or an empty text.
// Direction 2 scans from the last root to the first, any other value from
// the first to the last. Roots written "A:\" or "B:\" are never probed.
QString TrouveDisque(QStringView relativePath, int direction, const DriveTable& drives);
QString TrouveDisque(QStringView relativePath, int direction);

}  // namespace velm::platform
