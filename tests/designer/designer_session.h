// Qt Designer's own form editor with the built plugin: its form window, its
// property sheets and its property editor, as a user of Designer meets
// them. Links Qt's designer components library (see designer/CMakeLists.txt).
#ifndef KAVREL_TESTS_DESIGNER_DESIGNER_SESSION_H
#define KAVREL_TESTS_DESIGNER_DESIGNER_SESSION_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesignerComponents>
#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerFormWindowManagerInterface>
#include <QDesignerIntegration>
#include <QDesignerPropertyEditorInterface>
#include <QDesignerPropertySheetExtension>
#include <QDesignerWidgetBoxInterface>
#include <QExtensionManager>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_TEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_TEST_LEAK_CHECKS 1
#endif
#endif
#ifdef KAVREL_TEST_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace kavrel::test {

// Qt Designer's text field in its property editor (Qt 6.4) leaks the model
// of the icon-theme list it carries each time one is made; what is
// allocated while one lives is not reported.
class QtEditorLeaks {
 public:
#ifdef KAVREL_TEST_LEAK_CHECKS
  QtEditorLeaks() { __lsan_disable(); }
  ~QtEditorLeaks() { __lsan_enable(); }
#else
  QtEditorLeaks() = default;
#endif
  QtEditorLeaks(const QtEditorLeaks&) = delete;
  QtEditorLeaks& operator=(const QtEditorLeaks&) = delete;
};

class DesignerSession {
 public:
  DesignerSession() : library_paths_(QCoreApplication::libraryPaths()) {
    // The plugins of this build only.
    QCoreApplication::setLibraryPaths({QStringLiteral(KAVREL_DESIGNER_PLUGIN_DIR "/..")});
    QDesignerComponents::initializeResources();
    core_ = QDesignerComponents::createFormEditor(nullptr);
    QDesignerComponents::initializePlugins(core_);
    editor_ = QDesignerComponents::createPropertyEditor(core_, nullptr);
    core_->setPropertyEditor(editor_);
    // After the property editor: the integration carries its edits to the
    // form window.
    core_->setIntegration(new QDesignerIntegration(core_, core_));
    widget_box_ = QDesignerComponents::createWidgetBox(core_, nullptr);
    core_->setWidgetBox(widget_box_);
    form_ = core_->formWindowManager()->createFormWindow(nullptr);
  }
  ~DesignerSession() {
    delete form_;
    delete editor_;
    delete widget_box_;
    delete core_;
    QCoreApplication::setLibraryPaths(library_paths_);
  }
  DesignerSession(const DesignerSession&) = delete;
  DesignerSession& operator=(const DesignerSession&) = delete;

  QDesignerFormEditorInterface* Core() const { return core_; }
  QDesignerFormWindowInterface* Form() const { return form_; }

  // Opens a .ui text as Designer opens a file; the hosts finish loading
  // once events ran.
  void Open(const QString& ui) {
    form_->setContents(ui);
    core_->formWindowManager()->setActiveFormWindow(form_);
    QCoreApplication::processEvents();
  }
  // What Designer writes when the form is saved.
  QString Saved() const { return form_->contents(); }

  QWidget* Host(const QString& name) const { return form_->mainContainer()->findChild<QWidget*>(name); }
  QDesignerPropertySheetExtension* Sheet(QWidget* host) const {
    return qt_extension<QDesignerPropertySheetExtension*>(core_->extensionManager(), host);
  }
  // The value of a property as Designer's property sheet holds it.
  QVariant SheetValue(QWidget* host, const QString& property) const {
    QDesignerPropertySheetExtension* sheet = Sheet(host);
    return sheet->property(sheet->indexOf(property));
  }

  // Shows the property editor on `host`, opens the editor of `property`
  // and gives it the focus: its text field, or null (a test failure).
  QLineEdit* EditText(QWidget* host, const QString& property) {
    editor_->resize(400, 700);
    editor_->show();
    editor_->activateWindow();
    if (!QTest::qWaitForWindowActive(editor_)) ADD_FAILURE() << "the property editor is not active";
    editor_->setObject(host);
    QCoreApplication::processEvents();
    auto* tree = editor_->findChild<QTreeWidget*>();
    const QList<QTreeWidgetItem*> items =
        tree ? tree->findItems(property, Qt::MatchRecursive | Qt::MatchExactly, 0) : QList<QTreeWidgetItem*>();
    if (items.isEmpty()) {
      ADD_FAILURE() << "no row " << property.toStdString();
      return nullptr;
    }
    {
      [[maybe_unused]] QtEditorLeaks made_by_designer;
      tree->setCurrentItem(items[0]);
      tree->editItem(items[0], 1);
      QCoreApplication::processEvents();
    }
    for (QLineEdit* edit : editor_->findChildren<QLineEdit*>()) {
      if (edit->isVisible() && edit->parentWidget()->inherits("qdesigner_internal::TextPropertyEditor")) {
        edit->setFocus();
        QCoreApplication::processEvents();
        return edit;
      }
    }
    ADD_FAILURE() << "no text editor for " << property.toStdString();
    return nullptr;
  }

 private:
  QStringList library_paths_;
  QDesignerFormEditorInterface* core_ = nullptr;
  QDesignerPropertyEditorInterface* editor_ = nullptr;
  QDesignerWidgetBoxInterface* widget_box_ = nullptr;
  QDesignerFormWindowInterface* form_ = nullptr;
};

// A .ui text of a form holding `widgets` (the <widget> elements) and the
// host classes as custom widgets.
inline QString UiText(const QString& widgets) {
  QString custom;
  for (const char* cls : {"ClientConnectionHost", "FunctionHost", "TableHost", "ParamsHost", "ServerTableHost",
                          "ServerConnectionHost", "ServerFunctionHost"}) {
    custom += QStringLiteral(
                  "<customwidget><class>kavrel::designer::%1</class><extends>QWidget</extends>"
                  "<header>kavrel/designer/hosts.h</header></customwidget>")
                  .arg(QLatin1String(cls));
  }
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>Form</class>"
             "<widget class=\"QWidget\" name=\"Form\">%1</widget><customwidgets>%2</customwidgets></ui>")
      .arg(widgets, custom);
}

}  // namespace kavrel::test

#endif  // KAVREL_TESTS_DESIGNER_DESIGNER_SESSION_H
