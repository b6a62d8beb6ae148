// Writes the sample table `customer` the library previews: invented
// companies, addresses and numbers.
//
//   quillrep_sample DIR     writes DIR/customer.dbf
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "xbase/table.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Exit codes are 2 for a wrong argument count, 1 when writing fails and 0 once the table is
  // written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillrep_sample DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // Each row holds the five fields in the table's field order, all as text.
  static const char* const rows[][5] = {
      {"1001", "Quillfeather Diving Supply", "14 Harbour Walk", "555-201-3340", "555-201-3341"},
      {"1002", "Brightwater Sea Sports", "220 Lagoon Road", "555-318-0412", "555-318-0413"},
      {"1003", "Coral Mill Outfitters", "7 Reef Lane", "555-442-9007", "555-442-9008"},
      {"1004", "North Tide Expeditions", "88 Lighthouse Street", "555-560-1275", "555-560-1276"},
      {"1005", "Saltmarsh Snorkel Club", "3 Dune Crescent", "555-617-4480", "555-617-4481"},
      {"1006", "Kelp & Current Traders", "51 Pier Avenue", "555-733-2019", "555-733-2020"},
      {"1007", "Bluefin Travel Gear", "402 Estuary Drive", "555-845-6632", "555-845-6633"},
      {"1008", "Pebble Cove Rentals", "19 Cliffside Way", "555-902-7751", "555-902-7752"},
  };
  try {
    QDir().mkpath(dir);
    // The table has a numeric CUSTNO six wide, then four character fields 30, 30, 15 and 15 wide.
    auto t = velm::xbase::Table::create(
        QDir(dir).filePath("customer.dbf"),
        {{"CUSTNO", 'N', 6}, {"COMPANY", 'C', 30}, {"ADDR1", 'C', 30}, {"PHONE", 'C', 15}, {"FAX", 'C', 15}});
    for (const auto& r : rows) {
      velm::xbase::Row row(*t);
      // Field 0 is parsed from text and stored as a number; fields 1 to 4 are stored as text.
      row.setNumber(0, QString::fromLatin1(r[0]).toDouble());
      for (int f = 1; f < 5; ++f) row.setText(f, QString::fromLatin1(r[f]));
      t->append(row);
    }
    // Closed inside the try, so anything it throws is reported below with exit code 1.
    t->close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillrep_sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
