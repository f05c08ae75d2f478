// Which data types hold characters: their lengths count characters, and a
// record gives them one or two bytes per character by the library's width.
#ifndef KAVREL_SRC_CONN_CHAR_LIKE_H
#define KAVREL_SRC_CONN_CHAR_LIKE_H

#include "kavrel/types/data_types.h"

namespace kavrel::detail {

inline bool IsCharLike(TKavrelDataTypeQM type) {
  return type == dtCharQM || type == dtDateQM || type == dtTimeQM || type == dtNumQM;
}

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_CONN_CHAR_LIKE_H
