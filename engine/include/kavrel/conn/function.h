// TKavrelFunctionQM: the client-side call of one SAP function module.
//
// The function holds the module's import parameters (InParams), export
// parameters (OutParams) and tables. Their definitions come from one of
// three places: the SAP system describes the interface at every prepare
// (nothing defined before the first prepare), the application defined them
// before the first prepare, or a ready-made class fixed them in code
// (kavrel/stdfunc/std_functions.h). A changing parameter is defined twice,
// once in each parameter list, with ptImportExportQM.
//
// The tables of a function prepared from the SAP system (or defined by the
// application) start closed: open a table (TKavrelTableQM::Open) before
// appending rows to it; ExecFunction opens the tables still closed before
// the call, so a table the module only fills needs no Open. The function
// classes of the code generator open their tables in their constructors.
//
// ExecFunction calls the module synchronously, asynchronously (Async) or
// transactionally (CallType) over a client connection
// (kavrel/client/client_connection.h), under the connection's call lock.
// Failures of the call go through the error handlers (the connection's,
// then the function's); a system failure (C_RFC_SYS_EXCEPTION) or a
// connection the partner closed (C_RFC_CLOSED) always disconnects the
// connection.
//
// While a call runs (from sending until the results are read back) the
// function refuses to be unprepared, renamed or moved to another
// connection: the library may still hold the parameter and table arrays,
// which those changes would free. Idle handlers of an asynchronous call
// that try it get an exception instead; a call they start on the same
// connection is refused by the connection. When an idle handler fails, the
// call is still waited for and received (so none stays outstanding in the
// library), then the handler's failure takes the error road.
//
// Threads: one function object is used by one thread at a time. Several
// functions may call over one connection from several threads; the call
// lock serialises them.
//
// Throws EKavrelExceptionQM: KavrelMsgConnectionUndefined / KavrelMsgConnectionMustBeActive (no or
// inactive connection), KavrelMsgParameterClassUnsupported (unsupported parameter class),
// KavrelMsgParameterTypeUnsupported (unsupported parameter type), KavrelMsgTransactionRequired
// (transactional call without transaction), KavrelMsgParameterNotFound / KavrelMsgTableNotFound
// (lookups by name), a change while a call runs; the library wrappers' native and custom
// exceptions.
#ifndef KAVREL_CONN_FUNCTION_H
#define KAVREL_CONN_FUNCTION_H

#include <memory>
#include <string>
#include <string_view>

#include "kavrel/conn/connected_object.h"
#include "kavrel/model/parameter.h"
#include "kavrel/model/table.h"

namespace kavrel {

enum TKavrelFunctionCallTypeQM { ftTransactionalQM, ftNonTransactionalQM };

class TKavrelFunctionQM : public TKavrelRemoteObjectQM,
                          public IKavrelErrorHandlerQM,
                          public IKavrelParametersOwnerQM {
 public:
  TKavrelFunctionQM();
  // Leaves the connection first (which unprepares).
  ~TKavrelFunctionQM() override;

  // The "virtual constructor" of a class reference.
  static std::unique_ptr<TKavrelFunctionQM> Create() { return std::make_unique<TKavrelFunctionQM>(); }

  TKavrelParametersListQM& InParams() const { return *FInParams; }
  TKavrelParametersListQM& OutParams() const { return *FOutParams; }
  TKavrelTablesListQM& Tables() const { return *FTables; }
  TKavrelFunctionCallTypeQM CallType() const { return FCallType; }
  void SetCallType(TKavrelFunctionCallTypeQM AValue) { FCallType = AValue; }

  TKavrelParameterQM* FindInParameter(std::u16string_view AName) const { return FInParams->FindParameter(AName); }
  TKavrelParameterQM* FindOutParameter(std::u16string_view AName) const { return FOutParams->FindParameter(AName); }
  TKavrelTableQM* FindTable(std::u16string_view AName) const { return FTables->FindTable(AName); }
  // Raise KavrelMsgParameterNotFound / KavrelMsgTableNotFound, or
  // KavrelMsgNotPreparedNotFound when the function is not prepared and its
  // interface not defined in code (it has no parameters and tables yet).
  TKavrelParameterQM* InParameterByName(std::u16string_view AName) const;
  TKavrelParameterQM* OutParameterByName(std::u16string_view AName) const;
  TKavrelTableQM* TableByName(std::u16string_view AName) const;

  // InParams, OutParams, then Tables.
  virtual void CheckDefinition();
  // The interface is fixed in code (TKavrelRemoteObjectQM::ObjectDefined);
  // besides, every structure parameter whose structure is installed (the
  // classes of a generated unit install theirs when they are created)
  // takes its sub-fields at once, as the tables are open at once: its
  // fields can be set before the function is prepared.
  void ObjectDefined();
  // Copies the values of changing parameters from InParams to OutParams
  // (true) or back (false).
  void SyncChangingParams(bool AToOut);

  // Executes the module. True when the call completed; false when
  // AWaitForCompletion is false and another thread holds the call lock, or
  // when an error handler silenced a failure.
  bool ExecFunction(bool AWaitForCompletion = true);

  // The error handler the object lists ask for a bad index: rewrites it
  // into a message that names the list.
  IKavrelErrorHandlerQM* GetErrorHandler() const override;
  bool OnError(const std::exception& E, TKavrelObjectsListQM* ASender) override;

  // IKavrelParametersOwnerQM
  std::u16string GetParametersOwnerName() const override { return Name(); }
  TKavrelCustomConnectionQM* GetParametersOwnerConnection() const override { return Connection(); }

  // True from sending the call until its results are read back.
  bool CallRunning() const { return FCallRunning; }

 protected:
  void InternalPrepare() override;
  void InternalUnprepare() override;
  // Define one parameter or table from the current row of a PARAMS table.
  void DefineParam(TKavrelTableQM& APARAMS, TKavrelParametersListQM& AList, TKavrelParameterTypeQM APType);
  void DefineTable(TKavrelTableQM& APARAMS, TKavrelTablesListQM& AList);

 private:
  // Raises KavrelMsgNotPreparedNotFound when the function has no interface yet.
  void CheckNameLookup(std::u16string_view AKind, std::u16string_view AName) const;

  // Reads the interface from the SAP system into the three lists.
  void ReadInterface();
  // The call lock of the connection the call runs over: a client
  // connection's (raised otherwise, as for no or an inactive connection).
  IKavrelCallConnectionQM& ClientConnection() const;
  // The library calls of step 8 (under the call lock).
  void CallLibrary(TKavrelCustomConnectionQM& AConnection, IKavrelCallConnectionQM& ACalls);
  void CallAsync(TKavrelCustomConnectionQM& AConnection);

  std::unique_ptr<TKavrelParametersListQM> FInParams;
  std::unique_ptr<TKavrelParametersListQM> FOutParams;
  std::unique_ptr<TKavrelTablesListQM> FTables;
  TKavrelFunctionCallTypeQM FCallType = ftNonTransactionalQM;
  bool FCallRunning = false;
};

using TKavrelFunctionClassQM = std::unique_ptr<TKavrelFunctionQM> (*)();

namespace detail {
// The answer of a function (a client's or a server's) to an index outside
// one of its lists: for a ListError, raises EKavrelExceptionQM "Cannot
// access <list> (number of items = N) due to error '...'." with a hint when
// the function is not prepared. An empty listName names a parameter's or
// table's fields list by its owner; false for any other list or error.
bool RaiseListAccessError(const std::exception& E, TKavrelObjectsListQM* ASender, std::u16string listName,
                          bool prepared);
}  // namespace detail

}  // namespace kavrel

#endif  // KAVREL_CONN_FUNCTION_H
