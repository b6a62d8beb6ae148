/*
 * Serves the login rules from plain fields: people() copies clientRows into a fresh in-memory
 * dataset with the clients table's layout and index tags, while the password-hash calls read and
 * write the hashes map keyed by client number.
 */
#include "testing/MemoryLoginStore.h"

#include "schema/schema.h"
#include "testing/MemoryRows.h"
#include "xbase/cdx_index.h"

namespace velm::testing {

std::unique_ptr<xbase::Dataset> MemoryLoginStore::people(const QString& tag) {
  auto list = std::make_unique<xbase::MemoryDataset>(fieldsOf("clients"));
  list->open();
  xbase::StructuralIndex::create(list->table(), schema::findTable("clients")->tags);
  for (const shell::ClientRow& r : clientRows) {
    list->append();
    const std::pair<const char*, const QString*> texts[] = {
        {"CLIENT_NUM", &r.CLIENT_NUM}, {"F_NAME", &r.F_NAME},         {"L_NAME", &r.L_NAME},
        {"EMAIL", &r.EMAIL},           {"COMPAGNY", &r.COMPAGNY},     {"COMP_NUMB", &r.COMP_NUMB},
        {"PHONE_OFFI", &r.PHONE_OFFI}, {"PHONE_EXT", &r.PHONE_EXT}};
    for (const auto& [field, value] : texts) list->setText(field, *value);
    // PASSWORD is stored as raw bytes, its length taken from the array, so embedded zero bytes are
    // kept.
    list->setField("PASSWORD", [&](xbase::Row& row, int i) {
      row.setBytes(i, std::string(r.PASSWORD.constData(), std::size_t(r.PASSWORD.size())));
    });
    list->post();
  }
  // The tag is chosen only after every row has been posted.
  list->setIndexTag(tag);
  return list;
}

std::optional<QByteArray> MemoryLoginStore::passwordHash(const QString& clientNum) {
  auto it = hashes.find(clientNum);
  if (it == hashes.end()) return std::nullopt;
  return it->second;
}

void MemoryLoginStore::setPasswordHash(const QString& clientNum, const QByteArray& hash) {
  hashes[clientNum] = hash;
}

void MemoryLoginStore::markPasswordHashed(const QString& clientNum) {
  // Every row with that number is rewritten, and an unknown number changes nothing; the hashes map
  // is left untouched.
  for (shell::ClientRow& r : clientRows)
    if (r.CLIENT_NUM == clientNum) r.PASSWORD = shell::kPasswordInHashTable;
}

}  // namespace velm::testing
