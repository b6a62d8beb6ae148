#pragma once
// The receipt an arriving item carries, so that a repeat of its work is
// harmless: a request line keeps the unique id of its mail and its line
// number from the moment the messenger reads it; its Import row keeps that
// receipt, and the request made from it records it. Whoever finds the
// receipt already stored makes nothing a second time.
//
// A receipt is ten characters of [0-9A-Za-z] (a digest of what it stands
// for), so that it fits fields the tables had free: Import ORDER, the
// request's INT_NO_REQ. Rows without one (older rows, rows typed by hand)
// are left as they are.
#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace velm::schema {

// Import: the receipt of the row; the request made from it, "<service code>
// <request number>", written before that request is committed.
inline constexpr char kImportReceiptField[] = "ORDER";
inline constexpr char kImportMadeField[] = "OFFICE_NAM";
// The request: the receipt of the Import row it was made from.
inline constexpr char kRequestReceiptField[] = "INT_NO_REQ";

inline constexpr int kReceiptLength = 10;

namespace detail {
inline QByteArray receiptOfBytes(const unsigned char* bytes) {
  static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  QByteArray out(kReceiptLength, '0');
  // 8 bytes give 64 bits; ten digits of base 62 hold 59.5 of them.
  quint64 v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[i];
  for (int i = 0; i < kReceiptLength; ++i) {
    out[i] = alphabet[v % 62];
    v /= 62;
  }
  return out;
}
}  // namespace detail

// The receipt of line `line` (counted from 1) of the mail known by `mailKey`
// (its unique id, else its Message-ID or body hash, each with its kind).
inline QByteArray lineReceipt(const QByteArray& mailKey, int line) {
  const QByteArray digest = QCryptographicHash::hash(mailKey + '\n' + QByteArray::number(line),
                                                     QCryptographicHash::Sha256);
  return detail::receiptOfBytes(reinterpret_cast<const unsigned char*>(digest.constData()));
}

// A receipt of its own for a row that came without one.
inline QByteArray newReceipt() {
  unsigned char bytes[8];
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(QRandomGenerator::system()->generate());
  return detail::receiptOfBytes(bytes);
}

}  // namespace velm::schema
