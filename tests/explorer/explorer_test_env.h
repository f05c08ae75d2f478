// Shared setting of the explorer's test suites: a private registry and
// configuration folder per test, and helpers to fill and read them.
#ifndef KAVREL_TESTS_EXPLORER_EXPLORER_TEST_ENV_H
#define KAVREL_TESTS_EXPLORER_EXPLORER_TEST_ENV_H

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <string>

#include "kavrel/qmfKavrelLogin.h"
#include "rfcsim/control.h"
#include "test_env.h"

// Readable failure messages for Qt text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}'; }

namespace kavrel::test {

class ExplorerTestEnv {
 public:
  ExplorerTestEnv()
      : registry_("KAVREL_REGISTRY_DIR", (dir_ / "registry").string()),
        config_("XDG_CONFIG_HOME", (dir_ / "config").string()) {
    std::filesystem::create_directories(dir_ / "registry");
  }

  const std::filesystem::path& Dir() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  // Registry files: the lines after the section header of
  // HKEY_CURRENT_USER / HKEY_LOCAL_MACHINE\<key>.
  void UserKey(const std::string& key, const std::string& values) { Append("registry.reg", "HKEY_CURRENT_USER", key, values); }
  void MachineKey(const std::string& key, const std::string& values) {
    Append("machine.reg", "HKEY_LOCAL_MACHINE", key, values);
  }
  std::string UserRegistry() const { return ReadOrEmpty(dir_ / "registry" / "registry.reg"); }
  std::string MachineRegistry() const { return ReadOrEmpty(dir_ / "registry" / "machine.reg"); }

  std::filesystem::path WriteFile(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = dir_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  static std::string ReadOrEmpty(const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? ReadFile(file) : std::string();
  }

  // Runs the deferred deletions (pages and nodes freed after their handler).
  static void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

 private:
  void Append(const std::string& file, const std::string& root, const std::string& key, const std::string& values) {
    const std::filesystem::path path = dir_ / "registry" / file;
    const bool fresh = !std::filesystem::exists(path);
    std::ofstream out(path, std::ios::app);
    if (fresh) out << "REGEDIT4\n";
    out << "\n[" << root << "\\" << key << "]\n" << values;
  }

  TempDir dir_;
  ScopedEnv registry_;
  ScopedEnv config_;
};

// Types the demo system's password into the login dialog that the next
// connection opens (the dialog runs modally: the answer waits in the queue).
inline void AnswerDemoLogin() {
  QTimer::singleShot(0, [] {
    if (auto* form = qobject_cast<TfrmKavrelLoginQM*>(QApplication::activeModalWidget())) {
      form->edtPassword->setText(QString::fromUtf16(RFCSIM_DEMO_PASSWORD));
      form->btnOk->click();
    }
  });
}

inline constexpr char kExplorerKey[] = "Software\\Quillmont\\Kavrel\\Explorer";
inline constexpr char kKavrelKey[] = "Software\\Quillmont\\Kavrel";

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_EXPLORER_EXPLORER_TEST_ENV_H
