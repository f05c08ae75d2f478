// The built plugin as Qt Designer loads it: its collection, the palette
// entries in order, their icons and the widgets it makes.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QDesignerTaskMenuExtension>
#include <QAction>
#include <QPluginLoader>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../designer_support.h"
#include "kavrel/core/loader.h"
#include "component_fixture.h"
#include "scripted_gui.h"

namespace kavrel {
namespace {

const char* const kClasses[] = {
    "TKavrelvClientConnectionQM", "TKavrelvFunctionQM",         "TKavrelvTableQM",          "TKavrelvParamsQM",
    "TKavrelvServerTableQM",      "TKavrelvServerConnectionQM", "TKavrelvServerFunctionQM",
};

QString DisplayName(const QDesignerCustomWidgetInterface* widget) {
  static const QRegularExpression re(QStringLiteral("displayname=\"([^\"]*)\""));
  return re.match(widget->domXml()).captured(1);
}

// The components of the hosts reach the stand-in; nothing may open a
// dialog.
class PluginTest : public test::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    loader_.setFileName(QStringLiteral(KAVREL_DESIGNER_PLUGIN_DIR "/libqmKavrelIde.so"));
    QObject* instance = loader_.instance();
    ASSERT_NE(instance, nullptr) << loader_.errorString().toStdString();
    collection_ = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
    ASSERT_NE(collection_, nullptr);
  }

  QPluginLoader loader_;
  QDesignerCustomWidgetCollectionInterface* collection_ = nullptr;
  test::ScopedGui gui_;
};

TEST_F(PluginTest, OffersTheSevenComponentClassesInPaletteOrder) {
  const QList<QDesignerCustomWidgetInterface*> widgets = collection_->customWidgets();
  ASSERT_EQ(widgets.size(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(kClasses[i]);
    const QDesignerCustomWidgetInterface* w = widgets[i];
    EXPECT_EQ(DisplayName(w), QLatin1String(kClasses[i]));
    EXPECT_EQ(w->group(), QStringLiteral("Quillmont Kavo RFC"));
    EXPECT_TRUE(w->name().startsWith(QStringLiteral("kavrel::designer::")));
    EXPECT_TRUE(w->domXml().contains(QStringLiteral("class=\"%1\"").arg(w->name())));
    EXPECT_EQ(w->includeFile(), QStringLiteral("kavrel/designer/hosts.h"));
    EXPECT_FALSE(w->toolTip().isEmpty());
    EXPECT_FALSE(w->isContainer());
    // The class's own pictures in both sizes, not the template pair.
    const QIcon icon = w->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(24, 24)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    const QImage own = icon.pixmap(24, 24).toImage();
    EXPECT_NE(own, QIcon(QStringLiteral(":/kavrel/designer/icons/TEMPLATE.png")).pixmap(24, 24).toImage());
  }
}

TEST_F(PluginTest, MakesVisibleHostsForTheDesignerAndHiddenOnesForRunTime) {
  test::FormEditorCore core;
  QWidget form;
  for (QDesignerCustomWidgetInterface* w : collection_->customWidgets()) {
    SCOPED_TRACE(w->name().toStdString());
    // Without initialize (QUiLoader at run time): hidden.
    std::unique_ptr<QWidget> run_time(w->createWidget(&form));
    ASSERT_NE(run_time, nullptr);
    EXPECT_EQ(QLatin1String(run_time->metaObject()->className()), w->name());
    EXPECT_TRUE(run_time->isHidden());
  }
  for (QDesignerCustomWidgetInterface* w : collection_->customWidgets()) {
    SCOPED_TRACE(w->name().toStdString());
    w->initialize(&core);
    EXPECT_TRUE(w->isInitialized());
    std::unique_ptr<QWidget> designed(w->createWidget(&form));
    ASSERT_NE(designed, nullptr);
    EXPECT_FALSE(designed->isHidden());
    EXPECT_EQ(designed->sizeHint(), QSize(28, 28));
  }
  EXPECT_TRUE(gui_->errors.isEmpty()) << gui_->errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PluginTest, RegistersTheTaskMenusWithTheDesigner) {
  test::FormEditorCore core;
  QWidget form;
  const QList<QDesignerCustomWidgetInterface*> widgets = collection_->customWidgets();
  for (QDesignerCustomWidgetInterface* w : widgets) w->initialize(&core);
  const QStringList expected[] = {
      {QStringLiteral("Alias File..."), QStringLiteral("Alias Name...")},
      {QStringLiteral("Execute")},
      {QStringLiteral("Table Name...")},
      {}, {}, {}, {},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(kClasses[i]);
    std::unique_ptr<QWidget> host(widgets[i]->createWidget(&form));
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core.extensionManager(), host.get());
    QStringList texts;
    if (menu)
      for (QAction* action : menu->taskActions()) texts << action->text();
    EXPECT_EQ(texts, expected[i]);
  }
}

// Qt Designer makes each palette class when it starts and again for every
// component on an opened form: without the RFC library each would fail.
// The library is loaded once per process, so the check runs in a process
// started afresh (an earlier test of this one has loaded it already).
TEST_F(PluginTest, AMissingLibraryIsReportedOncePerProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FKavrelDllFileName = u"libkavrel_no_such_rfc_library.so";
        test::FormEditorCore core;
        QWidget form;
        int made = 0;
        for (int round = 0; round < 2; ++round) {
          for (QDesignerCustomWidgetInterface* w : collection_->customWidgets()) {
            w->initialize(&core);
            std::unique_ptr<QWidget> designed(w->createWidget(&form));
            made += designed != nullptr;
          }
        }
        const QString errors = gui_->errors.join(QLatin1Char('\n'));
        std::fprintf(stderr, "%d of 14 widgets made; errors reported:\n%s\n", made, qPrintable(errors));
        const bool once = gui_->errors.size() == 1 &&
                          gui_->errors[0].startsWith(QStringLiteral("Could not initialize Kavo engine."));
        std::fflush(stderr);
        // No leak check or static destructors: the widgets of this process
        // end with it.
        std::_Exit(made == 14 && once ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kavrel
