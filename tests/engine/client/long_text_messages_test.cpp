// Messages that quote a caller's name or value stay short however long the
// text: each place quotes a prefix and the text's length, and still says
// where the text was refused.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "kavrel/client/alias_list.h"
#include "kavrel/client/client_connection.h"
#include "kavrel/conn/function.h"
#include "kavrel/core/exceptions.h"
#include "kavrel/model/parameter.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "demo_connection.h"
#include "test_env.h"

namespace kavrel {
namespace {

// A text of a million characters, long enough that quoting it whole would show clearly in a
// message's size.
constexpr std::size_t kLong = 1000000;

TEST(QuotedText, QuotesShortTextWholeAndLongTextByItsFirstCharacters) {
  const std::u16string forty(40, u'x');
  EXPECT_EQ(QuotedText(u""), u"''");
  // Text of 40 characters or fewer is quoted whole.
  EXPECT_EQ(QuotedText(forty), u"'" + forty + u"'");
  // With 41 characters, the first 40 are kept, followed by "..." and the full count.
  EXPECT_EQ(QuotedText(forty + u"y"), u"'" + forty + u"...' (41 characters)");
  // A surrogate pair across the cut is left out whole.
  const std::u16string pair = std::u16string(39, u'x') + u"\U0001F600" + u"tail";
  // The text is 39 + 2 + 4 = 45 units long. A cut at 40 would split the pair, so only 39
  // characters are kept.
  EXPECT_EQ(QuotedText(pair), u"'" + std::u16string(39, u'x') + u"...' (45 characters)");
  // UTF-8 text is cut between sequences and counted as the UTF-16 form.
  const std::string utf8 = std::string(39, 'x') + "\xC3\xA9\xC3\xA9" + "\xF0\x9F\x98\x80";
  // The UTF-16 length is 39 + 2 + 2 = 43. The first 40 units are 39 x's and one é, so the cut
  // falls after the bytes \xC3\xA9.
  EXPECT_EQ(QuotedText(utf8), std::string("'") + std::string(39, 'x') + "\xC3\xA9...' (43 characters)");
}

class LongTextMessage;

// Each Place is one test case: a name for the output, the words the message must contain, and the
// action that gets the long text refused.
struct Place {
  const char* name;
  const char16_t* names;  // part of the message that says where the text was refused
  std::function<void(LongTextMessage&, const std::u16string&)> use;
};

// This makes gtest print the case's name rather than the bytes of the struct.
void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

class LongTextMessage : public test::DemoConnectionTest, public ::testing::WithParamInterface<Place> {
 public:
  // An alias file that holds the alias Demo.
  std::u16string AliasFile() const {
    // The file is written fresh into the fixture's folder on each call.
    const auto file = Dir().path() / "aliases.ini";
    std::ofstream(file) << "[Demo]\nASHOST=sapdemo\n";
    return FromUtf8(file.string());
  }
};

// The echo function of the demo system, prepared, on an open connection.
struct Echo {
  Echo() {
    // Opening the connection and preparing the function make its parameters and tables available
    // to look up.
    connection.Params()->SetConnectionString(test::DemoConnectionString());
    connection.Open();
    function.SetName(u"Z_KV_ECHO_ALL_TYPES");
    function.SetConnection(&connection);
    function.SetPrepared(true);
  }
  TKavrelClientConnectionQM connection;
  TKavrelFunctionQM function;
};

// The value is refused by SetAsString itself, on a new prepared function.
void SetValue(const char16_t* parameter, const std::u16string& text) {
  Echo echo;
  echo.function.InParameterByName(parameter)->SetAsString(text);
}

TEST_P(LongTextMessage, QuotesAShortPrefixAndTheLength) {
  const Place& place = GetParam();
  // The text is "A" followed by 999999 sevens, kLong characters in all, so its quoted prefix is
  // "A" and 39 sevens.
  const std::u16string text = u"A" + std::u16string(kLong - 1, u'7');
  std::u16string message;
  try {
    // Some places raise EKavrelExceptionQM and others raise PlainError, so both are caught for
    // their message.
    place.use(*this, text);
    FAIL() << "the text was taken";
  } catch (const EKavrelExceptionQM& e) {
    message = e.Message();
  } catch (const PlainError& e) {
    message = e.Message();
  }
  // The message must stay under 1024 units, and at most 300 of them are printed when it fails.
  EXPECT_LT(message.size(), 1024u) << ToUtf8(message.substr(0, 300));
  EXPECT_NE(message.find(place.names), std::u16string::npos) << ToUtf8(message.substr(0, 300));
}

const Place kPlaces[] = {
    {"AliasName",
     u"Alias name 'A777777777777777777777777777777777777777...' (1000000 characters) was not found",
     [](LongTextMessage& t, const std::u16string& text) {
       TKavrelFileAliasListQM list;
       list.SetFileName(t.AliasFile());
       list.AliasByName(text);
     }},
    {"AliasFileName",
     u"...' (1000000 characters)",
     [](LongTextMessage&, const std::u16string& text) {
       TKavrelClientConnectionQM c;
       // The path is kept at a million characters and made absolute, so its quoted prefix starts
       // with "/" and not "A". That is why only the end of the quote is expected.
       c.SetAliasFileName(u"/" + text.substr(1));
       c.SetAliasName(u"Demo");
       c.Open();
     }},
    {"AliasNameOfAConnection",
     u"Alias name 'A777777777777777777777777777777777777777...' (1000000 characters) was not found",
     [](LongTextMessage& t, const std::u16string& text) {
       TKavrelClientConnectionQM c;
       c.SetAliasFileName(t.AliasFile());
       c.SetAliasName(text);
       c.Open();
     }},
    {"ParameterName",
     u"Parameter with name 'A777777777777777777777777777777777777777...' (1000000 characters) was not found",
     [](LongTextMessage&, const std::u16string& text) {
       Echo echo;
       echo.function.InParameterByName(text);
     }},
    {"TableName",
     u"Table with name 'A777777777777777777777777777777777777777...' (1000000 characters) was not found",
     [](LongTextMessage&, const std::u16string& text) {
       Echo echo;
       echo.function.TableByName(text);
     }},
    {"FieldName",
     u"Field with name 'A777777777777777777777777777777777777777...' (1000000 characters) was not found",
     [](LongTextMessage&, const std::u16string& text) {
       Echo echo;
       // The field is looked up among the subfields of the structure I_STRUCT.
       echo.function.InParameterByName(u"I_STRUCT")->SubFields().FieldByName(text);
     }},
    {"TransactionId",
     u"...' (1000000 characters) is not a transaction ID",
     [](LongTextMessage&, const std::u16string& text) {
       Echo echo;
       // A text this long cannot be read as a transaction ID, so RestoreTransaction refuses it.
       echo.connection.RestoreTransaction(text);
     }},
    {"Int4Value", u"...' (1000000 characters) is not a valid", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_INT4", text); }},
    {"Int2Value", u"...' (1000000 characters) is not a valid", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_INT2", text); }},
    {"DateValue", u"...' (1000000 characters) is not a valid date", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_DATE", text); }},
    {"TimeValue", u"...' (1000000 characters) is not a valid time", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_TIME", text); }},
    {"FloatValue", u"...' (1000000 characters) is not a valid", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_FLOAT", text); }},
    {"NumcValue", u"...' (1000000 characters)", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_NUMC6", text); }},
    {"PackedValue", u"parameter I_PACKED", [](LongTextMessage&, const std::u16string& text) { SetValue(u"I_PACKED", text); }},
};

// Each case is named after its Place, so a failure names the place.
INSTANTIATE_TEST_SUITE_P(Places, LongTextMessage, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavrel
