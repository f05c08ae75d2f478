// C interface of the SAP RFC library as the engine binds it at run time.
//
// This header is the one seam between the engine and the library: the engine
// resolves every entry point below with dlsym (name + "U"; the plain name in
// the 8-bit-character build) into the typed function pointers declared at the
// end, and the stand-in library of this project (rfcsim/) implements the same
// entry points. Records are laid out
// naturally for the platform (64-bit here); the static_asserts pin every size
// the engine relies on, so a change shows up at compile time on both sides.
//
// Written from the engine's own needs: nothing here is taken from a vendor
// header.
#ifndef KAVREL_RFC_API_H
#define KAVREL_RFC_API_H

#include <cstddef>
#include <cstdint>

extern "C" {

// Character type of the library's text arguments, the one place where the
// two builds differ in width: 16-bit characters against librfc32u.so, and,
// with KAVREL_SAP_UC_8BIT defined to 1 (the engine kavrel_engine_8bit), one
// byte per character against librfc32.so.
#if defined(KAVREL_SAP_UC_8BIT) && KAVREL_SAP_UC_8BIT
typedef char SAP_UC;
// Bytes per character of SAP_UC, for preprocessor checks (generated
// wrapper units refuse to compile against another width).
#define KAVREL_SAP_UC_SIZE 1
#else
typedef char16_t SAP_UC;
#define KAVREL_SAP_UC_SIZE 2
#endif
typedef SAP_UC rfc_char_t;
static_assert(sizeof(SAP_UC) == KAVREL_SAP_UC_SIZE, "KAVREL_SAP_UC_SIZE must match SAP_UC");

// A connection. Handles are 32-bit unsigned values; 0 means none.
typedef std::uint32_t RFC_HANDLE;

// An internal table of the library; null means none.
typedef void* ITAB_H;

// Type code of a value: an elementary RFCTYPE_* code or the handle of an
// installed structure (codes from _RFCTYPE_max_value upwards).
typedef std::uint32_t RFC_TYPEHANDLE;

// ---------------------------------------------------------------------------
// Return codes

// The underlying type is fixed so that a code beyond the named ones (a
// newer library) is still a valid value.
typedef enum RFC_RC : int {
  RFC_OK = 0,
  RFC_FAILURE = 1,
  RFC_EXCEPTION = 2,
  RFC_SYS_EXCEPTION = 3,
  RFC_CALL = 4,
  RFC_INTERNAL_COM = 5,
  RFC_CLOSED = 6,
  RFC_RETRY = 7,
  RFC_NO_TID = 8,
  RFC_EXECUTED = 9,
  RFC_SYNCHRONIZE = 10,
  RFC_MEMORY_INSUFFICIENT = 11,
  RFC_VERSION_MISMATCH = 12,
  RFC_NOT_FOUND = 13,
  RFC_CALL_NOT_SUPPORTED = 14,
  RFC_NOT_OWNER = 15,
  RFC_NOT_INITIALIZED = 16,
  RFC_SYSTEM_CALLED = 17,
  RFC_INVALID_HANDLE = 18,
  RFC_INVALID_PARAMETER = 19,
  RFC_CANCELED = 20,
  RFC_CONVERSION = 21,
  RFC_INVALID_PROTOCOL = 22,
  RFC_TIMEOUT = 23,
} RFC_RC;

// The engine's names for the same codes.
enum : int {
  C_RFC_OK = RFC_OK,
  C_RFC_FAILURE = RFC_FAILURE,
  C_RFC_EXCEPTION = RFC_EXCEPTION,
  C_RFC_SYS_EXCEPTION = RFC_SYS_EXCEPTION,
  C_RFC_CALL = RFC_CALL,
  C_RFC_INTERNAL_COM = RFC_INTERNAL_COM,
  C_RFC_CLOSED = RFC_CLOSED,
  C_RFC_RETRY = RFC_RETRY,
  C_RFC_NO_TID = RFC_NO_TID,
  C_RFC_EXECUTED = RFC_EXECUTED,
  C_RFC_SYNCHRONIZE = RFC_SYNCHRONIZE,
  C_RFC_MEMORY_INSUFFICIENT = RFC_MEMORY_INSUFFICIENT,
  C_RFC_VERSION_MISMATCH = RFC_VERSION_MISMATCH,
  C_RFC_NOT_FOUND = RFC_NOT_FOUND,
  C_RFC_CALL_NOT_SUPPORTED = RFC_CALL_NOT_SUPPORTED,
  C_RFC_NOT_OWNER = RFC_NOT_OWNER,
  C_RFC_NOT_INITIALIZED = RFC_NOT_INITIALIZED,
  C_RFC_SYSTEM_CALLED = RFC_SYSTEM_CALLED,
  C_RFC_INVALID_HANDLE = RFC_INVALID_HANDLE,
  C_RFC_INVALID_PARAMETER = RFC_INVALID_PARAMETER,
  C_RFC_CANCELED = RFC_CANCELED,
  C_RFC_CONVERSION = RFC_CONVERSION,
  C_RFC_INVALID_PROTOCOL = RFC_INVALID_PROTOCOL,
  C_RFC_TIMEOUT = RFC_TIMEOUT,
};

// ---------------------------------------------------------------------------
// Elementary type codes. Codes 28 to 30 exist from library version 60 on; a
// library below 60 counts every code from 28 upwards as a structure handle.

enum : RFC_TYPEHANDLE {
  RFCTYPE_CHAR = 0,
  RFCTYPE_DATE = 1,
  RFCTYPE_BCD = 2,
  RFCTYPE_TIME = 3,
  RFCTYPE_BYTE = 4,
  RFCTYPE_ITAB = 5,
  RFCTYPE_NUM = 6,
  RFCTYPE_FLOAT = 7,
  RFCTYPE_INT = 8,
  RFCTYPE_INT2 = 9,
  RFCTYPE_INT1 = 10,
  RFCTYPE_NULL = 14,
  RFCTYPE_STRUCTURE = 17,
  RFCTYPE_XMLDATA = 28,
  RFCTYPE_STRING = 29,
  RFCTYPE_XSTRING = 30,
  RFCTYPE_MAX_ELEMENTARY_46 = 28,  // _RFCTYPE_max_value below version 60
  RFCTYPE_MAX_ELEMENTARY = 31,     // _RFCTYPE_max_value from version 60
};

// ---------------------------------------------------------------------------
// Records

// One scalar or structured parameter of a call. Arrays of these end with one
// all-zero record (name == nullptr).
typedef struct RFC_PARAMETER {
  void* name;            // zero-terminated SAP_UC text, nullptr ends an array
  std::uint32_t nlen;    // name length in characters
  RFC_TYPEHANDLE type;   // type code or structure handle
  std::uint32_t leng;    // value length in bytes
  void* addr;            // value buffer; for STRING/XMLDATA a cell holding an
                         // RFC_STRING, for XSTRING an RFC_XSTRING cell
} RFC_PARAMETER;

typedef enum RFC_ITMODE {
  RFC_ITMODE_BYREFERENCE = 0,
  RFC_ITMODE_BYVALUE = 1,
  RFC_ITMODE_KEEPALIVE = 2,
} RFC_ITMODE;

// One table parameter of a call. Arrays end with one all-zero record.
typedef struct RFC_TABLE {
  void* name;            // zero-terminated SAP_UC text, nullptr ends an array
  std::uint32_t nlen;    // name length in characters
  RFC_TYPEHANDLE type;   // row type code or structure handle
  std::uint32_t leng;    // row length in bytes (the engine leaves it 0)
  ITAB_H ithandle;       // the internal table, nullptr while none
  RFC_ITMODE itmode;
  std::uint32_t newitab; // not used by the engine
} RFC_TABLE;

// Error information of the last failing call of the current thread.
typedef struct RFC_ERROR_INFO_EX {
  std::int32_t group;
  SAP_UC key[33];
  SAP_UC message[513];
} RFC_ERROR_INFO_EX;

// Attributes of an open connection: fixed, zero-padded character fields.
typedef struct RFC_ATTRIBUTES {
  SAP_UC dest[64 + 1];
  SAP_UC own_host[100 + 1];
  SAP_UC partner_host[100 + 1];
  SAP_UC systnr[2 + 1];
  SAP_UC sysid[8 + 1];
  SAP_UC client[3 + 1];
  SAP_UC user[12 + 1 + 1];
  SAP_UC language[1 + 1];
  SAP_UC trace;
  SAP_UC ISO_language[2 + 1];
  SAP_UC own_codepage[4 + 1];
  SAP_UC partner_codepage[4 + 1];
  SAP_UC rfc_role;
  SAP_UC own_type;
  SAP_UC own_rel[4 + 1];
  SAP_UC partner_type;
  SAP_UC partner_rel[4 + 1];
  SAP_UC kernel_rel[4 + 1];
  SAP_UC CPIC_convid[8 + 1];
  SAP_UC password_state;
  SAP_UC own_codepage_pcs[4 + 1];
  SAP_UC pcs[1 + 1];
  SAP_UC real_partner_codepage[4 + 1];
  SAP_UC progname[40 + 1];
  SAP_UC reserved[161];
} RFC_ATTRIBUTES;

// One component of a structure handed to RfcInstallUnicodeStructure: its
// length and offset in the layouts of 1, 2 and 4 bytes per character.
typedef struct RFC_UNICODE_TYPE_ELEMENT {
  SAP_UC* name;          // nullptr ends an element array
  RFC_TYPEHANDLE type;
  std::uint32_t decimals;
  std::uint32_t c1_length;
  std::uint32_t c1_offset;
  std::uint32_t c2_length;
  std::uint32_t c2_offset;
  std::uint32_t c4_length;
  std::uint32_t c4_offset;
} RFC_UNICODE_TYPE_ELEMENT;

// One component of a structure handed to RfcInstallStructure (the 8-bit
// build): its length and offset in the one-byte-per-character layout.
typedef struct RFC_TYPE_ELEMENT {
  char* name;            // nullptr ends an element array
  RFC_TYPEHANDLE type;
  std::uint32_t length;
  std::uint32_t decimals;
  std::uint32_t offset;
} RFC_TYPE_ELEMENT;

// A STRING or XMLDATA value: zero-terminated UTF-8 bytes owned by the
// library (RfcAllocString / RfcFreeString).
typedef char* RFC_STRING;

// An XSTRING value: a counted byte block owned by the library
// (RfcResizeXString).
typedef struct RFC_XSTRING {
  std::uint32_t length;
  unsigned char* content;
} RFC_XSTRING;

// A packed number: up to 31 digits and a sign nibble.
typedef unsigned char RFC_BCD[32];

// A transaction id: 24 characters and a terminating zero.
enum { RFC_TID_LN = 24 };
typedef SAP_UC RFC_TID[RFC_TID_LN + 1];

// The name of a function module as RfcGetName writes it.
enum { RFC_FUNCTIONNAME_LN = 30 };
typedef SAP_UC RFC_FUNCTIONNAME[RFC_FUNCTIONNAME_LN + 1];

// Process-wide hooks of the library (RfcEnvironment).
typedef void (*RFC_ERROR_HANDLER)(const SAP_UC* message);
typedef void* (*RFC_ALLOCATE)(void* old_ptr, std::size_t size);
typedef struct RFC_ENV {
  RFC_ERROR_HANDLER errorhandler;
  RFC_ALLOCATE allocate;
} RFC_ENV;

// Counters of one connection (RfcStatistic).
typedef struct SAP_RFC_STATISTIC {
  std::uint32_t no_call_receive;
  std::uint32_t no_call;
  std::uint32_t no_receive;
  std::uint32_t no_listen;
  std::uint32_t no_dispatch;
  std::uint32_t no_raise;
  std::uint64_t bytes_sent;
  std::uint64_t bytes_received;
} SAP_RFC_STATISTIC;

// Server side: the function the library calls for an installed function
// module, and the four transactional RFC callbacks. The _EX forms also get
// the connection handle.
typedef RFC_RC (*RFC_ONCALL)(RFC_HANDLE handle);
typedef int (*RFC_ON_CHECK_TID)(SAP_UC* tid);
typedef int (*RFC_ON_COMMIT)(SAP_UC* tid);
typedef void (*RFC_ON_ROLLBACK)(SAP_UC* tid);
typedef void (*RFC_ON_CONFIRM_TID)(SAP_UC* tid);
typedef int (*RFC_ON_CHECK_TID_EX)(RFC_HANDLE handle, SAP_UC* tid);
typedef int (*RFC_ON_COMMIT_EX)(RFC_HANDLE handle, SAP_UC* tid);
typedef void (*RFC_ON_ROLLBACK_EX)(RFC_HANDLE handle, SAP_UC* tid);
typedef void (*RFC_ON_CONFIRM_TID_EX)(RFC_HANDLE handle, SAP_UC* tid);

// Results of RfcConvertCharToBcd / RfcConvertBcdToChar.
enum {
  RFC_BCD_OK = 0,
  RFC_BCD_OUT_LEN_TOO_SMALL = 2,
  RFC_BCD_INVALID_CHAR = 3,
  RFC_BCD_INVALID_IN_LEN = 4,
};

// ---------------------------------------------------------------------------
// Entry points, in binding order. The library exports each as <name>U; the
// 8-bit library under the plain name, with RfcInstallStructure in the place
// of RfcInstallUnicodeStructure.

typedef RFC_HANDLE (*TKavrelOpenExQM)(rfc_char_t* connect_param, RFC_ERROR_INFO_EX* error_info);
typedef RFC_HANDLE (*TKavrelAcceptQM)(rfc_char_t** argv);
typedef void (*TKavrelCloseQM)(RFC_HANDLE handle);
typedef RFC_RC (*TKavrelCallQM)(RFC_HANDLE handle, rfc_char_t* function, RFC_PARAMETER* exporting,
                                RFC_TABLE* tables);
typedef RFC_RC (*TKavrelIndirectCallExQM)(RFC_HANDLE handle, rfc_char_t* function,
                                          RFC_PARAMETER* exporting, RFC_TABLE* tables,
                                          rfc_char_t* tid);
typedef RFC_RC (*TKavrelReceiveQM)(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                                   rfc_char_t** exception);
typedef RFC_RC (*TKavrelCallReceiveQM)(RFC_HANDLE handle, rfc_char_t* function,
                                       RFC_PARAMETER* exporting, RFC_PARAMETER* importing,
                                       RFC_TABLE* tables, rfc_char_t** exception);
typedef RFC_RC (*TKavrelGetAttributesQM)(RFC_HANDLE handle, RFC_ATTRIBUTES* attributes);
typedef int (*TKavrelLastErrorExQM)(RFC_ERROR_INFO_EX* error_info);
typedef void (*TKavrelEnvironment_prcQM)(RFC_ENV* new_env);
typedef int (*TKavrelConvertCharToBCDQM)(rfc_char_t* in, std::uint32_t in_len, int* pdecs,
                                         unsigned char* out, std::uint32_t out_len);
typedef int (*TKavrelConvertBCDToCharQM)(unsigned char* in, std::uint32_t in_len, int decs,
                                         rfc_char_t* out, std::uint32_t out_len);
typedef RFC_RC (*TKavrelInstallUnicodeStructureQM)(rfc_char_t* name,
                                                   RFC_UNICODE_TYPE_ELEMENT* elements,
                                                   std::uint32_t entries, std::uint32_t flags,
                                                   void* reserved, RFC_TYPEHANDLE* ptypehandle);
typedef RFC_RC (*TKavrelInstallStructureQM)(rfc_char_t* name, RFC_TYPE_ELEMENT* elements,
                                            std::uint32_t entries, RFC_TYPEHANDLE* ptypehandle);
typedef RFC_RC (*TKavrelListenQM)(RFC_HANDLE handle);
typedef RFC_RC (*TKavrelWaitForRequestQM)(RFC_HANDLE handle, int wtime);
typedef RFC_RC (*TKavrelCreateTransIDQM)(RFC_HANDLE handle, rfc_char_t* tid);
typedef RFC_RC (*TKavrelConfirmTransIDQM)(RFC_HANDLE handle, rfc_char_t* tid);
typedef RFC_RC (*TKavrelInstallTransactionControlQM)(RFC_ON_CHECK_TID onCheckTid,
                                                     RFC_ON_COMMIT onCommit,
                                                     RFC_ON_ROLLBACK onRollback,
                                                     RFC_ON_CONFIRM_TID onConfirmTid);
typedef RFC_RC (*TKavrelInstallTransactionControl2QM)(RFC_ON_CHECK_TID_EX onCheckTid,
                                                      RFC_ON_COMMIT_EX onCommit,
                                                      RFC_ON_ROLLBACK_EX onRollback,
                                                      RFC_ON_CONFIRM_TID_EX onConfirmTid);
typedef RFC_RC (*TKavrelInstallFunctionQM)(rfc_char_t* functionname, RFC_ONCALL f_ptr,
                                           rfc_char_t* docu);
typedef RFC_RC (*TKavrelInstallFunctionExtQM)(RFC_HANDLE handle, rfc_char_t* functionname,
                                              RFC_ONCALL f_ptr, rfc_char_t* docu);
typedef RFC_RC (*TKavrelUninstallFunctionQM)(rfc_char_t* functionname);
typedef RFC_RC (*TKavrelGetNameQM)(RFC_HANDLE handle, rfc_char_t* functionname);
typedef RFC_RC (*TKavrelGetDataQM)(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables);
typedef RFC_RC (*TKavrelSendDataQM)(RFC_HANDLE handle, RFC_PARAMETER* parameters, RFC_TABLE* tables);
typedef RFC_RC (*TKavrelRaiseQM)(RFC_HANDLE handle, rfc_char_t* exception);
typedef RFC_RC (*TKavrelRaiseTablesQM)(RFC_HANDLE handle, rfc_char_t* exception, RFC_TABLE* tables);
typedef RFC_RC (*TKavrelDispatchQM)(RFC_HANDLE handle);
typedef void (*TKavrelAbortQM)(RFC_HANDLE handle, rfc_char_t* text);
typedef ITAB_H (*TKavrelitCreateQM)(rfc_char_t* name, std::uint32_t leng, std::uint32_t occu,
                                    std::uint32_t memo);
typedef int (*TKavrelitDeleteQM)(ITAB_H itab);
typedef void* (*TKavrelitGetLineQM)(ITAB_H itab, std::uint32_t line);
typedef int (*TKavrelitCpyLineQM)(ITAB_H itab, std::uint32_t line, void* dest);
typedef int (*TKavrelitPutLineQM)(ITAB_H itab, std::uint32_t line, void* src);
typedef void* (*TKavrelitInsLineQM)(ITAB_H itab, std::uint32_t line);
typedef void* (*TKavrelitAppLineQM)(ITAB_H itab);
typedef int (*TKavrelitDelLineQM)(ITAB_H itab, std::uint32_t line);
typedef void* (*TKavrelitGupLineQM)(ITAB_H itab, std::uint32_t line);
typedef int (*TKavrelitFreeQM)(ITAB_H itab);
typedef std::uint32_t (*TKavrelitFillQM)(ITAB_H itab);
typedef std::uint32_t (*TKavrelitLengQM)(ITAB_H itab);
typedef RFC_STRING (*TKavrelAllocStringQM)(std::uint32_t size);
typedef void (*TKavrelFreeStringQM)(RFC_STRING string);
typedef RFC_RC (*TKavrelResizeXStringQM)(RFC_XSTRING* xstring, std::uint32_t length);
typedef RFC_RC (*TKavrelCancelQM)(RFC_HANDLE handle, int cancel_type);
typedef RFC_RC (*TKavrelStatisticQM)(RFC_HANDLE handle, SAP_RFC_STATISTIC* statistic);
typedef RFC_RC (*TKavoRfcExidToRfcTypeQM)(SAP_UC exid, RFC_TYPEHANDLE* type);
typedef RFC_RC (*TKavoRfcAllowStartProgram)(rfc_char_t* pname_list);

}  // extern "C"

// Sizes the engine relies on (64-bit natural layout). Character fields
// take KAVREL_SAP_UC_SIZE bytes per character: RFC_ATTRIBUTES is 1110 bytes
// in the 16-bit build and 555 in the 8-bit one, every offset halved.
static_assert(sizeof(RFC_HANDLE) == 4, "handles are 32-bit values");
static_assert(sizeof(RFC_ATTRIBUTES) == 555 * KAVREL_SAP_UC_SIZE, "RFC_ATTRIBUTES is 555 characters");
static_assert(offsetof(RFC_ATTRIBUTES, own_host) == 65 * KAVREL_SAP_UC_SIZE);
static_assert(offsetof(RFC_ATTRIBUTES, systnr) == 267 * KAVREL_SAP_UC_SIZE);
static_assert(offsetof(RFC_ATTRIBUTES, client) == 279 * KAVREL_SAP_UC_SIZE);
static_assert(offsetof(RFC_ATTRIBUTES, partner_type) == 320 * KAVREL_SAP_UC_SIZE);
static_assert(offsetof(RFC_ATTRIBUTES, partner_rel) == 321 * KAVREL_SAP_UC_SIZE);
static_assert(offsetof(RFC_ATTRIBUTES, progname) == 353 * KAVREL_SAP_UC_SIZE);
static_assert(offsetof(RFC_ATTRIBUTES, reserved) == 394 * KAVREL_SAP_UC_SIZE);
// 4 + 546 characters, rounded up to the group's alignment.
static_assert(sizeof(RFC_ERROR_INFO_EX) == (4 + KAVREL_SAP_UC_SIZE * (33 + 513) + 3) / 4 * 4);
static_assert(sizeof(RFC_BCD) == 32);
static_assert(sizeof(RFC_TID) == KAVREL_SAP_UC_SIZE * 25);
static_assert(sizeof(RFC_FUNCTIONNAME) == KAVREL_SAP_UC_SIZE * 31);
static_assert(sizeof(void*) != 8 || sizeof(RFC_PARAMETER) == 32);
static_assert(sizeof(void*) != 8 || sizeof(RFC_TABLE) == 40);
static_assert(sizeof(void*) != 8 || sizeof(RFC_UNICODE_TYPE_ELEMENT) == 40);
// Name, type, length, decimals, offset: 20 bytes with 32-bit pointers.
static_assert(sizeof(void*) != 8 || sizeof(RFC_TYPE_ELEMENT) == 24);
static_assert(sizeof(void*) != 8 || sizeof(RFC_XSTRING) == 16);

#endif  // KAVREL_RFC_API_H
