// Blob streams: reading, writing back by commit and by destruction, and
// misuse (wrong mode, wrong state, the record gone before the write-back).
#include <gtest/gtest.h>

#include "kavrel/components/gui_services.h"
#include "local_table.h"
#include "test_env.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

// A long CHAR field's stream holds UTF-16 code units over the
// 16-bit-character engine and code page 1252 bytes over the 8-bit one.
QByteArray MemoBytes(const QString& AText) {
  if (KAVREL_SAP_UC_SIZE == 1) return AText.toLatin1();  // the texts here are ASCII
  return QByteArray(reinterpret_cast<const char*>(AText.utf16()), AText.size() * 2);
}

class BlobStreams : public test::LocalTableTest {
 protected:
  void SetUp() override {
    Define({{"MEMO", dtCharQM, 20000}, {"RAW", dtByteQM, 9000}, {"NUM", dtIntQM, 0}});
    FDataSet->Open();
    Fill({{"first text", QByteArray("\x01\x02", 2), 1}});
    FMemo = FDataSet->FieldByName("MEMO");
  }
  std::unique_ptr<data::BlobStream> Open(data::BlobStreamMode AMode) {
    return FDataSet->CreateBlobStream(FMemo, AMode);
  }
  data::Field* FMemo = nullptr;
};

TEST_F(BlobStreams, ReadOnlyFieldReadsAndAReadStreamWritesNothingBack) {
  FMemo->SetReadOnly(true);
  auto stream = Open(data::bmRead);
  EXPECT_EQ(stream->ReadAll(), MemoBytes("first text"));
  EXPECT_EQ(test::ErrorOf([&] { stream->Write(QByteArray("xy")); }), "Local: Field 'MEMO' cannot be modified.");
  stream.reset();
  EXPECT_FALSE(FMemo->Modified());
  EXPECT_EQ(FMemo->Value(), "first text");
}

TEST_F(BlobStreams, WritingNeedsAnEditableFieldInEditOrInsert) {
  EXPECT_EQ(test::ErrorOf([&] { Open(data::bmWrite); }), "Local: Dataset is not in edit or insert mode.");
  FDataSet->Edit();
  FMemo->SetReadOnly(true);
  EXPECT_EQ(test::ErrorOf([&] { Open(data::bmReadWrite); }), "Local: Field 'MEMO' cannot be modified.");
  FDataSet->Cancel();
  EXPECT_EQ(test::ErrorOf([&] { FDataSet->CreateBlobStream(FDataSet->FieldByName("NUM"), data::bmRead); }),
            "Cannot access to field 'NUM' using TKavrelvBlobStreamQM.");
}

TEST_F(BlobStreams, WriteStreamStartsEmptyAndWritesBackOnDestruction) {
  FDataSet->Edit();
  {
    auto stream = Open(data::bmWrite);
    EXPECT_EQ(stream->Size(), 0);
    stream->Write(MemoBytes("abc"));
  }
  EXPECT_TRUE(FMemo->Modified());
  EXPECT_TRUE(FDataSet->Modified());
  FDataSet->Post();
  EXPECT_EQ(FMemo->Value(), "abc");
  // Bytes the same way, committed explicitly.
  FDataSet->Edit();
  auto raw = FDataSet->CreateBlobStream(FDataSet->FieldByName("RAW"), data::bmReadWrite);
  EXPECT_EQ(raw->ReadAll(), QByteArray("\x01\x02", 2));
  raw->Write(QByteArray("\x03", 1));
  raw->Commit();
  FDataSet->Post();
  EXPECT_EQ(FDataSet->FieldByName("RAW")->Value().toByteArray().left(3), QByteArray("\x01\x02\x03", 3));
}

// A text stream holds the field's own units: every byte of code page 1252
// reads back as written over the 8-bit engine (the five the code page
// leaves undefined included), and a lone surrogate over the wide one is
// refused by the engine's text check, never stored as U+FFFD.
TEST_F(BlobStreams, ATextStreamKeepsEveryCharacterAndRefusesWhatIsNoText) {
  FDataSet->Edit();
  auto stream = Open(data::bmWrite);
  if (KAVREL_SAP_UC_SIZE == 1) {
    QByteArray bytes;
    for (int b = 0x21; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    stream->Write(bytes);
    stream->Commit();
    FDataSet->Post();
    EXPECT_EQ(Open(data::bmRead)->ReadAll(), bytes);
    return;
  }
  const char16_t units[] = {u'a', char16_t(0xDC00), u'b'};
  stream->Write(QByteArray(reinterpret_cast<const char*>(units), sizeof units));
  const std::string error = test::ErrorOf([&] { stream->Commit(); });
  EXPECT_NE(error.find("lone surrogate U+DC00 at character 2"), std::string::npos) << error;
  stream.reset();
  EXPECT_EQ(FMemo->Value(), "first text");
  FDataSet->Cancel();
}

// Wide text fields take two bytes a character: an odd byte count is
// refused, not cut; 8-bit text and byte fields take any count.
TEST_F(BlobStreams, AnOddByteCountIsRefusedForWideTextOnly) {
  FDataSet->Edit();
  auto stream = Open(data::bmWrite);
  stream->Write(MemoBytes("abc") + QByteArray("d", 1));
  if (KAVREL_SAP_UC_SIZE == 1) {
    stream->Commit();
    EXPECT_EQ(FMemo->Value(), "abcd");
    FDataSet->Cancel();
    return;
  }
  EXPECT_EQ(test::ErrorOf([&] { stream->Commit(); }),
            "Local: Field 'MEMO' holds text of two bytes a character: 7 bytes cannot be written to it.");
  stream.reset();
  EXPECT_FALSE(FMemo->Modified());
  EXPECT_EQ(FMemo->Value(), "first text");
  FDataSet->Cancel();
}

TEST_F(BlobStreams, CommitAfterTheRecordWasLeftRaisesAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(data::DataSet&)> leave;
  };
  const std::vector<Case> cases = {
      {"posted", [](data::DataSet& d) { d.Post(); }},
      {"cancelled", [](data::DataSet& d) { d.Cancel(); }},
      {"posted and edited again",
       [](data::DataSet& d) {
         d.Post();
         d.Edit();
       }},
      {"closed", [](data::DataSet& d) { d.Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FDataSet->Edit();
    auto stream = Open(data::bmWrite);
    stream->Write(MemoBytes("lost"));
    c.leave(*FDataSet);
    EXPECT_NE(test::ErrorOf([&] { stream->Commit(); }).find("was left before its value was written back"),
              std::string::npos);
    FDataSet->Cancel();
    if (!FDataSet->Active()) FDataSet->Open();
    // Closing made new fields.
    FMemo = FDataSet->FieldByName("MEMO");
    EXPECT_EQ(FMemo->Value(), "first text");
  }
}

TEST_F(BlobStreams, DestructorAfterTheRecordWentShowsTheErrorAndNeverThrows) {
  test::ScopedGui gui;
  FDataSet->Edit();
  auto stream = Open(data::bmWrite);
  stream->Write(MemoBytes("late"));
  FDataSet.reset();  // the dataset itself is gone
  EXPECT_NO_THROW(stream.reset());
  ASSERT_EQ(gui->errors.size(), 1);
  EXPECT_TRUE(gui->errors.front().contains("was left before its value was written back"));
}

}  // namespace
}  // namespace kavrel
