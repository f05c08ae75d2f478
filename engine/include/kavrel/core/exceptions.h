// The engine's exception family and its raise routines.
//
//   EKavrelExceptionQM              every failure of the engine and the loader
//   └ EKavrelNativeExceptionQM      a failing RFC library call: RFCCode()
//     └ EKavrelCustomExceptionQM    an ABAP exception of the called function
//                                   module: ID(), RFCCode() == C_RFC_EXCEPTION
//
// Messages are UTF-16; what() gives the same text in UTF-8. A message
// quotes every text it names from outside (a caller's name, the partner's
// exception ID or words) short and on one line; the partner's texts stay
// whole and unquoted in ID() and PartnerMessage().
#ifndef KAVREL_CORE_EXCEPTIONS_H
#define KAVREL_CORE_EXCEPTIONS_H

#include <exception>
#include <string>

#include "kavrel/rfc_api.h"

namespace kavrel {

class EKavrelExceptionQM : public std::exception {
 public:
  explicit EKavrelExceptionQM(std::u16string message);
  ~EKavrelExceptionQM() override;

  const std::u16string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

  // Class name as the engine reports it ("EKavrelExceptionQM", ...): the
  // server sends it to SAP callers in front of the message.
  virtual const char* ClassName() const noexcept { return "EKavrelExceptionQM"; }

 private:
  std::u16string message_;
  std::string what_;
};

class EKavrelNativeExceptionQM : public EKavrelExceptionQM {
 public:
  static EKavrelNativeExceptionQM CreateWithCode(std::u16string message, RFC_RC code) {
    return EKavrelNativeExceptionQM(std::move(message), code);
  }
  EKavrelNativeExceptionQM(std::u16string message, RFC_RC code);
  // With the partner's text whole (PartnerMessage()); `message` shows it as
  // a message may.
  EKavrelNativeExceptionQM(std::u16string message, RFC_RC code, std::u16string partnerMessage);

  RFC_RC RFCCode() const noexcept { return code_; }
  // The partner's text from the library's error information, whole and as
  // it came (line breaks, control characters); Message() shows it short and
  // on one line. Empty when the library gave none.
  const std::u16string& PartnerMessage() const noexcept { return partnerMessage_; }
  const char* ClassName() const noexcept override { return "EKavrelNativeExceptionQM"; }

 protected:
  std::u16string partnerMessage_;

 private:
  RFC_RC code_;
};

class EKavrelCustomExceptionQM : public EKavrelNativeExceptionQM {
 public:
  // Message "RFC custom exception '<id>'.", code C_RFC_EXCEPTION.
  static EKavrelCustomExceptionQM CreateWithID(std::u16string id) {
    return EKavrelCustomExceptionQM(std::move(id));
  }
  explicit EKavrelCustomExceptionQM(std::u16string id);
  // The same exception with a message of the caller's (one that says where).
  EKavrelCustomExceptionQM(std::u16string id, std::u16string message);

  // The exception's name as the partner raised it, whole and unquoted;
  // Message() quotes it short and on one line.
  const std::u16string& ID() const noexcept { return id_; }
  // The text the partner gave with the exception (a MESSAGE of the module),
  // from the library's error information, whole and unquoted; empty when it
  // gave none beyond the exception's name. Message() stays
  // "RFC custom exception '<id>'.".
  void SetPartnerMessage(std::u16string text);
  // For people: the message with the partner's text beside the
  // exception's name ("RFC custom exception 'MY_ERROR': Material 4711 is
  // locked"), or the message alone when the partner gave no text. The
  // partner's text is shown short and on one line, as Message() shows ID().
  std::u16string Description() const;
  const char* ClassName() const noexcept override { return "EKavrelCustomExceptionQM"; }

 private:
  std::u16string id_;
};

// Thrown to end an action without an error display (a refused login).
class EKavrelAbortQM : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Error actions of the error-handler chain.
enum TKavrelErrorActionQM { eaDefault, eaReRaise, eaSilence };

// The raise routines: each queues a trace line ("Kavrel error:" + text, ...)
// and throws. Almost every message of the engine goes through them.
[[noreturn]] void KavrelRaiseException(const std::u16string& message);
[[noreturn]] void KavrelRaiseNativeException(const std::u16string& message, RFC_RC code);
// The same, with the partner's text whole for PartnerMessage(); `message`
// already shows it as a message may.
[[noreturn]] void KavrelRaiseNativeException(const std::u16string& message, RFC_RC code,
                                             const std::u16string& partnerMessage);
[[noreturn]] void KavrelRaiseCustomException(const std::u16string& id);
// The same, with the partner's text that came with the exception.
[[noreturn]] void KavrelRaiseCustomException(const std::u16string& id, const std::u16string& partnerMessage);

}  // namespace kavrel

#endif  // KAVREL_CORE_EXCEPTIONS_H
