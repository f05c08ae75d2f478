// What the bound RFC library knows of types, which the type maps
// (data_types.h) follow: its version and its highest elementary type code.
// The loader sets both when it binds a library; they keep their values after
// an unload.
#ifndef KAVREL_TYPES_LIBRARY_LEVEL_H
#define KAVREL_TYPES_LIBRARY_LEVEL_H

namespace kavrel {

extern int FKavrelLibVersion;   // 46 without a version section
extern int _RFCTYPE_max_value;  // 28 below version 60, else 31

}  // namespace kavrel

#endif  // KAVREL_TYPES_LIBRARY_LEVEL_H
