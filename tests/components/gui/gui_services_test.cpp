// The GUI services: the error display's texts, the guarded slot, and the
// wait cursor pushed from a worker thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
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

}  // namespace
}  // namespace kavrel
