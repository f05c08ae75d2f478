// The function list and group nodes: what a search lists in each mode,
// which option changes close an open list, the message when nothing is
// found, and the subscription to the options across detaching and
// destruction.
#include <gtest/gtest.h>

#include "function_test_support.h"
#include "kavrel/platform/errors.h"
#include "kavrel/platform/text.h"
#include "nodes/function_node.h"

namespace kavrel::test {
namespace {

// Each case gives the mode (groups or functions), the group and function filters set before the
// list opens, and the child names expected in that order; name becomes the test's suffix.
struct SearchCase {
  const char* name;
  bool groups;
  const char* group_filter;
  const char* function_filter;
  QStringList children;
};

class FunctionListSearch : public FunctionNodesTest, public ::testing::WithParamInterface<SearchCase> {};

// The options are set before AddList, so the first expansion searches with them; the list is then
// closed and opened again to show that a second search gives the same children.
TEST_P(FunctionListSearch, ListsWhatTheOptionsSelect) {
  const SearchCase& c = GetParam();
  options_.SetAllowFunctionGroups(c.groups);
  options_.SetGroupFilter(QString::fromLatin1(c.group_filter));
  options_.SetFunctionFilter(QString::fromLatin1(c.function_filter));
  TKavrelFunctionContainerNodeQM* list = AddList();
  list->SetActive(true);
  EXPECT_TRUE(list->Active());
  EXPECT_EQ(ChildNames(*list), c.children);
  const QStringList first = ChildNames(*list);
  // Closing drops every child (Count goes to 0), so the next SetActive(true) must search again
  // rather than reuse what it had.
  list->SetActive(false);
  EXPECT_EQ(list->Count(), 0);
  list->SetActive(true);  // searches again, each module once
  EXPECT_EQ(ChildNames(*list), first);
  // The kind follows only the mode: group mode lists group nodes, function mode lists function
  // nodes, never a mix.
  const QString kind = c.groups ? QStringLiteral("RFC Function Group") : QStringLiteral("RFC Function");
  for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->GetNode(i)->KindName(), kind);
  for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetNode(i)->Modified());  // made while opening
}

// In "Groups" the function filter "ignored*" matches none of these names yet both groups are
// listed, so group mode does not apply it at this level; "*_00*" keeps only names holding "_00",
// here 001 to 009; an empty group filter with a lower-case mask still finds the upper-case names.
const SearchCase kSearchCases[] = {
    {"FunctionsOfOneGroup", false, "ZKV_SHAPES", "*",
     {"Z_KV_EXPORTS_ONLY", "Z_KV_FIELD_REFERENCE", "Z_KV_NO_PARAMETERS", "Z_KV_TABLES_ONLY"}},
    {"FunctionFilterWithinGroups", false, "ZKV_GEN_C", "*_00*",
     {"Z_KV_GEN_C_001", "Z_KV_GEN_C_002", "Z_KV_GEN_C_003", "Z_KV_GEN_C_004", "Z_KV_GEN_C_005", "Z_KV_GEN_C_006",
      "Z_KV_GEN_C_007", "Z_KV_GEN_C_008", "Z_KV_GEN_C_009"}},
    {"FiltersIgnoreLetterCase", false, "", "z_kv_cat_07_04*",
     {"Z_KV_CAT_07_040", "Z_KV_CAT_07_041", "Z_KV_CAT_07_042", "Z_KV_CAT_07_043", "Z_KV_CAT_07_044",
      "Z_KV_CAT_07_045", "Z_KV_CAT_07_046", "Z_KV_CAT_07_047", "Z_KV_CAT_07_048", "Z_KV_CAT_07_049"}},
    {"Groups", true, "ZKV_S*", "ignored*", {"ZKV_SAMPLES", "ZKV_SHAPES"}},
    {"AllGroupsOfAMask", true, "ZKV_CAT_0*",
     "",
     {"ZKV_CAT_01", "ZKV_CAT_02", "ZKV_CAT_03", "ZKV_CAT_04", "ZKV_CAT_05", "ZKV_CAT_06", "ZKV_CAT_07", "ZKV_CAT_08",
      "ZKV_CAT_09"}},
};
// The lambda uses each case's name as the test name, so names must stay unique and made of
// letters, digits and underscores as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, FunctionListSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With ZKV_SHAPES and Z_KV_T*, the list holds the one group; opening it applies the function
// filter to the group's modules, so of the four listed for ZKV_SHAPES above only Z_KV_TABLES_ONLY
// remains.
TEST_F(FunctionNodesTest, FunctionNodesCarryTheSearchRowAndAGroupListsItsModules) {
  options_.SetAllowFunctionGroups(true);
  options_.SetGroupFilter(QStringLiteral("ZKV_SHAPES"));
  options_.SetFunctionFilter(QStringLiteral("Z_KV_T*"));
  TKavrelFunctionContainerNodeQM* list = AddList();
  list->SetActive(true);
  ASSERT_EQ(list->Count(), 1);
  auto* group = dynamic_cast<TKavrelFunctionGroupNodeQM*>(list->GetNode(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Description(), QStringLiteral("Interfaces of every shape"));
  // A group found by the search starts closed; its modules are searched only when it is activated.
  EXPECT_FALSE(group->Active());
  group->SetActive(true);
  ASSERT_EQ(ChildNames(*group), QStringList{QStringLiteral("Z_KV_TABLES_ONLY")});
  auto* function = dynamic_cast<TKavrelFunctionNodeQM*>(group->GetNode(0));
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->Description(), QStringLiteral("Reverses the rows of both tables"));
  EXPECT_EQ(function->Group(), QStringLiteral("ZKV_SHAPES"));
  EXPECT_EQ(function->Appl(), QStringLiteral("S"));
  EXPECT_EQ(function->Host(), QStringLiteral("sapdemo"));
  // A function node is a leaf: it cannot expand and uses image 4.
  EXPECT_FALSE(function->CanExpand());
  EXPECT_EQ(function->ImageIndex(), 4);
  EXPECT_EQ(function->KindName(), QStringLiteral("RFC Function"));
}

// Each case gives the mode to start in, a change applied to the options while the list is open,
// and whether that change must close it.
struct OptionChange {
  const char* name;
  bool groups;
  void (*change)(TKavrelExplorerOptionsQM&);
  bool closes;
};

class FunctionListOptions : public FunctionNodesTest, public ::testing::WithParamInterface<OptionChange> {};

// The list opens on ZKV_S* and Z_KV_E*, then the change runs; open and non-empty, or closed and
// empty, must match closes exactly.
TEST_P(FunctionListOptions, AnOpenListClosesWhenItsSearchWouldDiffer) {
  options_.SetAllowFunctionGroups(GetParam().groups);
  options_.SetGroupFilter(QStringLiteral("ZKV_S*"));
  options_.SetFunctionFilter(QStringLiteral("Z_KV_E*"));
  TKavrelFunctionContainerNodeQM* list = AddList();
  list->SetActive(true);
  ASSERT_GT(list->Count(), 0);
  GetParam().change(options_);
  EXPECT_EQ(list->Active(), !GetParam().closes);
  EXPECT_EQ(list->Count() == 0, GetParam().closes);
  if (GetParam().closes) {
    // After a close, AllowGroups must equal the options' current mode, so a mode switch takes
    // effect on the next expansion.
    list->SetActive(true);  // the next expansion searches with the new settings
    EXPECT_EQ(list->AllowGroups(), options_.AllowFunctionGroups());
  }
}

// A function filter change closes a function list but not a group list; a group filter differing
// only in letter case still closes; an unrelated option closes nothing.
const OptionChange kOptionChanges[] = {
    {"FunctionFilterInFunctionMode", false, [](auto& o) { o.SetFunctionFilter(QStringLiteral("Z_KV_T*")); }, true},
    {"FunctionFilterInGroupMode", true, [](auto& o) { o.SetFunctionFilter(QStringLiteral("Z_KV_T*")); }, false},
    {"GroupFilterLetterCase", true, [](auto& o) { o.SetGroupFilter(QStringLiteral("zkv_s*")); }, true},
    {"GroupFilterInFunctionMode", false, [](auto& o) { o.SetGroupFilter(QStringLiteral("ZKV_SHAPES")); }, true},
    {"ModeToGroups", false, [](auto& o) { o.SetAllowFunctionGroups(true); }, true},
    {"ModeToFunctions", true, [](auto& o) { o.SetAllowFunctionGroups(false); }, true},
    {"OtherOption", false, [](auto& o) { o.SetShowHints(!o.ShowHints()); }, false},
    {"SameFiltersInOneUpdate", false,
     [](auto& o) {
       // Inside one update the filter goes to X and back to Z_KV_E*; closes is false, so only the
       // filters in force at EndUpdate decide, and the passing X does not close the list.
       o.BeginUpdate();
       o.SetFunctionFilter(QStringLiteral("X"));
       o.SetFunctionFilter(QStringLiteral("Z_KV_E*"));
       o.SetShowConfirmations(!o.ShowConfirmations());
       o.EndUpdate();
     },
     false},
};
INSTANTIATE_TEST_SUITE_P(Cases, FunctionListOptions, ::testing::ValuesIn(kOptionChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case gives the mode, whether the failing search runs in a group node instead of the list
// itself, and the exact message expected.
struct NothingFoundCase {
  const char* name;
  bool groups;
  bool in_group_node;
  const char* expected;
};

class FunctionListNothingFound : public FunctionNodesTest,
                                 public ::testing::WithParamInterface<NothingFoundCase> {};

TEST_P(FunctionListNothingFound, NamesTheFiltersTheSearchUsed) {
  const NothingFoundCase& c = GetParam();
  options_.SetAllowFunctionGroups(c.groups);
  options_.SetGroupFilter(QStringLiteral("ZKV_SH*"));
  options_.SetFunctionFilter(QStringLiteral("NOTHING*"));
  TKavrelFunctionContainerNodeQM* node = AddList();
  // The list is first opened with "*" so ZKV_SHAPES appears; setting NOTHING* back leaves a group
  // list open, and the group's own search then finds no module.
  if (c.in_group_node) {
    options_.SetFunctionFilter(QStringLiteral("*"));
    node->SetActive(true);
    ASSERT_EQ(node->Count(), 1);
    options_.SetFunctionFilter(QStringLiteral("NOTHING*"));  // the group mode keeps the list open
    node = static_cast<TKavrelFunctionContainerNodeQM*>(node->GetNode(0));
  } else if (c.groups) {
    // A plain group list does not use the function filter, so only a group filter that misses can
    // make it find nothing.
    options_.SetGroupFilter(QStringLiteral("NOPE*"));
  }
  // FAIL inside the try reports a search that returned without throwing; the catch checks the
  // message text.
  try {
    node->SetActive(true);
    FAIL() << "no error";
  } catch (const PlainError& e) {
    EXPECT_EQ(QString::fromStdU16String(e.Message()), QString::fromUtf8(c.expected));
  }
  // A failed expansion leaves the node closed and empty, so the filters can be changed and it can
  // be tried again.
  EXPECT_FALSE(node->Active());
  EXPECT_EQ(node->Count(), 0);
  options_.SetFunctionFilter(QStringLiteral("*"));
  options_.SetGroupFilter(QStringLiteral("ZKV_SH*"));
  node->SetActive(true);  // after changing the filters it can be expanded again
  EXPECT_GT(node->Count(), 0);
}

// Function list names both filters; group list names only the group filter; group node names its
// own group, not the mask, with the function filter; lines end in CR LF.
const NothingFoundCase kNothingFound[] = {
    {"FunctionList", false, false,
     "No function found for the following conditions:\r\n\r\n"
     "     Function Group Filter = \"ZKV_SH*\"\r\n"
     "     Function Filter = \"NOTHING*\"\r\n\r\n"
     "Please, Change the filters in the Explorer options and try again"},
    {"GroupList", true, false,
     "No function found for the following conditions:\r\n\r\n"
     "     Function Group Filter = \"NOPE*\"\r\n\r\n"
     "Please, Change the filters in the Explorer options and try again"},
    {"GroupNode", true, true,
     "No function found for the following conditions:\r\n\r\n"
     "     Function Group Filter = \"ZKV_SHAPES\"\r\n"
     "     Function Filter = \"NOTHING*\"\r\n\r\n"
     "Please, Change the filters in the Explorer options and try again"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FunctionListNothingFound, ::testing::ValuesIn(kNothingFound),
                         [](const auto& info) { return std::string(info.param.name); });

// The next RfcCallReceive fails with RFC_FAILURE; the catch checks the injected text survives and
// rethrows, so it leaves as EKavrelExceptionQM, not the nothing-found PlainError.
TEST_F(FunctionNodesTest, ASearchFailureOtherThanNothingFoundPassesUnchanged) {
  TKavrelFunctionContainerNodeQM* list = AddList();
  RfcSimFailNext(u"RfcCallReceive", RFC_FAILURE, u"injected search failure");
  EXPECT_THROW(
      {
        try {
          list->SetActive(true);
        } catch (const EKavrelExceptionQM& e) {
          EXPECT_NE(e.Message().find(u"injected search failure"), std::u16string::npos);
          throw;
        }
      },
      EKavrelExceptionQM);
  EXPECT_FALSE(list->Active());
}

// A list made without AddList has no connection; activating it throws PlainError instead of
// searching.
TEST_F(FunctionNodesTest, OpeningWithoutConnectionIsAnAssertionFailure) {
  TKavrelFunctionContainerNodeQM list;
  EXPECT_THROW(list.SetActive(true), PlainError);
}

TEST_F(FunctionNodesTest, TheOptionsForgetADetachedOrFreedList) {
  TKavrelFunctionContainerNodeQM* list = AddList();
  list->SetActive(true);
  // Detached, the list no longer follows the options.
  list->SetParent(nullptr);
  // While detached the test owns the list, so it would be freed if the test ended here; release
  // hands it back to the alias node below.
  std::unique_ptr<TKavrelFunctionContainerNodeQM> owned(list);
  options_.SetFunctionFilter(QStringLiteral("X*"));
  EXPECT_TRUE(owned->Active());
  owned->SetParent(alias_.get());
  owned.release();
  // Freed with its alias node after the options went out of reach: the
  // options must not call it afterwards (the sanitizer build sees a call).
  alias_->LoseOptions();
  alias_.reset();
  options_.SetFunctionFilter(QStringLiteral("Y*"));
  EXPECT_TRUE(options_.OnChangeEvent().IsEmpty());
}

}  // namespace
}  // namespace kavrel::test
