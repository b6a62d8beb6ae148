/*
 * Supplier rules over the list's dataset: saving a new supplier under an allocated number, saving
 * an edited one with a conflict check, the card's marks and close decision, the delete question,
 * and where the list returns. Saves stamp the log fields before the row is written, so they reach
 * disk with it.
 */
#include "directory/Suppliers.h"

#include "shell/core/WindowNames.h"
#include "xbase/tag_ordering.h"

namespace velm::directory {

void stampSupplier(xbase::Dataset& suppliers, const SaveStamp& stamp) {
  suppliers.setDateTime("LOG_DATE", stamp.when);
  suppliers.setText("LOG_CREATE", stamp.computer);
  suppliers.setText("LOG_NAME", stamp.user);
}

schema::RuleResult<QString> saveNewSupplier(xbase::Dataset& suppliers, const SaveStamp& stamp) {
  return schema::attempt([&] {
    stampSupplier(suppliers, stamp);
    // This copy, taken after stamping, is what appendNext writes under the new SUP_NUM.
    xbase::Row row = suppliers.current();
    xbase::Table& t = suppliers.table();
    auto source = xbase::TagKeySource::over(t, "SUP_NUM", "SUP_NUM");
    const QString number = QString::fromStdString(
        xbase::KeyAllocator(t, "SUP_NUM", source.get(), kSupplierNumberDigits).appendNext(row));
    // The insert buffer is written: drop it and stand on the row as posted.
    suppliers.cancel();
    // Refresh and locate by the returned number bring the dataset onto the appended row, and edit
    // leaves it editable.
    suppliers.refresh();
    suppliers.locate({"SUP_NUM"}, {number});
    suppliers.edit();
    return number;
  });
}

schema::RuleResult<schema::RowChanges> saveSupplier(xbase::Dataset& suppliers, schema::StoredRow& opened,
                                                    const SaveStamp& stamp) {
  return schema::saveEdited(suppliers, opened, [&] {
    stampSupplier(suppliers, stamp);
    suppliers.post();
  });
}

SupplierMarks supplierMarks(const QString& number, const QString& name) {
  // Trimmed, so whitespace-only values count as missing.
  return {number.trimmed().isEmpty(), name.trimmed().isEmpty()};
}

SupplierClose decideSupplierClose(bool modified, SupplierMarks marks) {
  // An unmodified card drops even with red marks; a modified one is refused while any mark shows.
  if (!modified) return SupplierClose::Drop;
  return marks.any() ? SupplierClose::Refuse : SupplierClose::AskSave;
}

QString supplierDeleteQuestion(const QString& name, const QString& city) {
  return QString::fromLatin1(kSupplierDeleteQuestion).arg(name.trimmed(), city.trimmed());
}

SupplierListReturn supplierListReturn(const QString& ecranAppelant) {
  namespace wn = shell::windowName;
  SupplierListReturn r;
  // SHC_REQ shows no window but resets the staff list; the email chooser reopens without keeping
  // the table.
  if (ecranAppelant == QLatin1String(wn::ClientRequestNew)) {
    r.show = wn::ClientRequestNew;
    r.keepTable = true;
  } else if (ecranAppelant == QLatin1String(wn::Shc1er)) {
    r.show = wn::Shc1er;
    r.keepTable = true;
  } else if (ecranAppelant == QLatin1String(wn::SHC_REQ)) {
    r.refreshStaff = true;
    r.keepTable = true;
  } else if (ecranAppelant == QLatin1String(wn::EmailSelect)) {
    r.show = wn::frmMessageEditor;
    r.reopenChooser = true;
  } else if (ecranAppelant == QLatin1String(wn::AdminSeeRequestDet)) {
    r.show = wn::AdminSeeRequestDet;
  } else {
    // "Main", "Supplier", or a caller that left nothing usable: the menu,
    // so that closing never strands the user without a window.
    r.show = wn::Main;
  }
  return r;
}

}  // namespace velm::directory
