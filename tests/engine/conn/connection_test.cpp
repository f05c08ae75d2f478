// Connections with their objects: opening, busy sections, the error-handler
// chain, closing and forced disconnects, and the object registry.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "conn_test_support.h"
#include "kavrel/model/objects_list.h"
#include "kavrel/platform/ansi_codepage.h"
#include "kavrel/platform/text.h"

namespace kavrel {
namespace {

using test::Log;
using test::MessageOf;
using test::OtherObject;
using test::TestConnection;
using test::TestObject;
using Connections = test::ConnTest;

// Records every connection event into the log.
void Watch(TestConnection& conn, Log& log) {
  // Each event gets its own handler that appends the event's name to log, so the handlers keep a
  // reference to log, and log must outlive every event the connection raises after Watch returns.
  const auto note = [&log](const char* what) { return [&log, what](void*) { log.push_back(what); }; };
  int tag = 0;
  // Each call bumps tag, so the six handlers are registered under six different keys, 1 to 6, on
  // the same connection; tag is only read while Watch runs, because every key is made at once.
  const auto key = [&conn, &tag] { return TKavrelMethodKeyQM::Of(&conn, reinterpret_cast<void*>(++tag)); };
  conn.BeforeConnectEvent().Add(key(), note("BeforeConnect"));
  conn.AfterConnectEvent().Add(key(), note("AfterConnect"));
  conn.BeforeDisconnectEvent().Add(key(), note("BeforeDisconnect"));
  conn.AfterDisconnectEvent().Add(key(), note("AfterDisconnect"));
  conn.OnEnterBusyEvent().Add(key(), note("EnterBusy"));
  conn.OnExitBusyEvent().Add(key(), note("ExitBusy"));
}

// The busy count only raises events when it leaves or comes back to zero. Traced: 0→1 logs
// EnterBusy, 1→2 and 2→1 log nothing, and 1→0 logs ExitBusy.
TEST_F(Connections, BusySectionsNestAndOnlyTheOutermostRaisesEvents) {
  Log log;
  TestConnection conn;
  Watch(conn, log);
  // An exit with no matching entry must do nothing: the count stays at 0 instead of going
  // negative, and no ExitBusy is logged.
  conn.ExitBusyState();
  EXPECT_EQ(conn.BusyCount(), 0);
  EXPECT_TRUE(log.empty());
  conn.EnterBusyState();
  conn.EnterBusyState();
  EXPECT_TRUE(conn.Busy());
  conn.ExitBusyState();
  EXPECT_EQ(log, (Log{"EnterBusy"}));
  conn.ExitBusyState();
  EXPECT_EQ(log, (Log{"EnterBusy", "ExitBusy"}));
  EXPECT_FALSE(conn.Busy());
}

TEST_F(Connections, TwoObjectsThroughOpenCallsCloseAndForcedDisconnect) {
  Log log;
  // The connection shares the log with its events and both objects, so InternalClose and
  // InternalForceDisconnect appear in one ordered record beside the event names and the prepare
  // and unprepare notes.
  TestConnection conn(&log);
  Watch(conn, log);
  TestObject first(u"FIRST", &log);
  TestObject second(u"SECOND", &log);
  first.SetConnection(&conn);
  second.SetConnection(&conn);
  EXPECT_EQ(conn.ObjectCount(), 2);
  // Before Open nothing has been detected, so the integer format still reads itAutoDetect.
  EXPECT_EQ(conn.DetectedIntType(), itAutoDetect);

  // Prepare checks that the connection is active before doing anything, and the message only names
  // a connection whose display name is set.
  EXPECT_EQ(MessageOf([&] { first.Prepare(); }), u"To perform this operation the connection must be active.");
  // A connection with a name (a component's) is named.
  conn.SetDisplayName(u"Connection1");
  EXPECT_EQ(MessageOf([&] { first.Prepare(); }),
            u"To perform this operation the connection 'Connection1' must be active.");
  conn.SetDisplayName(u"");
  // TestConnection::Open runs the real detection step on its made-up handle 4711; the lines below
  // expect little-endian integers, IEEE floats and one byte per character.
  conn.Open();
  EXPECT_TRUE(conn.Active());
  EXPECT_EQ(conn.Handle(), 4711u);
  EXPECT_EQ(conn.DetectedIntType(), itLittleEndian);
  EXPECT_EQ(conn.DetectedFloatType(), ftIEEE);
  EXPECT_EQ(conn.DetectedBytesPerChar(), bcOne);
  EXPECT_EQ(MessageOf([&] { conn.Open(); }), u"To perform this operation the connection must be inactive.");
  conn.PrepareObjects();
  EXPECT_TRUE(first.Prepared());
  EXPECT_TRUE(second.Prepared());
  // The four connection events follow the order of the steps in TestConnection::Open;
  // PrepareObjects then prepares the objects in the order they were registered.
  EXPECT_EQ(log, (Log{"EnterBusy", "BeforeConnect", "AfterConnect", "ExitBusy", "prepare FIRST", "prepare SECOND"}));

  // A call inside another busy section raises the busy events only once.
  log.clear();
  first.BeforeCallEvent().Add(TKavrelMethodKeyQM::Of(&first, nullptr), [&](void*) { log.push_back("BeforeCall"); });
  first.AfterCallEvent().Add(TKavrelMethodKeyQM::Of(&first, nullptr), [&](void*) { log.push_back("AfterCall"); });
  first.Call([&] { EXPECT_TRUE(first.Busy()); });
  EXPECT_FALSE(first.Busy());
  // The expected order puts the object's call events outside the connection's single busy pair.
  EXPECT_EQ(log, (Log{"BeforeCall", "EnterBusy", "ExitBusy", "AfterCall"}));

  log.clear();
  conn.Close();
  // Close runs inside a busy section. Between BeforeDisconnect and InternalClose it unprepares
  // each object in registration order.
  EXPECT_EQ(log, (Log{"EnterBusy", "BeforeDisconnect", "unprepare FIRST", "unprepare SECOND", "InternalClose",
                      "AfterDisconnect", "ExitBusy"}));
  EXPECT_FALSE(conn.Active());
  EXPECT_EQ(conn.Handle(), 0u);
  // Closing clears the handle and resets all three detected formats to their AutoDetect values.
  EXPECT_EQ(conn.DetectedIntType(), itAutoDetect);
  EXPECT_EQ(conn.DetectedFloatType(), ftAutoDetect);
  EXPECT_EQ(conn.DetectedBytesPerChar(), bcAutoDetect);
  EXPECT_EQ(conn.ObjectCount(), 2);  // unprepared, still registered

  log.clear();
  EXPECT_EQ(MessageOf([&] { conn.Close(); }), u"To perform this operation the connection must be active.");
  // The empty log shows that the active check comes before the busy section, so a refused Close
  // raises no event at all.
  EXPECT_TRUE(log.empty());

  // Forced: also on an inactive connection, without RfcClose.
  conn.ForceDisconnect();
  // No unprepare lines appear here, because Close has already unprepared both objects.
  EXPECT_EQ(log, (Log{"EnterBusy", "BeforeDisconnect", "InternalForceDisconnect", "AfterDisconnect", "ExitBusy"}));

  conn.Open();
  conn.PrepareObjects();
  log.clear();
  conn.ForceDisconnect();
  // With prepared objects, a forced disconnect unprepares them in the same place and order as
  // Close does.
  EXPECT_EQ(log, (Log{"EnterBusy", "BeforeDisconnect", "unprepare FIRST", "unprepare SECOND",
                      "InternalForceDisconnect", "AfterDisconnect", "ExitBusy"}));
  EXPECT_FALSE(first.Prepared());
  EXPECT_FALSE(conn.Active());
}

// A handler that throws aborts Close, but the busy section is still left. InternalClose never
// runs, so the connection stays active on its old handle.
TEST_F(Connections, FailingDisconnectHandlerKeepsTheBusyCountBalanced) {
  TestConnection conn;
  conn.Open();
  conn.BeforeDisconnectEvent().Add(TKavrelMethodKeyQM::Of(&conn, nullptr),
                                   [](void*) { KavrelRaiseException(u"handler failed"); });
  EXPECT_EQ(MessageOf([&] { conn.Close(); }), u"handler failed");
  EXPECT_EQ(conn.BusyCount(), 0);
  EXPECT_TRUE(conn.Active());  // the steps after the failure did not run
  EXPECT_EQ(conn.Handle(), 4711u);
}

TEST_F(Connections, ErrorHandlerChainOfConnectionAndObject) {
  struct Case {
    const char* what;
    bool connHandler;
    // A handler that leaves the action at eaDefault still counts as having run; TestObject::Call
    // rethrows for every action except eaSilence, so both eaDefault and eaReRaise end in a raise.
    TKavrelErrorActionQM connSets;  // eaDefault: leaves it
    bool objHandler;
    TKavrelErrorActionQM objSets;
    bool objRuns;
    bool raised;
  };
  const std::vector<Case> cases = {
      {"no handlers", false, eaDefault, false, eaDefault, false, true},
      {"connection leaves default, object leaves default", true, eaDefault, true, eaDefault, true, true},
      {"connection silences", true, eaSilence, true, eaDefault, false, false},
      {"connection re-raises", true, eaReRaise, true, eaSilence, false, true},
      {"object silences", true, eaDefault, true, eaSilence, true, false},
      {"object re-raises", false, eaDefault, true, eaReRaise, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestConnection conn;
    TestObject object;
    object.SetConnection(&conn);
    conn.Open();
    bool objRan = false;
    // Recorded so that the check further down can prove the connection's handler receives the
    // connection, not the object, as its sender.
    void* connSender = nullptr;
    if (c.connHandler) {
      conn.OnErrorEvent().Add(TKavrelMethodKeyQM::Of(&conn, nullptr),
                              [&](void* sender, const std::exception&, TKavrelErrorActionQM& action) {
                                connSender = sender;
                                if (c.connSets != eaDefault) action = c.connSets;
                              });
    }
    if (c.objHandler) {
      object.OnErrorEvent().Add(TKavrelMethodKeyQM::Of(&object, nullptr),
                                [&](void* sender, const std::exception& e, TKavrelErrorActionQM& action) {
                                  objRan = true;
                                  EXPECT_EQ(sender, &object);
                                  EXPECT_STREQ(e.what(), "call failed");
                                  if (c.objSets != eaDefault) action = c.objSets;
                                });
    }
    bool raised = false;
    try {
      // The body throws before Call leaves its busy section, so Call exits the busy state itself
      // before the handler chain runs; the checks further down expect a zero busy count in every
      // case.
      object.Call([] { KavrelRaiseException(u"call failed"); });
    } catch (const EKavrelExceptionQM& e) {
      raised = true;
      EXPECT_EQ(e.Message(), u"call failed");
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(objRan, c.objRuns);
    if (c.connHandler) {
      EXPECT_EQ(connSender, static_cast<void*>(&conn));
    }
    EXPECT_EQ(conn.BusyCount(), 0);
    EXPECT_FALSE(object.Busy());
  }
}

// Attaching to the same connection again, or setting the very same name, keeps the object
// prepared. A name that differs only in case unprepares it, even though FindConnectedObject
// matches names without regard to case.
TEST_F(Connections, ConnectionAndNameChangesUnprepare) {
  TestConnection a;
  TestConnection b;
  a.Open();
  b.Open();
  TestObject object(u"Z_READ");
  object.SetConnection(&a);
  object.Prepare();
  EXPECT_EQ(MessageOf([&] { object.Prepare(); }), u"RFC object 'Z_READ' must be unprepared.");

  object.SetConnection(&a);
  EXPECT_TRUE(object.Prepared());
  object.SetName(u"Z_READ");
  EXPECT_TRUE(object.Prepared());
  object.SetName(u"z_read");
  EXPECT_FALSE(object.Prepared());
  EXPECT_EQ(object.Name(), u"z_read");
  EXPECT_EQ(MessageOf([&] { object.Unprepare(); }), u"RFC object 'z_read' must be prepared.");

  object.Prepare();
  // Moving to another connection unprepares the object and moves its registration, and the object
  // then takes its data format from b.
  object.SetConnection(&b);
  EXPECT_FALSE(object.Prepared());
  EXPECT_EQ(a.ObjectCount(), 0);
  EXPECT_EQ(b.ObjectCount(), 1);
  EXPECT_EQ(object.GetParentDataFormat(), b.GetDataFormat());

  object.SetConnection(nullptr);
  EXPECT_EQ(b.ObjectCount(), 0);
  EXPECT_EQ(MessageOf([&] { object.Prepare(); }), u"Connection for RFC object 'z_read' is undefined.");
}

// When unprepare fails during SetConnection, the object must end up attached to neither
// connection; otherwise freeing a at the reset below would leave it holding a dangling pointer.
TEST_F(Connections, FailingUnprepareLeavesTheObjectDetachedNotPointingAtItsOldConnection) {
  TestObject object(u"OBJ");
  auto a = std::make_unique<TestConnection>();
  TestConnection b;
  a->Open();
  object.SetConnection(a.get());
  object.Prepare();
  object.FailUnprepare = true;
  EXPECT_EQ(MessageOf([&] { object.SetConnection(&b); }), u"unprepare failed");
  EXPECT_EQ(object.Connection(), nullptr);
  EXPECT_EQ(a->ObjectCount(), 0);
  EXPECT_EQ(b.ObjectCount(), 0);
  a.reset();  // the object must not reach it any more
  object.FailUnprepare = false;
  object.SetConnection(&b);
  EXPECT_EQ(b.ObjectCount(), 1);
}

// The lookup ignores case and filters by class. The TestObject search returns base, the first one
// registered, although derived matches too; the OtherObject search skips base.
TEST_F(Connections, FindConnectedObjectByNameAndClass) {
  TestConnection conn;
  TestObject base(u"ONE");
  OtherObject derived(u"one");
  OtherObject other(u"TWO");
  base.SetConnection(&conn);
  derived.SetConnection(&conn);
  other.SetConnection(&conn);
  EXPECT_EQ(conn.FindConnectedObject<TestObject>(u"One"), &base);  // first registered
  EXPECT_EQ(conn.FindConnectedObject<OtherObject>(u"ONE"), &derived);
  EXPECT_EQ(conn.FindConnectedObject<TKavrelConnectedObjectQM>(u"two"), &other);
  EXPECT_EQ(conn.FindConnectedObject<OtherObject>(u"THREE"), nullptr);
  // Objects is indexed from zero in registration order, so index 2 is the third object and index 3
  // is out of range.
  EXPECT_EQ(conn.Objects(2), &other);
  EXPECT_THROW(conn.Objects(3), ListError);
  EXPECT_EQ(MessageOf([&] { conn.ConnectedObjectByName(u"THREE", KavrelConnectedClassOf<TestObject>()); }),
            u"Server function 'THREE' was not found.");
}

// Destroying the connection unprepares in reverse registration order. The failing unprepare of two
// does not stop the walk, and every object ends detached.
TEST_F(Connections, DestroyingTheConnectionDetachesObjectsLastFirst) {
  Log log;
  TestObject one(u"ONE", &log);
  TestObject two(u"TWO", &log);
  TestObject three(u"THREE", &log);
  {
    TestConnection conn;
    for (TestObject* o : {&one, &two, &three}) o->SetConnection(&conn);
    conn.Open();
    conn.PrepareObjects();
    two.FailUnprepare = true;  // the rest still go
    log.clear();
  }
  EXPECT_EQ(log, (Log{"unprepare THREE", "unprepare TWO", "unprepare ONE"}));
  for (TestObject* o : {&one, &two, &three}) EXPECT_EQ(o->Connection(), nullptr);
  EXPECT_FALSE(one.Prepared());
  EXPECT_FALSE(three.Prepared());
  two.FailUnprepare = false;
}

// The first handler detaches second partway through PrepareObjects, so second is skipped when its
// turn comes. The second handler frees third, whose destructor detaches it, partway through
// UnprepareObjects.
TEST_F(Connections, HandlersMayDetachOrFreeObjectsWhileTheRegistryIsWalked) {
  // The walk holds the registry for reading; detaching takes it for
  // writing on the same thread.
  TestConnection conn;
  auto first = std::make_unique<TestObject>(u"FIRST");
  auto second = std::make_unique<TestObject>(u"SECOND");
  auto third = std::make_unique<TestObject>(u"THIRD");
  for (auto* o : {first.get(), second.get(), third.get()}) o->SetConnection(&conn);
  conn.Open();
  first->AfterPrepareEvent().Add(TKavrelMethodKeyQM::Of(first.get(), nullptr),
                                 [&](void*) { second->SetConnection(nullptr); });
  conn.PrepareObjects();
  EXPECT_TRUE(first->Prepared());
  EXPECT_FALSE(second->Prepared());  // detached before its turn: skipped
  EXPECT_TRUE(third->Prepared());
  EXPECT_EQ(conn.ObjectCount(), 2);

  first->BeforeUnprepareEvent().Add(TKavrelMethodKeyQM::Of(first.get(), nullptr),
                                    [&](void*) { third.reset(); });
  conn.UnprepareObjects();
  EXPECT_FALSE(first->Prepared());
  EXPECT_EQ(conn.ObjectCount(), 1);
}

// The throwing constructor below runs after the base class has been built, so the base destructor
// must give the environment use back; the count returns to its starting value.
TEST_F(Connections, EachConnectionAndObjectHoldsOneEnvironmentUse) {
  const int before = TKavrelEnvironmentQM::ObjectCount();
  {
    TestConnection conn;
    TestObject object;
    EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), before + 2);
  }
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), before);

  struct FailingConnection : TestConnection {
    FailingConnection() { throw std::runtime_error("later step failed"); }
  };
  EXPECT_THROW(FailingConnection(), std::runtime_error);
  EXPECT_EQ(TKavrelEnvironmentQM::ObjectCount(), before);
}

TEST_F(Connections, IdlePassRunsTheObjectsHandlersThenTheConnections) {
  Log log;
  TestConnection conn;
  TestObject object;
  object.SetConnection(&conn);
  object.OnIdleEvent().Add(TKavrelMethodKeyQM::Of(&object, nullptr), [&](void*) { log.push_back("object"); });
  conn.OnIdleEvent().Add(TKavrelMethodKeyQM::Of(&conn, nullptr), [&](void*) { log.push_back("connection"); });
  // DoIdle on the object runs the object's own handlers first and then hands the idle pass to its
  // connection.
  object.DoIdle();
  EXPECT_EQ(log, (Log{"object", "connection"}));
}

TEST_F(Connections, AllowStartProgramJoinsTheNamesWithSemicolons) {
  test::TempDir dir;
  const std::filesystem::path file = dir / "allow.trc";
  KavrelSetTracing(true, FromUtf8(file.string()));
  TestConnection conn;
  conn.AllowStartProgram({u"sapgui", u"rfcexec", u"saprfc"});
  conn.AllowStartProgram({u"rfcexec"});
  // An empty list is still traced, as an empty pname_list.
  conn.AllowStartProgram({});
  KavrelSetTracing(false);  // writes the file
  // The trace file is UTF-16 with a byte-order mark, in the 8-bit build
  // code page 1252 text.
  const std::string bytes = test::ReadFile(file);
  ASSERT_GE(bytes.size(), 2u);
#if KAVREL_SAP_UC_SIZE == 1
  const std::u16string trace = AnsiToUnicode(bytes);
#else
  // In the Unicode build the first two bytes, the byte-order mark, are skipped and the rest are
  // read as native UTF-16 units; an odd trailing byte is dropped, so a 10-byte file gives 4 units.
  std::u16string trace((bytes.size() - 2) / 2, u'\0');
  std::memcpy(trace.data(), bytes.data() + 2, trace.size() * 2);
#endif
  EXPECT_NE(trace.find(u"RfcAllowStartProgram(pname_list='sapgui;rfcexec;saprfc')"), std::u16string::npos);
  EXPECT_NE(trace.find(u"RfcAllowStartProgram(pname_list='rfcexec')"), std::u16string::npos);
  EXPECT_NE(trace.find(u"RfcAllowStartProgram(pname_list='')"), std::u16string::npos);
}

}  // namespace
}  // namespace kavrel
