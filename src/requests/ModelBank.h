#pragma once
// The model-request bank of a service: solved requests copied out of its
// request table (code + "REQ") into its model table (code + "RES") so that
// staff facing a similar problem find how it was handled. A model keeps the
// NO1 of its request, and the request's RESOLUTION says a model of it is in
// the bank. Searching is a scan of the table in NO_DESC order with the
// keyword matcher on each OBJET: no keyword ever becomes expression text.
#include <QByteArray>
#include <QString>
#include <vector>

#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::requests {

// The service's model table ("RES") or request table ("REQ") opened on `table`
// under NO_DESC, on its first row.
enum class BankTable { Models, Requests };
// The same, throwing the engine's errors, for rules that open it inside their own catch point.
void openServiceTable(xbase::Dataset& table, const QString& folder, const QString& codeService,
                      BankTable which, const xbase::OpenOptions& options = {});
schema::Outcome openBankTable(xbase::Dataset& table, const QString& folder, const QString& codeService,
                              BankTable which, const xbase::OpenOptions& options = {});

// ---------------------------------------------------------------- search

inline constexpr int kMaxHits = 25;

struct BankHit {
  QString no1, objet;
  bool operator==(const BankHit&) const = default;
};
struct BankSearch {
  std::vector<BankHit> hits;  // at most kMaxHits, newest first
  bool limitReached = false;  // a row remained after the 25th hit
};

// True when `keywords` hold no character at all (a field of blanks is not
// empty: it holds no word and finds nothing).
bool keywordsMissing(const QString& keywords);
// The rows of the open table whose OBJET holds every keyword, both
// upper-cased in the code page first (accented letters included). Stops
// after kMaxHits hits; limitReached only when a row remains after the last
// hit, whether or not it would match.
schema::RuleResult<BankSearch> searchBank(xbase::Dataset& table, const QString& keywords);

inline constexpr char kNoKeywordText[] = "You must enter at least one key word\r\nbefore doing a search!";
inline constexpr char kTooManyHitsText[] =
    "Description is not sufficiently complete!\r\n\r\nOnly the first 25 work orders solutions\r\n"
    "corresponding to the search criteria will be displayed!";
inline constexpr char kNoModelFoundText[] =
    "No work order MODEL containing\r\nthis (these) key word(s) was found!";
inline constexpr char kNoModelFoundLabel[] = "No work order was found";
inline constexpr char kNoRequestFoundText[] =
    "No work order containing\r\nthis (these) key word(s) was found!";
inline constexpr char kNoRequestFoundLabel[] = "0 requests found";

// ---------------------------------------------------------------- the options

enum class BankOption { AllModels = 0, FindModels = 1, FindRequests = 2 };
struct OptionLook {
  const char* heading;  // the result grid's second heading
  const char* title;
  bool readOnly;       // the model window shows its row read-only
  bool silverHeading;  // else teal
  bool deleteShown;    // for the role given
};
OptionLook optionLook(BankOption option, QChar role);

// ---------------------------------------------------------------- deletion

// Directors, employees and administrators delete models.
bool canDeleteModel(QChar role);
inline constexpr char kDeleteModelQuestion[] = "Would you like to delete this model request?";

// Deletes the model `no1` (case ignored) and takes the mark off its request,
// when the request is still there. False when no such model: nothing changes.
schema::RuleResult<bool> deleteModel(xbase::Dataset& models, xbase::Dataset& requests, const QString& no1);

// The result grid's rows after hit `index` was deleted: the following rows
// move up one place and the last row is left empty, so the count is kept.
void removeHitRow(std::vector<BankHit>& rows, int index);

// ---------------------------------------------------------------- a new model

enum class NewModel { Started, AlreadyInBank };
inline constexpr char kAlreadyInBankText[] =
    "This work order is already part of model of work orders solutions!";

// The copy command: a new row appended to `models` (left unposted, in insert
// state) holding the request's fields and the detail's two texts as they
// stand. AlreadyInBank, with nothing appended, when the request is marked or
// the bank already holds its number.
schema::RuleResult<NewModel> startModel(const xbase::Dataset& request, xbase::Dataset& models,
                                        const QByteArray& descriptionRtf, const QByteArray& actionRtf);

// The answer to the quit question on a new model: Yes posts the model with
// the two texts, No drops what is pending. The request's mark then says
// whether the bank holds its model (one saved before the question stays),
// and the request is posted and put back in edit, as the detail holds it.
schema::Outcome finishNewModel(xbase::Dataset& models, xbase::Dataset& request, bool save,
                               const QByteArray& descriptionRtf, const QByteArray& actionRtf);

// Saving the model window's row: the two texts into it, posted, back in edit.
schema::Outcome saveModel(xbase::Dataset& model, const QByteArray& descriptionRtf,
                          const QByteArray& actionRtf);

inline constexpr char kSaveModelQuestion[] = "Would you like to save the\r\nmodel request before quitting?";

}  // namespace velm::requests
