// A simulated SAP system: its logon data, dictionary, database tables and
// function modules.
#ifndef RFCSIM_REPOSITORY_H
#define RFCSIM_REPOSITORY_H

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "types.h"

namespace rfcsim {

class FunctionCall;

// One parameter of a function module. Class: I import, E export,
// C changing, T table, X exception.
struct ParamDef {
  char cls = 'I';
  std::string name;
  TypePtr type;          // the table's row type for class T; null for X
  std::string default_value;
  bool optional = false;
  std::string text;
  // A parameter typed by a dictionary field: the table and field it names
  // (its TABNAME and FIELDNAME in the interface description).
  std::string ref_table;
  std::string ref_field;
};

struct FunctionDef {
  std::string name;
  std::string group;
  std::string text;
  std::vector<ParamDef> params;
  std::function<void(FunctionCall&)> run;
};

struct DbTable {
  std::string name;
  std::string text;
  TypePtr line;  // a structure
  std::vector<Value> rows;
};

struct User {
  std::string client;
  std::string name;      // upper case
  std::string password;  // compared exactly
  bool locked = false;
};

// How the partner lays out numbers in raw data.
struct NumberFormat {
  bool big_endian_ints = false;
  bool ibm370_floats = false;
};

struct System {
  std::string sysid;
  std::string sysnr = "00";
  std::string host;                // partner host name it reports
  std::vector<std::string> hosts;  // application server hosts; "*": any host
  std::string mshost;              // message server; "*": any
  std::set<std::string> logon_groups;
  std::string default_client = "001";
  std::string release = "740";
  std::string kernel_release = "742";
  std::string dbsys = "HDB";
  std::string opsys = "Linux";
  std::string ip = "127.0.0.1";
  NumberFormat format;
  std::vector<User> users;
  std::map<std::string, std::string> groups;  // function group -> short text
  std::map<std::string, FunctionDef> functions;
  // Application component of a function module (APPL of the search
  // result); blank for those not named here.
  std::map<std::string, std::string> applications;
  std::map<std::string, TypePtr> dictionary;  // structures and table types
  std::map<std::string, DbTable> tables;

  // Guards the tables' rows and the transaction ids against concurrent calls.
  mutable std::mutex data_mutex;
  std::set<std::string> executed_tids;

  void AddFunction(FunctionDef def);
  void AddType(TypePtr type);
  const FunctionDef* FindFunction(const std::string& name) const;
  TypePtr FindType(const std::string& name) const;
  DbTable* FindTable(const std::string& name);
  bool ReachedBy(const std::string& host) const;
};

using SystemPtr = std::shared_ptr<System>;

// The systems the simulation offers: the built-in demo system first, then
// those from the JSON files named by KAVREL_RFCSIM_REPOSITORY.
std::vector<SystemPtr> LoadSystems();
SystemPtr BuildDemoSystem();
// Adds the standard function modules every simulated system offers.
void AddStandardFunctions(System& system);
// Throws std::runtime_error naming the file when one cannot be read.
void LoadJsonRepository(const std::string& path, std::vector<SystemPtr>* systems);

// Builders for interface definitions.
ParamDef Imp(std::string name, TypePtr type, std::string text = {}, std::string def = {},
             bool optional = true);
ParamDef Exp(std::string name, TypePtr type, std::string text = {});
ParamDef Chg(std::string name, TypePtr type, std::string text = {});
ParamDef Tab(std::string name, TypePtr line, std::string text = {});
ParamDef Exc(std::string name, std::string text = {});
// An import typed by the dictionary field table-field (its type is the
// field's).
ParamDef ImpField(std::string name, const System& system, const std::string& table,
                  const std::string& field, std::string text = {});

}  // namespace rfcsim

#endif  // RFCSIM_REPOSITORY_H
