// The login dialog: which control has the focus when it opens, what OK,
// Cancel and Escape give back, and its form as the keyboard reaches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "freed_memory_watch.h"
#include "kavrel/qmfKavrelLogin.h"
#include "kavrel/util/secure_wipe.h"

namespace kavrel {
namespace {

struct Values {
  std::u16string mandant, user, pwd, lang;
  friend bool operator==(const Values&, const Values&) = default;
};

// Runs the dialog function; `act` works on the open form, as a user would.
bool RunDialog(Values& v, const std::function<void(TfrmKavrelLoginQM&)>& act) {
  bool acted = false;
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TfrmKavrelLoginQM*>(QApplication::activeModalWidget());
    if (!form) return;
    acted = true;
    act(*form);
  });
  const bool result = KavrelLoginDialog(v.mandant, v.user, v.pwd, v.lang);
  EXPECT_TRUE(acted) << "the dialog did not open";
  return result;
}

TEST(LoginDialog, FocusStartsAtTheFirstMissingValue) {
  struct Case {
    Values given;
    const char* focused;
  } cases[] = {
      {{u"", u"DEMO", u"pw", u"EN"}, "edtMandant"},
      {{u"001", u"", u"pw", u"EN"}, "edtUserName"},
      {{u"001", u"DEMO", u"", u"EN"}, "edtPassword"},
      {{u"001", u"DEMO", u"pw", u""}, "edtLanguage"},
      // All four given: OK has the focus, so Enter confirms at once.
      {{u"001", u"DEMO", u"pw", u"EN"}, "btnOk"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.focused);
    Values v = tc.given;
    QString focused;
    const bool ok = RunDialog(v, [&](TfrmKavrelLoginQM& form) {
      focused = form.focusWidget() ? form.focusWidget()->objectName() : QString();
      QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_EQ(focused, tc.focused);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v, tc.given);
  }
}

TEST(LoginDialog, OkGivesBackWhatWasEnteredAndCancelNothing) {
  struct Case {
    const char* what;
    bool confirm;
    Values expected;
  } cases[] = {
      // A cleared value goes back empty.
      {"OK", true, {u"002", u"", u"secret", u"DE"}},
      {"Cancel", false, {u"001", u"DEMO", u"", u"EN"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Values v{u"001", u"DEMO", u"", u"EN"};
    const bool ok = RunDialog(v, [&](TfrmKavrelLoginQM& form) {
      form.edtMandant->setText("002");
      form.edtUserName->clear();
      form.edtPassword->setText("secret");
      form.edtLanguage->setText("DE");
      QTest::mouseClick(tc.confirm ? form.btnOk : form.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ok, tc.confirm);
    EXPECT_EQ(v, tc.expected);
  }
}

// The password field's text is wiped before the dialog goes, however the
// password came into it and however the dialog ended. Two views: the
// field's own buffer, as a text that shares it sees it afterwards (Qt's
// text buffers bypass operator delete), and every block freed through
// operator delete (the caller, who gets the password back, wipes its own
// copy).
TEST(LoginDialog, ThePasswordIsWipedFromTheFieldAndFromFreedMemory) {
  if (!test::FreedMemoryWatchAvailable()) GTEST_SKIP() << "the watch replaces operator new, which this build owns";
  constexpr std::u16string_view kPassword = u"Typed-Secret-42";
  const QString password = QString::fromUtf16(kPassword.data(), static_cast<qsizetype>(kPassword.size()));
  using Act = std::function<void(TfrmKavrelLoginQM&)>;
  const Act confirm = [](TfrmKavrelLoginQM& form) { QTest::mouseClick(form.btnOk, Qt::LeftButton); };
  const Act escape = [](TfrmKavrelLoginQM& form) { QTest::keyClick(&form, Qt::Key_Escape); };
  struct Case {
    const char* what;
    bool given;  // handed in by the caller, else typed
    Act enter;
    Act close;
    bool returned;  // the caller gets the password back
  } cases[] = {
      {"typed and confirmed", false,
       [](TfrmKavrelLoginQM& form) { QTest::keyClicks(form.edtPassword, "Typed-Secret-42"); }, confirm, true},
      {"typed, edited and cancelled", false,
       [](TfrmKavrelLoginQM& form) {
         QTest::keyClicks(form.edtPassword, "xTyped-Secret-42");
         QTest::keyClick(form.edtPassword, Qt::Key_Home);
         QTest::keyClick(form.edtPassword, Qt::Key_Delete);
       },
       escape, false},
      {"given and confirmed", true, [](TfrmKavrelLoginQM&) {},
       [](TfrmKavrelLoginQM& form) { QTest::keyClick(&form, Qt::Key_Return); }, true},
      {"given and cancelled", true, [](TfrmKavrelLoginQM&) {}, escape, true},
      {"given and typed over", true,
       [](TfrmKavrelLoginQM& form) {
         form.edtPassword->setFocus();
         QTest::keyClick(form.edtPassword, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(form.edtPassword, "Typed-Secret-42x");
         QTest::keyClick(form.edtPassword, Qt::Key_Backspace);
       },
       confirm, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Values v{u"001", u"DEMO", u"", u"EN"};
    if (tc.given) v.pwd.assign(kPassword);
    QString held;
    {
      test::FreedMemoryWatch watch(kPassword);
      RunDialog(v, [&](TfrmKavrelLoginQM& form) {
        tc.enter(form);
        held = form.edtPassword->text();
        tc.close(form);
      });
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(v.pwd == kPassword, tc.returned);
      SecureWipe(v.pwd);
      EXPECT_EQ(watch.Hits(), 0);
    }
    EXPECT_EQ(held.size(), password.size()) << "the field held the password";
    EXPECT_FALSE(held.contains(password.mid(1))) << "the field's buffer was not wiped";
  }
}

TEST(LoginDialog, FormReadsAsTheUserSeesIt) {
  TfrmKavrelLoginQM form;
  EXPECT_EQ(form.windowTitle(), "SAP R/3 Login");
  EXPECT_EQ(form.pnlTitle->text(), "User credentials");
  EXPECT_EQ(form.edtPassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form.btnOk->isDefault());
  // Each label's accelerator reaches its edit control.
  EXPECT_EQ(form.lblMandant->buddy(), form.edtMandant);
  EXPECT_EQ(form.lblUserName->buddy(), form.edtUserName);
  EXPECT_EQ(form.lblPassword->buddy(), form.edtPassword);
  EXPECT_EQ(form.lblLanguage->buddy(), form.edtLanguage);
  EXPECT_EQ(form.edtMandant->nextInFocusChain(), form.edtUserName);
  EXPECT_EQ(form.edtUserName->nextInFocusChain(), form.edtPassword);
  EXPECT_EQ(form.edtPassword->nextInFocusChain(), form.edtLanguage);
}

// The window manager writes the title and the program's name in the title
// bar: the dialog is wide enough for both ("SAP R/3 L... Explorer" was cut).
TEST(LoginDialog, IsWideEnoughForItsWholeTitle) {
  const QString previous = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Ostrevia\u00ae Explorer"));
  {
    TfrmKavrelLoginQM form;
    form.show();
    QFont bold = form.font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(QStringLiteral("SAP R/3 Login \u2014 Ostrevia\u00ae Explorer"));
    EXPECT_GT(form.width(), title);
  }
  QGuiApplication::setApplicationDisplayName(previous);
}

TEST(LoginDialog, EditFieldsAreNotClippedWhateverTheFont) {
  for (const int points : {9, 16}) {
    SCOPED_TRACE(points);
    const QFont previous = QApplication::font();
    QFont font = previous;
    font.setPointSize(points);
    QApplication::setFont(font);
    {
      TfrmKavrelLoginQM form;
      form.show();
      for (QLineEdit* edit : {form.edtMandant, form.edtUserName, form.edtPassword, form.edtLanguage}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_LE(edit->geometry().right(), form.pnlOptions->contentsRect().right());
        EXPECT_GE(edit->width(), edit->minimumSizeHint().width());
      }
      for (QLabel* label : {form.lblMandant, form.lblUserName, form.lblPassword, form.lblLanguage}) {
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
      }
    }
    QApplication::setFont(previous);
  }
}

}  // namespace
}  // namespace kavrel
