// A connection and a remote object small enough to drive the base classes:
// the connection "opens" on a made-up handle, the object records what
// happens to it.
#ifndef KAVREL_TESTS_CONN_TEST_SUPPORT_H
#define KAVREL_TESTS_CONN_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavrel/conn/connected_object.h"
#include "kavrel/conn/connection.h"
#include "kavrel/core/environment.h"
#include "kavrel/core/exceptions.h"
#include "library_fixture.h"

namespace kavrel::test {

using Log = std::vector<std::string>;

class TestConnection : public TKavrelCustomConnectionQM {
 public:
  explicit TestConnection(Log* log = nullptr) : FLog(log) {}

  void Open() override {
    CheckInactive();
    EnterBusyState();
    DoBeforeConnect();
    // A made-up handle: the library is never asked to open, and closing it
    // is a call the library answers without a connection behind it.
    SetHandle(4711);
    SetActiveState(true);
    DoDetectActualDataFormat();
    DoAfterConnect();
    ExitBusyState();
  }
  void InternalClose() override { Note("InternalClose"); }
  void InternalForceDisconnect() override { Note("InternalForceDisconnect"); }

  void Note(const std::string& what) {
    if (FLog) FLog->push_back(what);
  }

 private:
  Log* FLog;
};

class TestObject : public TKavrelRemoteObjectQM {
 public:
  explicit TestObject(const std::u16string& name = u"OBJ", Log* log = nullptr) : FLog(log) { SetName(name); }
  ~TestObject() override {
    try {
      SetConnection(nullptr);
    } catch (...) {
    }
  }

  bool FailUnprepare = false;
  bool FailPrepare = false;

  // A call as the function runs one: a busy section, failures through the
  // error-handler chain.
  void Call(const std::function<void()>& body) {
    EnterBusyState();
    try {
      body();
    } catch (const std::exception& e) {
      ExitBusyState();
      TKavrelErrorActionQM action = eaDefault;
      DoError(e, action);
      if (action != eaSilence) throw;
      return;
    }
    ExitBusyState();
  }

 protected:
  void InternalPrepare() override {
    Note("prepare " + Utf8Name());
    if (FailPrepare) KavrelRaiseException(u"prepare failed");
    SetPreparedState(true);
  }
  void InternalUnprepare() override {
    Note("unprepare " + Utf8Name());
    if (FailUnprepare) KavrelRaiseException(u"unprepare failed");
    SetPreparedState(false);
  }

 private:
  std::string Utf8Name() const { return std::string(Name().begin(), Name().end()); }
  void Note(const std::string& what) {
    if (FLog) FLog->push_back(what);
  }
  Log* FLog;
};

class OtherObject : public TestObject {
 public:
  using TestObject::TestObject;
};

// Suites that need the stand-in (every connection and object takes an
// environment use, which loads it).
using ConnTest = LibraryTest;

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_CONN_TEST_SUPPORT_H
