// The row conditions of RFC_READ_TABLE: a small subset of ABAP's WHERE
// syntax. Comparisons (=, EQ, <>, NE, <, LT, >, GT, <=, LE, >=, GE, LIKE,
// BETWEEN ... AND ..., IS INITIAL) of a field against a literal ('text',
// numbers), joined with AND, OR, NOT and parentheses. Field names come
// only from the table's own components; nothing is evaluated otherwise.
#ifndef RFCSIM_WHERE_CLAUSE_H
#define RFCSIM_WHERE_CLAUSE_H

#include <memory>
#include <stdexcept>
#include <string>

#include "types.h"

namespace rfcsim {

struct WhereError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WhereClause {
 public:
  // Throws WhereError for a clause it cannot read or an unknown field.
  WhereClause(const std::string& text, const Type& row);
  ~WhereClause();
  bool Matches(const Value& row) const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace rfcsim

#endif  // RFCSIM_WHERE_CLAUSE_H
