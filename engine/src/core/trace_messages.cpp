/*
 * Turns trace messages into fixed-column text lines. A plain message takes its wall time and
 * thread ID when it is built, and prints them with a type letter and its text. A technical message
 * adds columns for object class and object ID. The tracer's own notices print a label, the text
 * and the time. Each class gives a header line with the same column widths, for the writer to put
 * above a run of that class.
 */
#include "kavrel/core/trace_messages.h"

#include <cstdio>

#include "kavrel/platform/text.h"

namespace kavrel {

namespace detail {

// Widths count char16_t units. A longer text comes back whole, not cut, so the columns after it
// shift on that line. For example, "1234" at width 9 gets five trailing spaces.
std::u16string PadRight(std::u16string_view text, std::size_t width) {
  std::u16string out(text);
  if (out.size() < width) out.append(width - out.size(), u' ');
  return out;
}

}  // namespace detail

using detail::PadRight;

// Time and thread are read on the constructing thread, so they show the producer, not when the
// writer later formats the line.
TKavrelTracerMsgQM::TKavrelTracerMsgQM(std::u16string msgText, TKavrelTraceMessageTypeQM msgType)
    : FMsgTime(KavrelWallTime()),
      FThreadID(KavrelCurrentThreadId()),
      FMsgType(msgType),
      FMsgText(std::move(msgText)) {}

TKavrelTracerMsgQM::~TKavrelTracerMsgQM() = default;

std::u16string TKavrelTracerMsgQM::DateTimeText() const {
  const TKavrelLocalTimeQM t = MsgDateTime();
  char buffer[40];
  // The formatted stamp is 23 characters, which fits the buffer and the 24-character DateTime
  // column.
  std::snprintf(buffer, sizeof buffer, "%04d.%02d.%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return FromUtf8(buffer);
}

std::u16string TKavrelTracerMsgQM::TypeLetter() const {
  // Every type other than warning or error, including information, prints as "I".
  switch (FMsgType) {
    case mtWarningQM: return u"W";
    case mtErrorQM: return u"E";
    default: return u"I";
  }
}

// Columns are padded by characters, not bytes, so texts beyond ASCII keep
// the fixed width.
std::u16string TKavrelTracerMsgQM::MsgAsTraceLine() const {
  return PadRight(DateTimeText(), 24) + u" " + PadRight(IntToStr(FThreadID), 9) + u" " +
         PadRight(TypeLetter(), 5) + u" " + FMsgText;
}

std::u16string TKavrelTracerMsgQM::MsgAsTraceHeaderLine() const {
  return PadRight(u"DateTime", 24) + u" " + PadRight(u"Thread", 9) + u" " + PadRight(u"Type", 5) +
         u" " + u"Msg Text";
}

TKavrelTracerTechMsgQM::TKavrelTracerTechMsgQM(std::u16string objClassName, std::u16string objID,
                                               std::u16string msgText,
                                               TKavrelTraceMessageTypeQM msgType)
    : TKavrelTracerMsgQM(std::move(msgText), msgType),
      FObjClassName(std::move(objClassName)),
      FObjID(std::move(objID)) {}

std::u16string TKavrelTracerTechMsgQM::MsgAsTraceLine() const {
  // The widths 32 and 20 must match the header below, or the columns no longer line up under their
  // titles.
  return PadRight(DateTimeText(), 24) + u" " + PadRight(IntToStr(FThreadID), 9) + u" " +
         PadRight(TypeLetter(), 5) + u" " + PadRight(FObjClassName, 32) + u" " +
         PadRight(FObjID, 20) + u" " + FMsgText;
}

std::u16string TKavrelTracerTechMsgQM::MsgAsTraceHeaderLine() const {
  return PadRight(u"DateTime", 24) + u" " + PadRight(u"Thread", 9) + u" " + PadRight(u"Type", 5) +
         u" " + PadRight(u"Object Class", 32) + u" " + PadRight(u"Object ID", 20) + u" " + u"Msg Text";
}

namespace detail {

std::u16string TKavrelTracerMsgTracerInternalQM::MsgAsTraceLine() const {
  // The time goes last, in parentheses, instead of in the DateTime column.
  return PadRight(u"Tracer", 15) + u" " + FMsgText + u" (" + DateTimeText() + u")";
}

std::u16string TKavrelTracerMsgTracerInternalQM::MsgAsTraceHeaderLine() const {
  // 64 dashes padded to 60 stay 64 long, since PadRight only lengthens.
  return PadRight(std::u16string(64, u'-'), 60);
}

}  // namespace detail

}  // namespace kavrel
