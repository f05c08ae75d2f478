// An RFC server with the engine alone, as a program outside the Kavrel tree
// writes it: registers at a gateway under a program id, offers the function
// module Z_CONSUMER_POST and serves it on the server connection's worker
// thread, with transaction handlers (check, commit, rollback, confirm) for
// transactional calls.
//
// The program then calls its own module as an SAP system would: a client
// connection to the program id, one synchronous call, then one
// transactional call that is sent twice under the same transaction ID (the
// repeat is recognised by the check handler and not run again) before the
// ID is confirmed.
//
// Usage: kavrel_consumer_server [gateway host, default localhost]
// On the installed stand-in every gateway host is reached in the process
// itself: LD_LIBRARY_PATH=<prefix>/lib/kavrel/rfcsim.
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <kavrel/qmKavrelClient.h>
#include <kavrel/qmKavrelServer.h>
#include <kavrel/qmKavrelStdObj.h>
#include <kavrel/platform/text.h>

namespace {

using kavrel::FromUtf8;
using kavrel::ToUtf8;

const std::u16string kProgramId = u"KAVREL_CONSUMER";
const std::u16string kFunction = u"Z_CONSUMER_POST";

// The interface of Z_CONSUMER_POST, the same for the server function and
// for the client's call of it: import ORDER (C 10), table ITEMS (field TEXT,
// C 20) in, export POSTED (I: the items taken) out. The server writes every
// item back in upper case.
void DefineInterface(kavrel::TKavrelParametersListQM& AImports, kavrel::TKavrelParametersListQM& AExports,
                     kavrel::TKavrelTablesListQM& ATables) {
  kavrel::TKavrelParameterQM* order = AImports.AddParameter();
  order->SetName(u"ORDER");
  order->SetDataType(kavrel::dtCharQM);
  order->SetCharacterSize(10);
  kavrel::TKavrelParameterQM* posted = AExports.AddParameter();
  posted->SetName(u"POSTED");
  posted->SetDataType(kavrel::dtIntQM);
  kavrel::TKavrelTableQM* items = ATables.AddTable();
  items->SetName(u"ITEMS");
  items->SetStructName(u"ZCONSUMER_ITEM");
  kavrel::TKavrelFieldQM* text = items->Fields().AddField();
  text->SetName(u"TEXT");
  text->SetDataType(kavrel::dtCharQM);
  text->SetCharacterSize(20);
}

// What the server keeps. The handlers run on the server connection's
// worker thread while the main thread waits for its call, so everything
// here is guarded.
struct OrderBook {
  std::mutex lock;
  std::vector<std::string> events;  // in the order they happened
  bool inTransaction = false;       // between a check that said "run" and its commit or rollback
  std::vector<std::string> pending;  // the open transaction's work
  std::set<std::u16string> done;     // committed TIDs, until the caller confirms them
  std::vector<std::string> posted;   // all committed work
};

// The server side: the function's handler and the connection's transaction
// handlers.
void Serve(kavrel::TKavrelServerConnectionQM& AConnection, kavrel::TKavrelServerFunctionQM& AFunction,
           OrderBook& ABook) {
  AFunction.SetOnExecute([&ABook](kavrel::TKavrelServerFunctionQM* F) {
    const std::u16string order = F->InParameters().ParameterByName(u"ORDER")->AsString();
    // A failure goes back to the caller as the ABAP exception its message names.
    if (order.empty()) kavrel::KavrelRaiseException(u"NO_ORDER");
    // The tables the caller sent arrive open: browse them, change rows.
    kavrel::TKavrelTableQM* items = F->Tables().TableByName(u"ITEMS");
    kavrel::TKavrelFieldQM* text = items->FieldByName(u"TEXT");
    std::vector<std::string> work;
    for (items->First(); !items->Eof(); items->Next()) {
      std::u16string value = text->AsString();
      for (char16_t& c : value)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      items->Edit();
      text->SetAsString(value);
      items->Post();
      work.push_back(ToUtf8(order) + ": " + ToUtf8(value));
    }
    F->OutParameters().ParameterByName(u"POSTED")->SetAsInteger(items->RecordCount());

    std::lock_guard<std::mutex> guard(ABook.lock);
    ABook.events.push_back("function " + ToUtf8(order) + ", " + std::to_string(work.size()) + " items");
    // A transactional call keeps its work until the commit; a plain call posts at once.
    std::vector<std::string>& into = ABook.inTransaction ? ABook.pending : ABook.posted;
    into.insert(into.end(), work.begin(), work.end());
  });

  // Each handler is known by a key (object and tag): a list takes a key once.
  static const char checkTag = 0, commitTag = 0, rollbackTag = 0, confirmTag = 0;
  AConnection.OnCheckTIDEvent().Add(
      kavrel::TKavrelMethodKeyQM::Of(&ABook, &checkTag),
      [&ABook](void*, const std::u16string& ATID, kavrel::TKavrelCheckTIDResultQM& AResult) {
        std::lock_guard<std::mutex> guard(ABook.lock);
        // Committed before (the caller missed the answer and repeats): not again.
        const bool known = ABook.done.count(ATID) != 0;
        AResult = known ? kavrel::crCancelQM : kavrel::crOkQM;
        ABook.inTransaction = !known;
        ABook.pending.clear();
        ABook.events.push_back(known ? "check: done before, skipped" : "check: new, run");
      });
  AConnection.OnCommitEvent().Add(kavrel::TKavrelMethodKeyQM::Of(&ABook, &commitTag),
                                  [&ABook](void*, const std::u16string& ATID) {
                                    std::lock_guard<std::mutex> guard(ABook.lock);
                                    ABook.posted.insert(ABook.posted.end(), ABook.pending.begin(),
                                                        ABook.pending.end());
                                    ABook.pending.clear();
                                    ABook.done.insert(ATID);
                                    ABook.inTransaction = false;
                                    ABook.events.push_back("commit");
                                  });
  AConnection.OnRollbackEvent().Add(kavrel::TKavrelMethodKeyQM::Of(&ABook, &rollbackTag),
                                    [&ABook](void*, const std::u16string&) {
                                      std::lock_guard<std::mutex> guard(ABook.lock);
                                      ABook.pending.clear();
                                      ABook.inTransaction = false;
                                      ABook.events.push_back("rollback");
                                    });
  AConnection.OnConfirmEvent().Add(kavrel::TKavrelMethodKeyQM::Of(&ABook, &confirmTag),
                                   [&ABook](void*, const std::u16string& ATID) {
                                     std::lock_guard<std::mutex> guard(ABook.lock);
                                     // The caller will never send this TID again: forget it.
                                     ABook.done.erase(ATID);
                                     ABook.events.push_back("confirm");
                                   });
}

// The caller's side: a call of Z_CONSUMER_POST with one item per text.
int Post(kavrel::TKavrelFunctionQM& AFunction, const std::u16string& AOrder,
         const std::vector<std::u16string>& AItems) {
  AFunction.InParameterByName(u"ORDER")->SetAsString(AOrder);
  kavrel::TKavrelTableQM* items = AFunction.TableByName(u"ITEMS");
  items->Erase();
  for (const std::u16string& item : AItems) {
    items->Append();
    items->FieldByName(u"TEXT")->SetAsString(item);
    items->Post();
  }
  if (!AFunction.ExecFunction()) throw std::runtime_error("the call was not made");
  return AFunction.OutParameterByName(u"POSTED")->AsInteger();
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string gateway = FromUtf8(argc > 1 ? argv[1] : "localhost");
  OrderBook book;
  int status = 0;
  try {
    // -- The server: a connection registered under the program id, its
    //    function, transaction control for the process.
    kavrel::TKavrelServerApplicationQM& application = *kavrel::KavrelServerApplication();
    application.SetUseTransactionControl(true);  // before Start
    kavrel::TKavrelServerConnectionQM server;
    server.CommandLine().SetGWHOST(gateway);
    server.CommandLine().SetPROGID(kProgramId);
    kavrel::TKavrelServerFunctionQM post;
    post.SetName(kFunction);
    DefineInterface(post.InParameters(), post.OutParameters(), post.Tables());
    post.SetConnection(&server);
    Serve(server, post, book);
    // The worker must have stopped before the function and the connection
    // go, also when something below throws.
    struct StopServer {
      kavrel::TKavrelServerApplicationQM& application;
      ~StopServer() {
        try {
          application.Stop();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "stopping the server: %s\n", e.what());
        }
      }
    } stopServer{application};
    // Starts the worker thread, which registers and serves; returns once it has.
    application.Start();
    if (!server.Active()) throw std::runtime_error("the server did not register");
    std::printf("registered as %s at %s\n", ToUtf8(kProgramId).c_str(), ToUtf8(gateway).c_str());

    // -- A caller: a client connection to the program id. The module's
    //    interface is defined here, not read from a system.
    kavrel::TKavrelClientConnectionQM client;
    client.Params()->SetConnectionString(u"TYPE=R GWHOST=" + gateway + u" TPNAME=" + kProgramId);
    client.SetLoginPrompt(false);
    client.Open();
    kavrel::TKavrelFunctionQM call;
    call.SetName(kFunction);
    DefineInterface(call.InParams(), call.OutParams(), call.Tables());
    call.SetConnection(&client);
    call.SetPrepared(true);
    call.TableByName(u"ITEMS")->Open();  // open before its first row is appended

    std::printf("synchronous call: %d posted\n", Post(call, u"A-1", {u"bolts", u"nuts"}));
    kavrel::TKavrelTableQM* items = call.TableByName(u"ITEMS");
    items->First();
    std::printf("first item back: %s\n", ToUtf8(items->FieldByName(u"TEXT")->AsString()).c_str());

    // An ABAP exception of the server reaches the caller as EKavrelCustomExceptionQM.
    try {
      Post(call, u"", {u"nothing"});
      std::printf("an empty order was taken\n");
      status = 1;
    } catch (const kavrel::EKavrelCustomExceptionQM& E) {
      std::printf("empty order refused: %s\n", ToUtf8(E.ID()).c_str());
    }

    // A transactional call: the TID is taken before, confirmed after. Sent
    // twice under one TID (as after a lost answer), the work is done once.
    call.SetCallType(kavrel::ftTransactionalQM);
    client.StartTransaction();
    std::printf("transaction %s\n", ToUtf8(client.TID()).c_str());
    Post(call, u"B-2", {u"washers"});
    Post(call, u"B-2", {u"washers"});
    client.EndTransaction();  // the confirmation: the server may forget the TID
    client.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  std::lock_guard<std::mutex> guard(book.lock);
  std::printf("server events:\n");
  for (const std::string& event : book.events) std::printf("  %s\n", event.c_str());
  std::printf("posted:\n");
  for (const std::string& item : book.posted) std::printf("  %s\n", item.c_str());
  return status;
}
