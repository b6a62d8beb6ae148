#pragma once
// On-line request forms: the form's service rows (formserv), its record
// (formreq), its colours, the substitution of the page and style templates,
// the writer of the form folder and the deletion of a form. No screen: the
// wizard and the list in ui/ call these.
//
// A form lives in the data folder's "Internet" folder, in a folder named by
// its three-digit number, made from the templates of the program folder's
// "Forms/Form A/".
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "schema/outcome.h"

namespace velm::exchange::forms {

// Language codes of formserv and formreq.
inline constexpr char kEnglish[] = "0000";
inline constexpr char kFrench[] = "0001";
inline constexpr char kBilingual[] = "0002";

// The template files, and the files a form folder holds.
inline constexpr char kPageFile[] = "form_velmorant.php";
inline constexpr char kStyleFile[] = "style.css";
inline constexpr char kScriptFile[] = "java.js";
inline constexpr char kRequestFile[] = "request.txt";
inline constexpr char kEnglishList[] = "en";
inline constexpr char kFrenchList[] = "fr";
// Relative to the program folder and to the data folder.
inline constexpr char kTemplateFolder[] = "Forms/Form A";
inline constexpr char kInternetFolder[] = "Internet";

// The sample texts of the page template that the writer replaces. The page
// template holds them exactly so (letter case aside).
inline constexpr char kSampleReceiveAddress[] = "velmorant.requests@example.com";
inline constexpr char kSampleErrorAddress[] = "postmaster@example.org";
inline constexpr char kSampleAddressLine[] =
    "Sample Organisation Ltd, 100 Main Street, Springfield, State (Country) ZIP 00000<br>"
    "Tel. 555-0100 Fax 555-0199";

struct Languages {
  bool english = true;
  bool french = true;
  bool frenchByDefault = false;  // of a two-language form
  bool any() const { return english || french; }
  bool both() const { return english && french; }
  // "0002" both, "0000" English only, "0001" French only.
  QString code() const;
  static Languages fromCode(const QString& lang, int defLang);
};

// A line of table services as the wizard offers it.
struct Service {
  QString code, name, company, address, city, state, country, postalCode, supplierNum;
};
// The services, in code order.
schema::RuleResult<std::vector<Service>> readServices(const QString& dataFolder);

// A formserv row.
struct ServiceRow {
  QString lang;  // kEnglish or kFrench
  QString serviceName, code, supplierNum, company, address, city, state, country, postalCode;
  QDate logDate;
  QString translation;  // as the form shows the service in that language
  QString number;       // NUM_FOAUTO
  QString description;
  QString webAddress;  // ADR_WEB, kept from a stored row
};

// The six colours as stored: "$00" and blue, green, red in hexadecimal.
struct Colours {
  QString panel1;   // VARPANEL1: the outer frame
  QString panel2;   // VARPANEL2: the page
  QString colorCo;  // VARCOLORCO: the company name
  QString color1;   // VARCOLOR1: the cells' background
  QString color2;   // VARCOLOR2: the text inside the cells
  QString label;    // VARLABEL: the labels
};
Colours defaultColours();

// A colour as its red, green and blue bytes (the rules have no Qt GUI).
struct Rgb {
  int red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A stored colour text as a colour: "$" and hexadecimal, or decimal; a value
// with its top bit set names a system colour by its low byte, and a system
// colour that does not exist, or a text that is no number, is black.
Rgb colourOf(const QString& stored);
// "#rrggbb", lower case.
QString ColorToHtml(Rgb colour);
// "$00bbggrr", lower case.
QString ColorToDelphiHex(Rgb colour);

// A formreq row.
struct FormRecord {
  std::uint32_t recno = 0;
  QString number, description, lang, path, code, company, companyNumber;
  int defLang = 0;
  Colours colours;
  bool proxy = false;
  QString proxyHost, proxyUser, proxyPort, proxyPassword;  // the password unscrambled
  int proxyType = 0;
};
// The forms in number order.
schema::RuleResult<std::vector<FormRecord>> readForms(const QString& dataFolder);
// The live formserv rows of form `number` (exact match), in table order.
schema::RuleResult<std::vector<ServiceRow>> readServiceRows(const QString& dataFolder, const QString& number);

// The service rows of a new form: for each chosen service, in the order
// chosen, an English row then a French one, as the languages say; each
// translation starts as the service's name. The number is given at writing.
std::vector<ServiceRow> newServiceRows(const std::vector<Service>& chosen, const Languages& languages,
                                       const QString& description, const QDate& today);
// The service rows of a form being modified: the stored rows of the ticked
// languages (translations, web address and description as stored, dated
// today), less those of the services removed; then, for each chosen service
// and ticked language (French first) without a stored row, a new row.
std::vector<ServiceRow> modifiedServiceRows(const std::vector<ServiceRow>& stored,
                                            const QSet<QString>& removed, const std::vector<Service>& chosen,
                                            const Languages& languages, const QString& description,
                                            const QDate& today);

// One placeholder of a template and its value.
struct Placeholder {
  QString text;
  QString value;
};
// Replaces every placeholder in one pass over `text`, letter case ignored:
// at each place the longest placeholder that matches there wins, and the
// inserted value is never searched again.
QString substitute(const QString& text, const std::vector<Placeholder>& placeholders);

// What the page template's placeholders become. `company` is the service
// row whose company and address the page shows. The company and the address
// line are HTML-escaped; the addresses go in as they are (checked first).
std::vector<Placeholder> pagePlaceholders(const QString& receiveAddress, const QString& errorAddress,
                                          const Languages& languages, const ServiceRow& company);
// The six colours of the style template and their values.
std::vector<Placeholder> stylePlaceholders(const Colours& colours);

// An address the page may carry inside a single-quoted PHP string: a plain
// name@domain with none of quote, backslash, blank, control characters, "<"
// or ">".
bool isSafeAddress(const QString& address);

// The next free form number: one more than the highest of formreq's
// NO_FORM and formserv's NUM_FOAUTO (live rows), skipping a number whose
// folder exists in "Internet"; nullopt past "999". Read without a lock: the
// writer takes it again under formserv's append lock.
schema::RuleResult<std::optional<QString>> nextFormNumber(const QString& dataFolder);

enum class Mode { New, Modify };

// Everything the wizard gathered for the writer.
struct FormRequest {
  Mode mode = Mode::New;
  QString number;  // the form modified; ignored for a new form
  QString description;
  Languages languages;
  std::vector<ServiceRow> rows;
  int currentRow = 0;   // the row whose company and address the page shows
  Service lastService;  // the last of the services chosen: formreq's code and company
  Colours colours;
};

struct Places {
  QString dataFolder;     // CheminData
  QString programFolder;  // CheminProgramme
  QString dataDrive;      // DisqueData
};

struct WrittenForm {
  QString number;
  QString folder;  // the form folder, ending with "/"
};

// Writes a form, all or nothing: the templates and addresses are checked,
// the files are made in a temporary folder of "Internet" and renamed into
// place, then the service rows are stored (the new ones before the old ones
// of a modified form are deleted) and the form's record. A new form takes
// its number under formserv's append lock, held until its rows are stored.
// A failure says which file and leaves the form as it was.
schema::RuleResult<WrittenForm> writeForm(const Places& places, const FormRequest& request,
                                          const QDateTime& now = QDateTime::currentDateTime());

// The form folder's path of formreq's EMAILEXPFO: below the data drive when
// the data folder lies on it, else whole; ends with "/".
QString storedFolderText(const QString& dataFolder, const QString& dataDrive, const QString& number);

// What deleting a form reported, in order, for the list to show.
struct DeleteReport {
  QStringList fileFailures;  // "Unable to delete file" messages
  QString folderMessage;     // "Folder was deleted!" or "Cannot delete the folder"
  bool folderDeleted = false;
};
// Deletes form `number` (formreq row `recno`): the files of its folder, the
// folder, its formserv rows, then its formreq row. The folder is touched
// only when `number` is three digits and names a real folder right in
// "Internet" (a link is neither followed nor removed); the rows go anyway.
schema::RuleResult<DeleteReport> deleteForm(const QString& dataFolder, std::uint32_t recno,
                                            const QString& number);

// Message texts.
inline constexpr char kUnableToDeleteFile[] = "%1\r\n\r\nUnable to delete file:  %2\r\n";
inline constexpr char kFolderDeleted[] = "%1\r\n\r\nFolder was deleted!\r\n";
inline constexpr char kCannotDeleteFolder[] = "Cannot delete the folder: \r\n\r\n%1\r\n";
inline constexpr char kNoNumberLeft[] =
    "The form cannot be written: every form number up to 999 is taken.\r\nDelete a form first.";
inline constexpr char kMissingTemplate[] =
    "The form cannot be written: the template file is missing:\r\n\r\n%1";
inline constexpr char kBadAddress[] =
    "The form cannot be written: this address of the mail-server settings is not a plain e-mail "
    "address:\r\n\r\n%1";
inline constexpr char kCannotWrite[] = "The form cannot be written: the file could not be written:\r\n\r\n%1";
inline constexpr char kNoServiceRow[] = "The form cannot be written: it offers no service.";

}  // namespace velm::exchange::forms
