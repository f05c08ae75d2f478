// Client calls with the engine alone, as a program outside the Kavrel tree
// makes them: a connection from a connection string (the password from the
// login callback), a call with a structure and a table, typed values, the
// errors a call raises, an asynchronous call, a transactional call and the
// table reader, all on the demo system.
//
// Usage: kavrel_consumer_calls [connection string]
// The default string opens the demo system without a password; the login
// callback reads the logon values the string lacks one per line from
// standard input (the demo password: kavrel-demo).
#include <cstdio>
#include <exception>
#include <string>

#include <kavrel/qmKavrelClient.h>
#include <kavrel/qmKavrelDataMove.h>
#include <kavrel/qmKavrelStdObj.h>
#include <kavrel/platform/errors.h>
#include <kavrel/platform/text.h>

#include "read_logon.h"

namespace {

using kavrel::ToUtf8;

// A character value without the blanks that fill its field.
std::string Text(const std::u16string& AValue) {
  std::string text = ToUtf8(AValue);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A structure import and a table: Z_KV_ECHO_STRUCT echoes IMPORTSTRUCT as
// ECHOSTRUCT and sends the rows of ROWS back with IMPORTSTRUCT appended.
void StructureAndTable(kavrel::TKavrelClientConnectionQM& AConnection) {
  kavrel::TKavrelFunctionQM function;
  function.SetConnection(&AConnection);
  function.SetName(u"Z_KV_ECHO_STRUCT");
  function.SetPrepared(true);  // reads the interface from the system

  // The components of a structure are its parameter's sub-fields.
  kavrel::TKavrelFieldsListQM& in = function.InParameterByName(u"IMPORTSTRUCT")->SubFields();
  in.FieldByName(u"CHAR10")->SetAsString(u"bolts");
  in.FieldByName(u"INT4")->SetAsInteger(42);
  in.FieldByName(u"PACKED")->SetAsDouble(1234.5);
  in.FieldByName(u"DATE")->SetAsDate(45351);  // days since 1899-12-30: 2024-02-29

  // The tables of a function prepared from the system start closed: open
  // one before its first row is appended.
  kavrel::TKavrelTableQM* rows = function.TableByName(u"ROWS");
  rows->Open();
  rows->Append();
  rows->FieldByName(u"CHAR10")->SetAsString(u"nuts");
  rows->FieldByName(u"INT4")->SetAsInteger(7);
  rows->Post();

  if (!function.ExecFunction()) return;
  kavrel::TKavrelFieldsListQM& out = function.OutParameterByName(u"ECHOSTRUCT")->SubFields();
  std::printf("ECHOSTRUCT: CHAR10 = %s, INT4 = %d, PACKED = %.1f, DATE = %.0f\n",
              Text(out.FieldByName(u"CHAR10")->AsString()).c_str(), out.FieldByName(u"INT4")->AsInteger(),
              out.FieldByName(u"PACKED")->AsDouble(), out.FieldByName(u"DATE")->AsDate());
  std::printf("RESPTEXT = %s\n", Text(function.OutParameterByName(u"RESPTEXT")->AsString()).c_str());
  // After the call the table holds the rows the system sent back.
  for (rows->First(); !rows->Eof(); rows->Next())
    std::printf("  ROWS: %s %d\n", Text(rows->FieldByName(u"CHAR10")->AsString()).c_str(),
                rows->FieldByName(u"INT4")->AsInteger());
}

// The three kinds of failure a program meets.
void Errors(kavrel::TKavrelClientConnectionQM& AConnection) {
  // An ABAP exception of the module: EKavrelCustomExceptionQM, its name in ID().
  kavrel::TKavrelFunctionQM raise;
  raise.SetConnection(&AConnection);
  raise.SetName(u"Z_KV_RAISE");
  raise.SetPrepared(true);
  raise.InParameterByName(u"EXCEPTION")->SetAsString(u"NOT_FOUND");
  raise.InParameterByName(u"MESSAGE")->SetAsString(u"Material 4711 does not exist");
  try {
    raise.ExecFunction();
  } catch (const kavrel::EKavrelCustomExceptionQM& E) {
    std::printf("ABAP exception %s: %s\n", ToUtf8(E.ID()).c_str(), ToUtf8(E.Description()).c_str());
  }

  // A value that does not convert: ConvertError, which is no EKavrelExceptionQM.
  kavrel::TKavrelFunctionQM all;
  all.SetConnection(&AConnection);
  all.SetName(u"Z_KV_ECHO_ALL_TYPES");
  all.SetPrepared(true);
  try {
    all.InParameterByName(u"I_INT4")->SetAsString(u"forty-two");
  } catch (const kavrel::ConvertError& E) {
    std::printf("ConvertError: %s\n", E.what());
  }

  // An error handler may silence a failure: ExecFunction then answers false.
  kavrel::TKavrelFunctionQM customer;
  customer.SetConnection(&AConnection);
  customer.SetName(u"Z_KV_GET_CUSTOMER");
  static const char tag = 0;
  customer.OnErrorEvent().Add(kavrel::TKavrelMethodKeyQM::Of(&customer, &tag),
                              [](void*, const std::exception& E, kavrel::TKavrelErrorActionQM& AAction) {
                                const auto* abap = dynamic_cast<const kavrel::EKavrelCustomExceptionQM*>(&E);
                                if (abap != nullptr && abap->ID() == u"NOT_FOUND") AAction = kavrel::eaSilence;
                              });
  customer.SetPrepared(true);
  customer.InParameterByName(u"KUNNR")->SetAsString(u"9999999999");
  if (!customer.ExecFunction()) std::printf("customer 9999999999: not found (ExecFunction answered false)\n");
}

// An asynchronous call: the idle handlers run on this thread while the
// module works.
void Asynchronous(kavrel::TKavrelClientConnectionQM& AConnection) {
  kavrel::TKavrelFunctionQM slow;
  slow.SetConnection(&AConnection);
  slow.SetName(u"Z_KV_SLOW");
  slow.SetAsync(true);
  int idle = 0;
  static const char tag = 0;
  slow.OnIdleEvent().Add(kavrel::TKavrelMethodKeyQM::Of(&slow, &tag), [&idle](void*) { ++idle; });
  slow.SetPrepared(true);
  slow.InParameterByName(u"MILLISECONDS")->SetAsInteger(200);
  if (slow.ExecFunction())
    std::printf("Z_KV_SLOW answered after %d ms (%s idle passes)\n",
                slow.OutParameterByName(u"ELAPSED")->AsInteger(), idle > 0 ? "with" : "without");
}

// A transactional call: the system runs it once per transaction ID, however
// often it is sent, until the ID is confirmed.
void Transactional(kavrel::TKavrelClientConnectionQM& AConnection, const std::u16string& AOrderNo) {
  kavrel::TKavrelFunctionQM post;
  post.SetConnection(&AConnection);
  post.SetName(u"Z_KV_POST_ORDER");
  post.SetCallType(kavrel::ftTransactionalQM);
  post.SetPrepared(true);
  post.InParameterByName(u"ORDERNO")->SetAsString(AOrderNo);
  post.InParameterByName(u"KUNNR")->SetAsString(u"0000001001");
  post.InParameterByName(u"AMOUNT")->SetAsDouble(99.95);
  AConnection.StartTransaction();
  // A program that must survive its own end keeps TID() until the
  // confirmation, and sends again after RestoreTransaction(TID).
  post.ExecFunction();
  post.ExecFunction();  // a repeat (say, after a lost answer): not run again
  AConnection.EndTransaction();
  std::printf("order %s posted in a transaction\n", ToUtf8(AOrderNo).c_str());
}

// The table reader: rows of a database table, some fields, a condition.
void ReadTable(kavrel::TKavrelClientConnectionQM& AConnection, const std::u16string& AOrderNo) {
  kavrel::TKavrelEasyDataMoveQM reader;
  reader.SetConnection(&AConnection);
  reader.SetName(u"ZKV_ORDER");
  reader.Select() = {u"ORDERNO", u"KUNNR", u"AMOUNT", u"STATUS"};
  reader.Where() = {u"ORDERNO = '" + AOrderNo + u"'"};
  reader.Open();
  kavrel::TKavrelTableQM& data = reader.Table();
  std::printf("ZKV_ORDER rows of order %s: %d\n", ToUtf8(AOrderNo).c_str(), data.RecordCount());
  for (data.First(); !data.Eof(); data.Next())
    std::printf("  %s %s %s %s\n", Text(data.FieldByName(u"ORDERNO")->AsString()).c_str(),
                Text(data.FieldByName(u"KUNNR")->AsString()).c_str(),
                Text(data.FieldByName(u"AMOUNT")->AsString()).c_str(),
                Text(data.FieldByName(u"STATUS")->AsString()).c_str());
  reader.Close();

  // RowCount and RowSkips page through a large table.
  reader.Select() = {u"KUNNR", u"NAME", u"CITY"};
  reader.Where() = {u"COUNTRY = 'DE'"};
  reader.SetName(u"ZKV_CUSTOMER");
  reader.SetRowCount(3);
  reader.Open();
  kavrel::TKavrelTableQM& customers = reader.Table();
  std::printf("first %d customers in DE:\n", customers.RecordCount());
  for (customers.First(); !customers.Eof(); customers.Next())
    std::printf("  %s %s\n", Text(customers.FieldByName(u"KUNNR")->AsString()).c_str(),
                Text(customers.FieldByName(u"CITY")->AsString()).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string connectionString =
      kavrel::FromUtf8(argc > 1 ? argv[1] : "TYPE=3 ASHOST=sapdemo SYSNR=00 CLIENT=001 USER=DEMO LANG=E");
  // Asked for the logon values the connection lacks when it opens.
  kavrel::FKavrelLoginCallBack = &ReadLogonFromInput;
  try {
    kavrel::TKavrelClientConnectionQM connection;
    connection.Params()->SetConnectionString(connectionString);
    connection.Open();
    std::printf("connected to %s, client %s\n", Text(connection.Attributes().SystemID()).c_str(),
                Text(connection.Attributes().Client()).c_str());

    StructureAndTable(connection);
    Errors(connection);
    Asynchronous(connection);
    const std::u16string orderNo = u"0000777001";
    Transactional(connection, orderNo);
    ReadTable(connection, orderNo);
  } catch (const kavrel::EKavrelAbortQM&) {
    std::fprintf(stderr, "logon cancelled\n");
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
