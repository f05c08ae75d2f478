// A dataset's messages about a caller's name or value stay short however
// long the text: they quote a prefix and the length, and still say where
// the text was refused.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "datasets_fixture.h"

namespace kavrel {
namespace {

using test::DataSetsTest;

TEST_F(DataSetsTest, MessagesQuoteALongNameOrValueShort) {
  const QString longText = QStringLiteral("A") + QString(999999, QLatin1Char('7'));
  function_->SetObjName("Z_KV_ECHO_ALL_TYPES");
  function_->SetPrepared(true);
  auto* params = On<TKavrelvParamsQM>(function_);
  params->SetParamKinds(TKavrelvParamsQM::ipIn);
  params->Open();
  const struct {
    const char* field;  // null: a field of the long name is looked up
    const char* names;  // where the text was refused
  } cases[] = {
      {nullptr, "Field 'A777777777777777777777777777777777777777...' (1000000 characters) not found."},
      {"I_INT4", "...' (1000000 characters)"},
      {"I_DATE", "...' (1000000 characters)"},
      {"I_TIME", "...' (1000000 characters)"},
      {"I_FLOAT", "...' (1000000 characters)"},
      {"I_NUMC6", "...' (1000000 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field != nullptr ? c.field : "field name");
    params->Edit();
    const std::string error = test::ErrorOf([&] {
      if (c.field == nullptr) {
        params->FieldByName(longText);
      } else {
        params->FieldByName(QString::fromLatin1(c.field))->SetValue(longText);
      }
    });
    params->Cancel();
    EXPECT_LT(error.size(), 1024u) << error.substr(0, 300);
    EXPECT_NE(error.find(c.names), std::string::npos) << error.substr(0, 300);
    if (c.field != nullptr) {
      EXPECT_NE(error.find(c.field), std::string::npos) << error.substr(0, 300);
    }
  }
  delete params;
}

}  // namespace
}  // namespace kavrel
