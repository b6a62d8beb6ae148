#pragma once
// Internet requests (rows of table Import, written by the messenger) moved
// into a service's request table: the requester is found among the known
// people and his company among the customer companies, or both are
// created, and one request is appended per row.
//
// Each Import row is locked, read again and deleted once its request is
// written, and stays locked until that deletion reaches the disk (where
// saves are synced, a batch at a time, the requests before the
// deletions), so two workstations transferring the same rows write each
// request once, and a transfer stopped half-way leaves the rows it did not
// write. A row another workstation holds is waited for only once the rows
// in hand are committed, so two transfers taking the rows in different
// orders never wait for each other. The request keeps the receipt of its Import row (schema/receipt.h),
// and the row the number of its request until it is deleted: a row whose
// request a transfer cut short had made already is deleted, not made again. A row whose DATE is not a valid date and time is refused
// before anything is created for it, and stays in Import to be corrected.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "schema/outcome.h"

namespace velm::exchange {

inline constexpr char kDateNotValidMessage[] = "Sorry, the %s date is not valid!\r\n";
inline constexpr char kNothingSelectedMessage[] =
    "Select the Internet requests before transferring them\r\nto the Velmorant database.";
inline constexpr char kDeleteQuestion[] =
    " WARNING! All work orders will be deleted without the possibility of restoring them.\r\n\r\n Would you "
    "still like to proceed with the deletion of these work orders?\r\n";
// LOG_COMPUT of the people a transfer creates.
inline constexpr char kInternetComputer[] = "Internet";

// What a transfer did, filled as it goes (a fault half-way still says what
// was written).
struct TransferReport {
  QStringList numbers;                     // NO1 of each request written, in order
  std::vector<std::uint32_t> transferred;  // Import records written (deleted from Import), in order
  QStringList refusals;                    // the message of each refused row
  std::vector<std::uint32_t> kept;         // Import records refused (still there)
  std::vector<std::uint32_t> gone;         // selected records another station took
  // Records whose request an earlier transfer, cut short, had made: deleted
  // from Import, not made again; and the numbers of those requests.
  std::vector<std::uint32_t> alreadyMade;
  QStringList numbersMadeBefore;
  int companiesCreated = 0, clientsCreated = 0;
};

// A telephone as people type it ("1-800-555-0199 x12", "(418) 555-0101
// poste 3"): the number cleaned by NettoieChaine, without the prefix "1" of
// an eleven-digit North American number; the extension after "x", "ext",
// "poste" or "#", cleaned too.
struct Telephone {
  QByteArray number, extension;
  bool typed = false;           // something other than blanks was typed
  bool extensionTyped = false;  // the same, of an extension typed in a field of its own
};
Telephone splitTelephone(const QByteArray& typed);
// `t` with the extension typed in a field of its own (cleaned by
// NettoieChaine); empty when the telephone gives none, or the same one.
// Otherwise why the two cannot be stored together, `source` naming that
// field ("the request", "its own column").
QString addTypedExtension(Telephone& t, const QByteArray& typedExtension, const QString& source);
// Why `t` cannot be stored in a number field of `numberWidth` and an
// extension field of `extensionWidth` (0: the table has none): something
// typed without a number ("#", "x12", "poste 22"), a number or an extension
// that is not digits ("poste22", "ab#"), or longer than its field. Empty
// when it can (a telephone left blank can).
QString telephoneProblem(const Telephone& t, int numberWidth, int extensionWidth);
inline constexpr char kTelephoneRefusedMessage[] =
    "Sorry, the request of %1 is not transferred: the telephone \"%2\" cannot be stored (%3).\r\n"
    "Correct it in the request and transfer it again.";

// The date and time of an Import DATE text ("yyyy-mm-dd hh:mm" by
// position); invalid when the date or the time (hour 0-23, minute 0-59) is
// not valid.
QDateTime importDateTime(const QString& date);

// The request's DESCRIPTIO (rich text) made from Import's plain DESCRIPT;
// the windows give rtf::fromPlainText, which needs Qt's text documents.
using DescriptionWriter = std::function<QByteArray(const QString& plain)>;

// Transfers the Import records `selection` (record numbers, in selection
// order) of service `codeService` into its request table in `folder`.
// `now` stamps the people created; `step` is called after each row.
// Records of another service are left alone.
schema::Outcome transferRequests(const QString& folder, const QString& codeService,
                                 const std::vector<std::uint32_t>& selection, const QDateTime& now,
                                 const DescriptionWriter& description, TransferReport& report,
                                 const std::function<void()>& step = {});

// Every Import row of `codeService`, in the order they were received.
schema::RuleResult<std::vector<std::uint32_t>> importRowsOf(const QString& folder,
                                                            const QString& codeService);

// Transfers every Import row of `codeService` as of now, in the order
// received.
schema::RuleResult<TransferReport> transferAllRequests(const QString& folder, const QString& codeService,
                                                       const DescriptionWriter& description);

// "Service :  " + name + ",  " + company of the service (case-insensitive
// code); the name and company are empty when there is no such service.
schema::RuleResult<QString> servicePanelText(const QString& folder, const QString& codeService);

// ---- one Import row, as the edit dialog reads and writes it

// The fields the dialog edits, DESCRIPT (plain text) last.
inline constexpr const char* kEditedFields[] = {"L_NAME",     "F_NAME",    "TITRE", "COMPAGNY", "ADRESS",
                                                "OFFICE_NUM", "CITY",      "ETAT",  "COUNTRY",  "CP",
                                                "PHONE_OFFI", "PHONE_EXT", "EMAIL", "OBJET",    "DESCRIPT"};
// The most the edit dialog edits; a longer description (the web form takes
// 30,000 characters) is shown read-only and kept whole.
inline constexpr int kDescriptionLimit = 10000;
// The notice of a description typed past the limit, in the working language.
inline constexpr char kDescriptionTooLongMessage[] =
    "La case mémo est contient trop de caractères. Elle sera tronqué à 10k ";
inline constexpr char kDescriptionTooLongMessageEn[] =
    "The description holds too many characters. It will be cut to 10,000 characters.";
inline constexpr char kDescriptionReadOnlyMessage[] =
    "Cette description dépasse les 10 000 caractères que cette fenêtre modifie : elle est affichée en "
    "lecture seule et gardée entière.";
inline constexpr char kDescriptionReadOnlyMessageEn[] =
    "This description is longer than the 10,000 characters this window edits: it is shown read-only and "
    "kept whole.";
inline constexpr char kRowGoneMessage[] =
    "This request was transferred or deleted meanwhile.\r\nYour changes are not kept.";

struct ImportRequest {
  QStringList values;            // in the order of kEditedFields; DESCRIPT as plain text unless it is RTF
  QString date;                  // DATE, shown only
  QByteArray descriptionMemo;    // DESCRIPT as stored (plain Windows-1252 or RTF)
  bool keepDescription = false;  // a save leaves DESCRIPT as stored
};
schema::RuleResult<ImportRequest> readImportRow(const QString& folder, std::uint32_t recno);
// Writes the edited values onto the row, read again under its lock (each
// short field cut to its width; DESCRIPT whole, as RTF when Windows-1252
// cannot hold it, or left alone when keepDescription). False when the row
// is gone (transferred or deleted meanwhile): nothing is written.
schema::RuleResult<bool> saveImportRow(const QString& folder, std::uint32_t recno,
                                       const ImportRequest& request);

// Deletes the Import records `selection`; a record gone already is passed.
schema::Outcome deleteImportRows(const QString& folder, const std::vector<std::uint32_t>& selection);

}  // namespace velm::exchange
