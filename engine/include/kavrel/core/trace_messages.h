// Trace messages: what any thread hands to the tracer. Each message takes
// its time stamp (a raw wall-clock instant) and thread id when it is
// created; the local time and the text of its line are worked out later, on
// the tracer's own thread.
#ifndef KAVREL_CORE_TRACE_MESSAGES_H
#define KAVREL_CORE_TRACE_MESSAGES_H

#include <cstdint>
#include <string>

#include "kavrel/platform/system.h"

namespace kavrel {

enum TKavrelTraceMessageTypeQM { mtInformationQM, mtWarningQM, mtErrorQM };

// A plain message: date, thread, type, text.
class TKavrelTracerMsgQM {
 public:
  TKavrelTracerMsgQM(std::u16string msgText, TKavrelTraceMessageTypeQM msgType);
  virtual ~TKavrelTracerMsgQM();
  TKavrelTracerMsgQM(const TKavrelTracerMsgQM&) = delete;
  TKavrelTracerMsgQM& operator=(const TKavrelTracerMsgQM&) = delete;

  virtual std::u16string MsgAsTraceLine() const;
  virtual std::u16string MsgAsTraceHeaderLine() const;

  // The creation time in local time.
  TKavrelLocalTimeQM MsgDateTime() const { return KavrelLocalTimeOf(FMsgTime); }
  const TKavrelWallTimeQM& MsgTime() const { return FMsgTime; }
  std::uint32_t ThreadID() const { return FThreadID; }
  TKavrelTraceMessageTypeQM MsgType() const { return FMsgType; }
  const std::u16string& MsgText() const { return FMsgText; }

 protected:
  // "yyyy.mm.dd hh:nn:ss:zzz"
  std::u16string DateTimeText() const;
  // "I", "W" or "E"
  std::u16string TypeLetter() const;

  TKavrelWallTimeQM FMsgTime;
  std::uint32_t FThreadID;
  TKavrelTraceMessageTypeQM FMsgType;
  std::u16string FMsgText;
};

// A message about an engine object: adds its class and id columns.
class TKavrelTracerTechMsgQM : public TKavrelTracerMsgQM {
 public:
  TKavrelTracerTechMsgQM(std::u16string objClassName, std::u16string objID, std::u16string msgText,
                         TKavrelTraceMessageTypeQM msgType);

  std::u16string MsgAsTraceLine() const override;
  std::u16string MsgAsTraceHeaderLine() const override;

  const std::u16string& ObjClassName() const { return FObjClassName; }
  const std::u16string& ObjID() const { return FObjID; }

 protected:
  std::u16string FObjClassName;
  std::u16string FObjID;
};

namespace detail {

// The tracer's own notices ("started", "stopped", "terminated").
class TKavrelTracerMsgTracerInternalQM : public TKavrelTracerMsgQM {
 public:
  using TKavrelTracerMsgQM::TKavrelTracerMsgQM;
  std::u16string MsgAsTraceLine() const override;
  std::u16string MsgAsTraceHeaderLine() const override;
};

// Pads text on the right to width characters (UTF-16 units); longer text
// is kept whole.
std::u16string PadRight(std::u16string_view text, std::size_t width);

}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_CORE_TRACE_MESSAGES_H
