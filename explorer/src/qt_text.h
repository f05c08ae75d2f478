// Text between the engine (UTF-16 std::u16string) and Qt (QString), for the
// explorer's sources. One definition for the whole program: file-local
// copies would clash when the build compiles several sources as one.
#ifndef KAVREL_EXPLORER_QT_TEXT_H
#define KAVREL_EXPLORER_QT_TEXT_H

#include <QString>
#include <string>

namespace kavrel::explorer_text {

inline QString Q(const std::u16string& AText) { return QString::fromStdU16String(AText); }
inline std::u16string U16(const QString& AText) { return AText.toStdU16String(); }

}  // namespace kavrel::explorer_text

#endif  // KAVREL_EXPLORER_QT_TEXT_H
