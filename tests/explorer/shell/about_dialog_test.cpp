// The about dialog's link: opened through the GUI services, nothing for an
// empty text.
#include <gtest/gtest.h>

#include <QLabel>

#include "../explorer_test_env.h"
#include "scripted_gui.h"
#include "shell/about_dialog.h"

namespace kavrel {
namespace {

TEST(AboutDialog, TheLinkOpensOnlyWhenThereIsOne) {
  test::ScopedGui gui;
  TfrmKavrelAboutQM dialog;
  // The test program carries no version section: every text is empty.
  EXPECT_EQ(dialog.lblInternetLink->text(), QString());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About "));
  dialog.lblInternetLinkClick();
  EXPECT_TRUE(gui->opened_urls.isEmpty());

  dialog.lblInternetLink->setText(QStringLiteral("https://example.org/kavrel"));
  dialog.lblInternetLinkClick();
  ASSERT_EQ(gui->opened_urls.size(), 1);
  EXPECT_EQ(gui->opened_urls[0], QUrl(QStringLiteral("https://example.org/kavrel")));
}

}  // namespace
}  // namespace kavrel
