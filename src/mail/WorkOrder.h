#pragma once
// The work order of one request as an HTML page, made from the templates
// "Demande int.htm" (to the requester) and "Demande ext.htm" (to the external
// supplier) of the local installation's report folder.
//
// The template is read once from start to end: at each place the longest
// placeholder word that stands there (any case, also inside a longer word)
// takes the next value its word has, in the order the page fills them; text
// put in is never searched again, so a value can neither take another
// value nor move one. Every plain value is HTML-escaped; rich texts come
// only through the RTF-to-HTML converter, which writes no script, event
// attribute or link. Characters outside Windows-1252 become numeric
// references, so the page stored in the mail log and the body sent are the
// same text.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "xbase/table.h"

namespace velm::shell {
struct AppState;
}

namespace velm::mail {

enum class Origin { NewRequest, StaffRequest };  // EmailOrigin "NY", "NN"
enum class Form { Internal, External };          // the compose window's form choice 0, 1

// The rows a page is made of; a missing row gives empty values.
struct WorkOrderRows {
  const xbase::RowView* request = nullptr;    // the service's REQ row
  const xbase::RowView* requester = nullptr;  // internal: the requester's clients row
  const xbase::RowView* service = nullptr;    // internal: the services row
  const xbase::RowView* supplier = nullptr;   // external: the supplier row
  const xbase::RowView* user = nullptr;       // external: the sender's own clients row
  const xbase::RowView* layout = nullptr;     // the first emailconf row in TITRE order
};

// The logged-in user's values (AppState).
struct Sender {
  QString PrenomUsager, NomUsager, CompagnieUsager, TelUsager, PosteUsager;
};

// Turns a rich-text memo into an HTML fragment; nullopt and *error on
// failure. The program's is the RTF reader's (mail/ui/MailWindows.h).
using RichTextConverter = std::function<std::optional<QString>(const QByteArray& memo, QString* error)>;

struct WorkOrderInput {
  Origin origin = Origin::StaffRequest;
  Form form = Form::Internal;
  bool french = false;  // the mail's language (the compose window's choice)
  int NoLangue = 6;     // the working language: paper folder and telephone format
  QString disqueLocal;  // root of the local installation, ending with "/"
  QByteArray message;   // the sender's message (MemoEntete), rich text
  QDateTime now;        // the footer's moment
};

struct WorkOrderPage {
  bool built = false;
  QString html;          // lines ended by CR LF
  QString error;         // why nothing was built (a missing template)
  QStringList messages;  // converter failures, shown, the page built anyway
  // The staff external variant reloads TelUsager from the user's own row.
  std::optional<QString> telUsager;
};

// Template file: DisqueLocal + "Velmor/Report/" + FR|EN + "/Letter/"|"/A4/" + name.
QString templatePath(const WorkOrderInput& in);
bool letterPaper(int noLangue);
// Ten stored digits as "(514) 555-0123" (working languages 1 and 6) or
// "01 45 55 01 23".
QString formatPhone(const QString& stored, int noLangue);
// The short date and long time formats the compose window sets for a mail's
// language.
QString mailShortDateFormat(bool french);
QString mailLongTimeFormat(bool french);

// The placeholder words and the values a page fills them with, in the
// order of the Part's replacement table; a word may occur several times.
struct Fill {
  QString word;
  QString html;  // already escaped or converted
};
QList<Fill> workOrderFills(const WorkOrderInput& in, const WorkOrderRows& rows, const Sender& sender,
                           const RichTextConverter& convert, QStringList* messages);

// One pass over `page`, as described above. `words` names every
// placeholder the scan recognises (also those no fill serves).
QString fillOnce(const QString& page, const QList<Fill>& fills, const QStringList& words);
const QStringList& placeholderWords(Form form);

WorkOrderPage buildWorkOrder(const WorkOrderInput& in, const WorkOrderRows& rows, const Sender& sender,
                             const RichTextConverter& convert);

// The variables of the work-order forms, wherever one is printed or
// previewed (the staff detail, the message editor), their names without
// case: the user's names and telephone (USER_PHOME is the forms' old
// spelling), the role letter, the organisation line, the service's company
// and name, the priority's words and, in a mail, the sender's message
// (VENTETE; nothing where `header` is absent). Another name: nothing.
QVariant workOrderVariable(const QString& name, const shell::AppState& state, const QString& priority,
                           const std::optional<QString>& header = std::nullopt);

// Characters outside Windows-1252 as "&#N;".
QString cp1252References(const QString& html);

}  // namespace velm::mail
