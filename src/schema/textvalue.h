#pragma once
// Character values of the rows the program writes itself (the seeded and the
// demo rows): text in the tables' code page, bytes as they are.
#include <QString>
#include <string>

#include "platform/cp1252.h"
#include "xbase/expr.h"

namespace velm::schema::written {

inline xbase::Value text(const QString& s) { return xbase::Value::character(cp1252::fromUnicodeStd(s)); }
inline xbase::Value text(const std::string& s) { return xbase::Value::character(s); }
inline xbase::Value text(const char* s) { return xbase::Value::character(s); }

}  // namespace velm::schema::written
