// The texts of the engine's errors that its headers name in their "Throws"
// lines: one constant per message, used where the message is raised, so
// that a reader finds each raise from the header and each header from the
// raise. Texts with %s / %d go through Format. A %s that stands for a
// caller's name or value takes QuotedText of it (kavrel/platform/text.h),
// which brings its own quotes and keeps a long text short.
#ifndef KAVREL_CORE_MESSAGES_H
#define KAVREL_CORE_MESSAGES_H

namespace kavrel {

// --- objects and lists ----------------------------------------------------------
inline constexpr char16_t KavrelMsgCannotAssign[] =
    u"Cannot assign object of class '%s' to object of class '%s'.";
inline constexpr char16_t KavrelMsgCannotAddToList[] =
    u"Cannot add object of class '%s' to list of class '%s'.\r\nExpecting class '%s'.";

// --- fields, parameters, tables ------------------------------------------------
inline constexpr char16_t KavrelMsgFieldNotInList[] = u"To get RFC data, field must be in list.";
inline constexpr char16_t KavrelMsgFieldNotDefined[] = u"Field %s is not completely defined.";
inline constexpr char16_t KavrelMsgFieldTypeUnsupported[] = u"Field %s is of an unsupported or unknown data type.";
inline constexpr char16_t KavrelMsgFieldListEmpty[] = u"Field list is empty.";
inline constexpr char16_t KavrelMsgFieldNotFound[] = u"Field with name %s was not found.";
inline constexpr char16_t KavrelMsgParameterNotFound[] = u"Parameter with name %s was not found.";
inline constexpr char16_t KavrelMsgTableNotFound[] = u"Table with name %s was not found.";
// A lookup by name on a function that has no interface yet.
inline constexpr char16_t KavrelMsgNotPreparedNotFound[] =
    u"%s with name %s was not found: function %s is not prepared (SetPrepared reads its interface).";
inline constexpr char16_t KavrelMsgTableMustBeInactive[] = u"Table must be inactive to perform operation.";
inline constexpr char16_t KavrelMsgTableMustBeBrowsing[] = u"Table must be in browsing state to perform operation.";
inline constexpr char16_t KavrelMsgTableNotOpen[] =
    u"Table %s is not open: it must be opened (Open) before its rows are read or changed.";
inline constexpr char16_t KavrelMsgFunctionTableNotOpen[] =
    u"Table %s of function %s is not open: it must be opened (Open) before its rows are read or changed.";
inline constexpr char16_t KavrelMsgTableMustBeEditing[] =
    u"Table must be in editing/inserting state to perform operation.";
inline constexpr char16_t KavrelMsgTableMustNotBeEditing[] = u"Table must not be in editing state to perform operation.";
inline constexpr char16_t KavrelMsgTableReadOnly[] = u"Table is read only.";

// --- connections and connected objects -----------------------------------------
inline constexpr char16_t KavrelMsgConnectionMustBeInactive[] =
    u"To perform this operation the connection must be inactive.";
inline constexpr char16_t KavrelMsgConnectionMustBeActive[] = u"To perform this operation the connection must be active.";
inline constexpr char16_t KavrelMsgConnectionUndefined[] = u"Connection for RFC object %s is undefined.";
inline constexpr char16_t KavrelMsgMustBeUnprepared[] = u"RFC object %s must be unprepared.";
inline constexpr char16_t KavrelMsgMustBePrepared[] = u"RFC object %s must be prepared.";
inline constexpr char16_t KavrelMsgServerFunctionNotFound[] = u"Server function %s was not found.";

// --- functions --------------------------------------------------------------------
inline constexpr char16_t KavrelMsgParameterClassUnsupported[] =
    u"Parameter class %s in parameters description is unsupported.";
inline constexpr char16_t KavrelMsgParameterTypeUnsupported[] =
    u"Parameter %s is of an unsupported or unknown data type.";
inline constexpr char16_t KavrelMsgTransactionRequired[] =
    u"Transactional function must be executed within a transaction.";

// --- client connections and aliases --------------------------------------------
inline constexpr char16_t KavrelMsgTransactionMustBeStarted[] =
    u"To perform this operation the connection must have started a transaction.";
inline constexpr char16_t KavrelMsgTransactionMustNotBeStarted[] =
    u"To perform this operation the connection must not have started a transaction.";
inline constexpr char16_t KavrelMsgTransactionIdMalformed[] =
    u"%s is not a transaction ID: a transaction ID has 24 hexadecimal characters (0-9, A-F).";
inline constexpr char16_t KavrelMsgAliasNotUnique[] = u"Alias name %s is not unique.";
inline constexpr char16_t KavrelMsgAliasNotFound[] = u"Alias name %s was not found.";
inline constexpr char16_t KavrelMsgAliasFileMissing[] = u"Alias name %s was not found: the alias file %s does not exist.";
inline constexpr char16_t KavrelMsgNoAliasFile[] =
    u"Alias name %s cannot be looked up: no alias file is set (AliasFileName, or the default alias file of the "
    u"registry).";

// --- server -----------------------------------------------------------------------
inline constexpr char16_t KavrelMsgServerConnectionNotOpened[] = u"Connection cannot be opened.";
inline constexpr char16_t KavrelMsgServerFunctionNameEmpty[] = u"Server function name cannot be empty.";
inline constexpr char16_t KavrelMsgServerFunctionNotImplemented[] = u"Server function implementation cannot be empty.";

}  // namespace kavrel

#endif  // KAVREL_CORE_MESSAGES_H
