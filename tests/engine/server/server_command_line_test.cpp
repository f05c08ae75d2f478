// The server command line: the argument vector from properties and process
// switches, and the setters that keep either a destination or a gateway.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kavrel/platform/api_text.h"
#include "kavrel/server/server_command_line.h"

namespace kavrel {
namespace {

using Texts = std::vector<std::u16string>;

// Installs the process arguments the command line reads its switches from for the life of the
// scope. The destructor passes std::nullopt, so the next case or test does not inherit these
// switches.
struct ArgsScope {
  explicit ArgsScope(Texts args) { detail::KavrelSetProcessArguments(std::move(args)); }
  ~ArgsScope() { detail::KavrelSetProcessArguments(std::nullopt); }
};

// Reads the built vector up to its terminating null pointer and converts each entry from the API
// text type, so cases compare plain strings. Calling Argv builds the vector when it is not built,
// as the rebuild after HasArgv turns false shows.
Texts VectorOf(TKavrelServerCommandLineQM& c) {
  Texts out;
  SAP_UC** argv = c.Argv();
  for (int i = 0; argv[i] != nullptr; ++i) out.push_back(KavrelFromApiText(argv[i]));
  return out;
}

TEST(ServerCommandLine, VectorFollowsPropertiesAndProcessSwitches) {
  struct Props {
    std::u16string dest, host, serv, prog, lib, name;
    bool trace = false;
  };
  // Gateway values in the field order of Props: no destination, host gw1, service sapgw01, program
  // PROG, no SNC values and no trace.
  const Props gateway{u"", u"gw1", u"sapgw01", u"PROG", u"", u"", false};
  // Each case gives process arguments, properties and the expected vector. A process switch
  // replaces only its own property: with -gother the vector keeps -xsapgw01 and -aPROG from the
  // properties. A -D switch drops the whole gateway triple.
  const struct {
    const char* name;
    Texts args;
    Props props;
    Texts expected;
  } cases[] = {
      {"gateway from properties", {u"srv"}, gateway, {u"srv", u"-ggw1", u"-xsapgw01", u"-aPROG"}},
      {"a process switch wins", {u"srv", u"-gother"}, gateway, {u"srv", u"-gother", u"-xsapgw01", u"-aPROG"}},
      {"a bare switch means 1", {u"srv", u"-g"}, gateway, {u"srv", u"-g1", u"-xsapgw01", u"-aPROG"}},
      {"case counts", {u"srv", u"-Gother"}, gateway, {u"srv", u"-ggw1", u"-xsapgw01", u"-aPROG"}},
      {"first match wins", {u"srv", u"-gone", u"-gtwo"}, gateway, {u"srv", u"-gone", u"-xsapgw01", u"-aPROG"}},
      {"-D suppresses the gateway", {u"srv", u"-DMYDEST"}, gateway, {u"srv", u"-DMYDEST"}},
      {"IniDest without switch", {u"srv"}, {u"DEST1", u"", u"", u"", u"", u"", false}, {u"srv", u"-DDEST1"}},
      {"-t with any value", {u"srv", u"-t0"}, gateway, {u"srv", u"-ggw1", u"-xsapgw01", u"-aPROG", u"-t"}},
      {"all seven", {u"srv"}, {u"", u"h", u"s", u"p", u"lib", u"me", true},
       {u"srv", u"-gh", u"-xs", u"-ap", u"-t", u"-Llib", u"-Sme"}},
      {"nothing set", {u"srv"}, {}, {u"srv"}},
  };
  // Every case runs all seven setters with the destination first. In the IniDest case the empty
  // gateway values set after DEST1 leave it in place, since the expected vector still carries
  // -DDEST1.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    ArgsScope scope(tc.args);
    TKavrelServerCommandLineQM c;
    c.SetIniDest(tc.props.dest);
    c.SetGWHOST(tc.props.host);
    c.SetGWSERV(tc.props.serv);
    c.SetPROGID(tc.props.prog);
    c.SetSNC_LIB(tc.props.lib);
    c.SetSNC_MYNAME(tc.props.name);
    c.SetRFC_TRACE(tc.props.trace);
    EXPECT_EQ(VectorOf(c), tc.expected);
    // The expected vector plus its terminating null must fit in eight entries. The all-seven case
    // reaches exactly that: the program name, six switches and the null.
    EXPECT_LE(tc.expected.size() + 1, 8u);
  }
}

TEST(ServerCommandLine, DestinationAndGatewayExcludeEachOther) {
  ArgsScope scope({u"srv"});
  TKavrelServerCommandLineQM c;
  c.SetIniDest(u"DEST");
  // A gateway host set after a destination empties the destination. Setting the destination again
  // then empties the program id, host and service.
  c.SetGWHOST(u"gw");
  EXPECT_TRUE(c.IniDest().empty());
  c.SetPROGID(u"P");
  c.SetGWSERV(u"S");
  c.SetIniDest(u"DEST2");
  EXPECT_TRUE(c.PROGID().empty());
  EXPECT_TRUE(c.GWHOST().empty());
  EXPECT_TRUE(c.GWSERV().empty());

  // The vector stays built while nothing changes, and is rebuilt after.
  EXPECT_EQ(VectorOf(c), (Texts{u"srv", u"-DDEST2"}));
  SAP_UC** built = c.Argv();
  // Setting the value it already has leaves the built vector alone: Argv returns the same pointer
  // as before.
  c.SetIniDest(u"DEST2");
  EXPECT_EQ(c.Argv(), built);
  // A change that alters the output drops the built vector. The next Argv builds it again with -t
  // appended.
  c.SetRFC_TRACE(true);
  EXPECT_FALSE(c.HasArgv());
  EXPECT_EQ(VectorOf(c), (Texts{u"srv", u"-DDEST2", u"-t"}));

  // Assign copies the values as they stand, both sides included.
  TKavrelServerCommandLineQM other;
  // The other command line has only a gateway host and a program id. After Assign, c's destination
  // and trace are gone, and only the process argument srv is kept in front.
  other.SetGWHOST(u"gw9");
  other.SetPROGID(u"P9");
  c.Assign(other);
  EXPECT_FALSE(c.HasArgv());
  EXPECT_EQ(VectorOf(c), (Texts{u"srv", u"-ggw9", u"-aP9"}));
}

}  // namespace
}  // namespace kavrel
