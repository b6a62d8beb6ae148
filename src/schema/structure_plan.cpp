/*
 * Compares a table's fields and index tags with those its definition asks for. planStructure
 * matches fields by name without case and classes each one as kept, added, dropped, widened,
 * retyped or refused. It uses isUpgrade to decide whether every value of the old field fits the
 * new definition, and a refused field keeps its old definition in the result. Tags are compared
 * through normalizeExpression, so case and blanks outside quotes do not count, and tagDifferences
 * turns each mismatch into a message.
 */
#include "schema/structure_plan.h"

#include <algorithm>
#include <cctype>

namespace velm::schema {
namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Linear scan with a case-insensitive compare; the first match wins.
const FieldDef* byName(const std::vector<FieldDef>& fields, const std::string& name) {
  for (const auto& f : fields)
    if (upper(f.name) == upper(name)) return &f;
  return nullptr;
}

bool numeric(char t) { return t == 'N' || t == 'F'; }

// Digits before the point a numeric field can show (sign included).
int integerPlaces(const FieldDef& f) { return f.decimals > 0 ? f.width - f.decimals - 1 : f.width; }

// Characters a value of `f` needs when written as text.
int textWidth(const FieldDef& f) {
  // Only I, D and L have a text form that differs from their stored width. isUpgrade calls this
  // only for N, F, I, D and L sources, so N and F fall to the default and print in exactly their
  // width.
  switch (f.type) {
    case 'I':
      return 11;  // -2147483648
    case 'D':
      return 8;  // YYYYMMDD
    case 'L':
      return 1;
    default:
      return f.width;
  }
}

}  // namespace

bool isUpgrade(const FieldDef& from, const FieldDef& to) {
  // For two numeric fields, the integer places are the width minus the decimals minus one for the
  // point. N5,0 has 5 and N8,2 has 8-2-1 = 5, which is accepted; N7,2 has only 4 and is refused.
  // Decimals may never shrink.
  if (numeric(from.type) && numeric(to.type))
    return integerPlaces(to) >= integerPlaces(from) && to.decimals >= from.decimals;
  // For the same non-numeric type, only a width that is equal or larger counts.
  if (from.type == to.type) return to.width >= from.width;
  switch (to.type) {
    case 'M':
      return from.type == 'C';
    case 'T':
      return from.type == 'D';
    case 'N':
    case 'F':
      return from.type == 'I' && integerPlaces(to) >= 11;
    case 'C':
      // A character target must hold the source's longest text form from textWidth; for example,
      // N6 into C5 is refused.
      return (numeric(from.type) || from.type == 'I' || from.type == 'D' || from.type == 'L') &&
             to.width >= textWidth(from);
    default:
      // Every other pair is refused, such as C to L, M to C or T to D.
      return false;
  }
}

// A Refused step counts here too, even though the result keeps the old field.
bool StructurePlan::changes() const {
  return std::any_of(steps.begin(), steps.end(),
                     [](const FieldStep& s) { return s.action != FieldAction::Keep; });
}

bool StructurePlan::refusals() const {
  return std::any_of(steps.begin(), steps.end(),
                     [](const FieldStep& s) { return s.action == FieldAction::Refused; });
}

StructurePlan planStructure(const std::vector<FieldDef>& current, const std::vector<FieldDef>& wanted) {
  StructurePlan plan;
  // Drops come first, in the current order, and add nothing to result.
  for (const auto& f : current)
    if (!byName(wanted, f.name)) plan.steps.push_back({FieldAction::Drop, f.name, f, {}, ""});
  for (const auto& w : wanted) {
    const FieldDef* c = byName(current, w.name);
    // to starts as the wanted definition, so a kept field takes the wanted spelling of its name.
    // For Add, from stays a default FieldDef.
    FieldStep step{FieldAction::Keep, w.name, c ? *c : FieldDef{}, w, ""};
    if (!c) {
      step.action = FieldAction::Add;
    } else if (c->type == w.type && c->width == w.width && c->decimals == w.decimals) {
      step.action = FieldAction::Keep;
    } else if (isUpgrade(*c, w)) {
      // The step is Widen when only the size grows and Retype whenever the type letter changes,
      // even for N to F of the same width.
      step.action = c->type == w.type ? FieldAction::Widen : FieldAction::Retype;
    } else {
      // The table keeps its field: the definition would lose data.
      step.action = FieldAction::Refused;
      step.to = *c;
      step.to.name = w.name;
      // The note shows both definitions as type, width and ",decimals" when decimals are non-zero,
      // for example "field WHEN stays T8: D8 would lose data".
      step.note = "field " + w.name + " stays " + std::string(1, c->type) + std::to_string(c->width) +
                  (c->decimals ? "," + std::to_string(c->decimals) : "") + ": " + std::string(1, w.type) +
                  std::to_string(w.width) + (w.decimals ? "," + std::to_string(w.decimals) : "") +
                  " would lose data";
    }
    // Every wanted field, refused ones included, lands in result in the wanted order.
    plan.result.push_back(step.to);
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

std::string normalizeExpression(const std::string& expr) {
  std::string out;
  char quote = 0;
  for (char c : expr) {
    // Inside a literal, each character is copied as it is until the same quote character closes
    // it. An unclosed quote copies the rest of the expression verbatim.
    if (quote) {
      out += c;
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
      out += c;
    } else if (c != ' ' && c != '\t') {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// Names compare without case, key and FOR expressions compare after normalizing, and both flags
// must match exactly.
bool sameTag(const TagDef& a, const TagDef& b) {
  return upper(a.name) == upper(b.name) && normalizeExpression(a.key) == normalizeExpression(b.key) &&
         normalizeExpression(a.forExpr) == normalizeExpression(b.forExpr) && a.unique == b.unique &&
         a.descending == b.descending;
}

std::vector<std::string> tagDifferences(const std::vector<TagDef>& current,
                                        const std::vector<TagDef>& wanted) {
  std::vector<std::string> out;
  auto find = [](const std::vector<TagDef>& tags, const std::string& name) -> const TagDef* {
    for (const auto& t : tags)
      if (upper(t.name) == upper(name)) return &t;
    return nullptr;
  };
  // Messages come in wanted order first, then the tags of current that wanted lacks, in current
  // order.
  for (const auto& w : wanted) {
    const TagDef* c = find(current, w.name);
    if (!c)
      out.push_back("tag " + w.name + " is missing");
    else if (!sameTag(*c, w))
      out.push_back("tag " + w.name + " differs");
  }
  for (const auto& c : current)
    if (!find(wanted, c.name)) out.push_back("tag " + c.name + " is not in the definition");
  return out;
}

}  // namespace velm::schema
