/*
 * Tests how TKavrelDataFormatQM options inherit through a chain of owner objects and how automatic
 * detection is resolved. FakeOwner plays an engine object: it holds a format, answers that
 * format's parent lookup with its parent's format, and can pose as a connection that reports fixed
 * detected types. Chain links top, middle and bottom. Reading an option on bottom walks up to the
 * nearest format that assigned it, and the Actual* getters turn an auto-detect value into the
 * connection's detected one.
 */
#include "kavrel/types/data_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace kavrel {
namespace {

// An engine object in a chain of formats: application <- connection <-
// function, as the object model wires them.
class FakeOwner : public IKavrelDataFormatOwnerQM, public IKavrelFormatConnectionQM {
 public:
  // The format is given this owner, so it can call GetParentDataFormat and AsFormatConnection back
  // on the object that holds it.
  explicit FakeOwner(FakeOwner* parent = nullptr, bool isConnection = false)
      : format(this), parent_(parent), isConnection_(isConnection) {}
  // Returning nullptr ends the upward walk, so a parentless owner is the top of its chain.
  TKavrelDataFormatQM* GetParentDataFormat() const override {
    return parent_ ? &parent_->format : nullptr;
  }
  IKavrelFormatConnectionQM* AsFormatConnection() override {
    return isConnection_ ? this : nullptr;
  }
  // These detected values differ from the values used when no connection is found, so a test can
  // tell where a result came from.
  TKavrelIntTypeQM DetectedIntType() const override { return itBigEndian; }
  TKavrelFloatTypeQM DetectedFloatType() const override { return ftIBM370; }
  TKavrelBytesPerCharQM DetectedBytesPerChar() const override { return bcFour; }

  TKavrelDataFormatQM format;

 private:
  FakeOwner* parent_;
  bool isConnection_;
};

struct Chain {
  // Members are built in declaration order, so each parent exists before its child stores a
  // pointer to it.
  explicit Chain(bool topIsConnection = false) : top(nullptr, topIsConnection), middle(&top), bottom(&middle) {}
  FakeOwner top, middle, bottom;
};

TEST(DataFormat, ATopFormatAnswersItsOwnValuesAssignedOrNot) {
  Chain chain;
  TKavrelDataFormatQM& top = chain.top.format;
  // A format with no parent counts every option as its own. Unassigned options read as the first
  // value of their enum: bmDefault, itAutoDetect and rtAutoDetect.
  for (auto v : {fvMapBCD, fvIntType, fvFloatType, fvBytesPerChar, fvReadTable}) EXPECT_TRUE(top.IsValueOwn(v));
  EXPECT_EQ(top.MapBCDToType(), bmDefault);
  EXPECT_EQ(top.IntType(), itAutoDetect);
  EXPECT_EQ(top.ReadTable(), rtAutoDetect);
  EXPECT_TRUE(top.AssignedValues().Empty());
  // A format without owner has no parent either.
  TKavrelDataFormatQM alone;
  alone.SetFloatType(ftIBM370);
  EXPECT_EQ(alone.FloatType(), ftIBM370);
}

TEST(DataFormat, UnsetOptionsComeFromTheNearestFormatThatSetsThem) {
  Chain chain;
  chain.top.format.SetMapBCDToType(bmString);
  chain.top.format.SetIntType(itLittleEndian);
  chain.middle.format.SetIntType(itBigEndian);
  chain.bottom.format.SetReadTable(rtBinary);

  const TKavrelDataFormatQM& bottom = chain.bottom.format;
  EXPECT_EQ(bottom.MapBCDToType(), bmString);  // two levels up
  EXPECT_EQ(bottom.IntType(), itBigEndian);    // one level up
  EXPECT_EQ(bottom.ReadTable(), rtBinary);     // own
  EXPECT_EQ(bottom.FloatType(), ftAutoDetect); // nobody set it: the top's 0
  EXPECT_FALSE(bottom.IsValueOwn(fvIntType));
  EXPECT_TRUE(bottom.IsValueOwn(fvReadTable));

  // Setting an option below changes nothing above.
  chain.bottom.format.SetIntType(itLittleEndian);
  EXPECT_EQ(chain.bottom.format.IntType(), itLittleEndian);
  EXPECT_EQ(chain.middle.format.IntType(), itBigEndian);

  // An option assigned as 0 still stops the inheritance.
  chain.middle.format.SetMapBCDToType(bmDefault);
  // ISMBS reports that MapBCDToType was assigned. Assigning the default value still counts, which
  // is what stops bottom from reaching top's bmString.
  EXPECT_TRUE(chain.middle.format.ISMBS());
  EXPECT_EQ(bottom.MapBCDToType(), bmDefault);

  // RestoreDefaults drops middle's assignment, so bottom again reads bmString from top.
  chain.middle.format.RestoreDefaults();
  EXPECT_EQ(bottom.MapBCDToType(), bmString);
}

TEST(DataFormat, SetterCallsChangingAlwaysAndChangedOnlyForAChange) {
  Chain chain;
  TKavrelDataFormatQM& f = chain.middle.format;
  std::vector<std::string> events;
  f.SetOnChanging([&](void* sender) { events.push_back(sender == &f ? "changing" : "?"); });
  f.SetOnChanged([&](void* sender) { events.push_back(sender == &f ? "changed" : "?"); });

  f.SetIntType(itAutoDetect);  // first time, to 0: a change
  EXPECT_TRUE(f.IsITS());
  f.SetIntType(itAutoDetect);  // same assigned value: no change
  f.SetIntType(itBigEndian);
  // The changing event fires on every setter call, but changed fires only when the assigned state
  // or value actually changes. The three calls therefore give changing+changed, changing,
  // changing+changed.
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "changed", "changing", "changing", "changed"}));
}

// Assign copies only the options the source assigned. The target's own ReadTable survives, and
// MapBCDToType stays unassigned, so ISMBS is false.
TEST(DataFormat, AssignCopiesOnlyTheSourcesAssignedOptions) {
  Chain chain;
  TKavrelDataFormatQM source;
  source.SetFloatType(ftIBM370);
  source.SetBytesPerChar(bcOne);
  TKavrelDataFormatQM& target = chain.bottom.format;
  target.SetReadTable(rtBinary);
  target.Assign(source);
  EXPECT_EQ(target.FloatType(), ftIBM370);
  EXPECT_EQ(target.BytesPerChar(), bcOne);
  EXPECT_EQ(target.ReadTable(), rtBinary);
  EXPECT_FALSE(target.ISMBS());
  // Assigning a format to itself leaves its values as they were.
  target.Assign(target);
  EXPECT_EQ(target.FloatType(), ftIBM370);
}

TEST(DataFormat, AutomaticDetectionIsAnsweredByTheConnectionAtTheTop) {
  Chain withConnection(true);
  const TKavrelDataFormatQM& f = withConnection.bottom.format;
  // The top owner is the connection, so every format below it finds it.
  EXPECT_EQ(f.GetConnectionObject(), static_cast<IKavrelFormatConnectionQM*>(&withConnection.top));
  EXPECT_EQ(f.ActualIntType(), itBigEndian);
  EXPECT_EQ(f.ActualFloatType(), ftIBM370);
  // The connection reports bcFour, yet the result is bcTwo.
  EXPECT_EQ(f.ActualBytesPerChar(), bcTwo);  // UTF-16 build
  // ReadTable is not detected from the connection; when it is left on auto-detect it resolves to
  // rtText.
  EXPECT_EQ(f.ActualReadTable(), rtText);
  withConnection.middle.format.SetIntType(itLittleEndian);
  // An option assigned anywhere in the chain takes precedence over detection.
  EXPECT_EQ(f.ActualIntType(), itLittleEndian);

  // Server objects end at the application, which is no connection.
  Chain server(false);
  // With no connection at the top, the auto-detect values fall back to itLittleEndian and ftIEEE.
  EXPECT_EQ(server.bottom.format.GetConnectionObject(), nullptr);
  EXPECT_EQ(server.bottom.format.ActualIntType(), itLittleEndian);
  EXPECT_EQ(server.bottom.format.ActualFloatType(), ftIEEE);
}

// With zero decimals, size 5 maps to bmInteger, sizes 6 to 10 map to bmInt64 and size 11 maps to
// bmString. Size 9 with 2 decimals maps to bmCurrency, and size 8 with 5 decimals maps to
// bmDouble. One digit more in either case gives bmString, and negative decimals with size 3 give
// bmCurrency.
TEST(DataFormat, PackedNumbersMapByDigitsAndDecimals) {
  struct {
    int size, decimals;
    TKavrelMapBCDToTypeQM expected;
  } const cases[] = {
      {5, 0, bmInteger}, {6, 0, bmInt64}, {10, 0, bmInt64}, {11, 0, bmString},
      {9, 2, bmCurrency}, {10, 2, bmString}, {8, 5, bmDouble}, {9, 5, bmString},
      {3, -1, bmCurrency},
  };
  Chain chain;
  for (const auto& c : cases)
    EXPECT_EQ(chain.bottom.format.MapBCD(c.size, c.decimals), c.expected)
        << c.size << "/" << c.decimals;
  // Once MapBCDToType is assigned anywhere above, it overrides the size-based choice.
  chain.top.format.SetMapBCDToType(bmDouble);
  EXPECT_EQ(chain.bottom.format.MapBCD(5, 0), bmDouble);
}

// AdjustIntLength doubles the length of the character-like types for two-byte characters, so 10
// becomes 20. Packed, byte, integer and string types keep 10.
TEST(DataFormat, CharacterLengthsDoubleForUtf16Buffers) {
  TKavrelDataFormatQM f;
  for (auto t : {dtCharQM, dtDateQM, dtTimeQM, dtNumQM}) EXPECT_EQ(f.AdjustIntLength(10, t), 20);
  for (auto t : {dtBCDQM, dtByteQM, dtIntQM, dtStringQM}) EXPECT_EQ(f.AdjustIntLength(10, t), 10);
}

}  // namespace
}  // namespace kavrel
