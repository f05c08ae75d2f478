// The GUI services: the error display's texts, the guarded slot, the
// wait cursor pushed from a worker thread, and the input block of a call.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <stdexcept>
#include <thread>

#include "kavrel/components/gui_services.h"
#include "kavrel/core/exceptions.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

TEST(GuiServicesTest, ErrorDisplayShowsEachKindOfExceptionAndIgnoresTheSilentAbort) {
  test::ScopedGui gui;
  EXPECT_FALSE(gui::Guarded([] { throw EKavrelExceptionQM(u"Engine says \u00e4"); }));
  EXPECT_FALSE(gui::Guarded([] { throw std::runtime_error("plain"); }));
  EXPECT_FALSE(gui::Guarded([] { throw 42; }));
  EXPECT_FALSE(gui::Guarded([] { gui::Abort(); }));
  EXPECT_TRUE(gui::Guarded([] {}));
  EXPECT_EQ(gui->errors, (QStringList{QString::fromUtf8("Engine says \u00e4"), "plain", "Unknown error."}));
}

TEST(GuiServicesTest, GuardedSlotKeepsExceptionsOutOfTheEventLoop) {
  test::ScopedGui gui;
  auto slot = gui::GuardedSlot([] { throw std::runtime_error("from a slot"); });
  slot(true);
  EXPECT_EQ(gui->errors, QStringList{"from a slot"});
}

// The widgets implementation: a push from a worker thread changes the
// cursor only when the GUI thread runs its events, and the worker never
// waits for it.
TEST(GuiServicesTest, WaitCursorFromAWorkerIsQueuedToTheGuiThread) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  std::thread worker([] { gui::Gui().PushWaitCursor(); });
  worker.join();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // Nested: two pushes need two pops.
  gui::Gui().PushWaitCursor();
  gui::Gui().PopWaitCursor();
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  std::thread([] { gui::Gui().PopWaitCursor(); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(GuiServicesTest, InputGivenDuringABlockIsDroppedButAModalDialogOpenedInItTakesItsOwn) {
  QLineEdit window;
  window.show();
  const auto type = [](QWidget* target, char16_t key) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(key))));
  };
  QString typedInDialog;
  {
    gui::UserInputBlock block;
    type(&window, u'x');  // queued now, delivered when the block ends: dropped
    {
      gui::UserInputBlock nested;
      type(&window, u'y');
    }
    EXPECT_TRUE(window.text().isEmpty());  // the nested block ends without flushing
    // The call needs the user after all (a login): that dialog is usable.
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    QTimer::singleShot(0, &dialog, [&] {
      type(edit, u'z');
      QTimer::singleShot(0, &dialog, [&] {
        typedInDialog = edit->text();
        dialog.accept();
      });
    });
    dialog.exec();
  }
  EXPECT_EQ(typedInDialog, "z");
  EXPECT_TRUE(window.text().isEmpty());
  // After the block, input acts again.
  type(&window, u'w');
  QCoreApplication::processEvents();
  EXPECT_EQ(window.text(), "w");
}

}  // namespace
}  // namespace kavrel
