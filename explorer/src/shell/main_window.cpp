/*
 * Builds and runs the explorer's main window: actions, tool bar, menus, a splitter with the
 * connection tree left and a page container right, and a status bar with the program version. The
 * constructor loads the options and applies their tracing setting, then subscribes OptionsChanged
 * to the options' change event. It also fills the tree through ResetStorage and starts a 200 ms
 * timer that refreshes the actions. Tree hooks and action slots reach the window's handlers
 * through gui::Guarded or GuardedSlot. The page's edits are moved into the node when the focus
 * leaves the page pane and before the window closes.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "kavrel/components/gui_services.h"
#include "kavrel/core/environment.h"
#include "nodes/base_page.h"
#include "nodes/root_node.h"
#include "options/explorer_options.h"
#include "options/options_dialog.h"
#include "shell/about_dialog.h"
#include "shell/images.h"
#include "shell/main_window_scopes.h"
#include "shell/widget_helpers.h"
#include "shell/version_info.h"

namespace kavrel {

using explorer::ExplorerIcon;
using explorer::Image;

TfrmKavrelExplorerQM::TfrmKavrelExplorerQM(QWidget* parent) : QMainWindow(parent) {
  FOptions = std::make_unique<TKavrelExplorerOptionsQM>();
  setWindowTitle(QStringLiteral("Ostrevia\u00ae Explorer"));
  setWindowIcon(QIcon(explorer::Logo(64)));
  CreateActions();
  CreateLayout();
  // The filter is installed on the whole application so tooltips of every widget pass through it;
  // eventFilter then acts only on this window's widgets.
  qApp->installEventFilter(this);

  const explorer::ProgramVersion version = explorer::ReadProgramVersion();
  stbVersion->setText(QStringLiteral("Version: ") + version.version + QStringLiteral("      "));

  try {
    FOptions->Load();
    // Tracing is switched on at start only when the loaded options ask for it, into their file
    // name.
    if (FOptions->Tracing()) KavrelSetTracing(true, FOptions->TraceFileName().toStdU16String());
  } catch (...) {
    // What was read stays in effect; writing it back replaces what could
    // not be read, so the next start loads cleanly.
    try {
      FOptions->Save();
    } catch (...) {
      // The registry cannot be written either; the options stay in memory.
    }
  }
  // FShowHints is set after the load, from the loaded values, or from defaults if loading failed
  // early.
  ApplyHints();
  // The handler is added only after the load, so OptionsChanged hears only later changes, such as
  // those from the options dialog.
  FOptions->OnChangeEvent().Add(this, &TfrmKavrelExplorerQM::OptionsChanged);

  gui::Guarded([this] {
    ResetStorage(true, false);
    // Keyboard users start on the storage item.
    if (QTreeWidgetItem* first = tvLeft->topLevelItem(0)) tvLeft->setCurrentItem(first);
  });
  tvLeft->setFocus();

  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setInterval(200);
  // UpdateActions is polled every 200 ms rather than driven by each change to the tree or page.
  connect(FUpdateTimer, &QTimer::timeout, this, [this] { gui::Guarded([this] { UpdateActions(); }); });
  FUpdateTimer->start();
  // The first call sets the actions' states before the first timer tick.
  UpdateActions();
}

TfrmKavrelExplorerQM::~TfrmKavrelExplorerQM() {
  qApp->removeEventFilter(this);
  // Hiding the window while it goes moves the focus: this window must not
  // hear of it any more.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  try {
    CloseStorage();
  } catch (...) {
    // Closing the nodes failed while the program ends; nothing to report to.
  }
  FOptions->OnChangeEvent().Remove(this, &TfrmKavrelExplorerQM::OptionsChanged);
  // The page (if any) is a child of the page container and goes with it.
}

// Example: with XDG_CONFIG_HOME unset, or set to a relative path, the file lies under the home
// directory's ".config"; cleanPath removes the double slash left by a value that ends in "/".
QString TfrmKavrelExplorerQM::DefaultAliasFileName() {
  QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(config + QStringLiteral("/Quillmont/KavrelAliases.ini"));
}

void TfrmKavrelExplorerQM::CreateActions() {
  // A null run pointer connects no slot; Exit uses that and connects its own slot.
  auto make = [this](Image image, const QString& caption, const QString& hint, void (TfrmKavrelExplorerQM::*run)()) {
    auto* action = new QAction(ExplorerIcon(image), caption, this);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (run != nullptr) {
      connect(action, &QAction::triggered, this, gui::GuardedSlot([this, run] { (this->*run)(); }));
    }
    return action;
  };
  actFileNew = make(Image::FileNew, QStringLiteral("&New Alias File"), QStringLiteral("Create a new connection alias file"),
                    &TfrmKavrelExplorerQM::actFileNewExecute);
  actFileOpen = make(Image::FileOpen, QStringLiteral("&Open Alias File..."), QStringLiteral("Open a connection alias file"),
                     &TfrmKavrelExplorerQM::actFileOpenExecute);
  actFileClose = make(Image::FileClose, QStringLiteral("&Close Alias File"),
                      QStringLiteral("Close the connection alias file"), &TfrmKavrelExplorerQM::actFileCloseExecute);
  actFileSave = make(Image::FileSave, QStringLiteral("&Save Alias File"), QStringLiteral("Saves the connection alias file"),
                     &TfrmKavrelExplorerQM::actFileSaveExecute);
  actFileSaveAs = make(Image::FileSaveAs, QStringLiteral("Save Alias File &As..."),
                       QStringLiteral("Saves the connection alias file with a new name"),
                       &TfrmKavrelExplorerQM::actFileSaveAsExecute);
  actToolsOptions = make(Image::Options, QStringLiteral("Options ..."), QStringLiteral("Show the tool options"),
                         &TfrmKavrelExplorerQM::actToolsOptionsExecute);
  actHelpAbout = make(Image::About, QStringLiteral("About Ostrevia Explorer..."),
                      QStringLiteral("Show information about the tool"), &TfrmKavrelExplorerQM::actHelpAboutClick);
  actFileExit = make(Image::Exit, QStringLiteral("E&xit"), QStringLiteral("Quits the application"), nullptr);
  // Exit goes through close(), so closeEvent still saves the page and asks about unsaved storage.
  connect(actFileExit, &QAction::triggered, this, &QWidget::close);
  actFileNew->setShortcut(QKeySequence::New);
  actFileOpen->setShortcut(QKeySequence::Open);
  actFileSave->setShortcut(QKeySequence::Save);
}

void TfrmKavrelExplorerQM::CreateLayout() {
  auto* toolBar = addToolBar(QStringLiteral("Main"));
  toolBar->setObjectName(QStringLiteral("tbMain"));
  toolBar->setMovable(false);
  toolBar->setIconSize(QSize(32, 32));
  toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  explorer::MakeWhite(toolBar);
  for (QAction* action : {actFileNew, actFileSave, actFileSaveAs, actFileOpen, actFileClose}) toolBar->addAction(action);
  toolBar->addSeparator();
  toolBar->addAction(actToolsOptions);
  toolBar->addSeparator();
  toolBar->addAction(actHelpAbout);
  // widgetForAction gives no tool button for a separator, so only real buttons get the fixed 50 by
  // 44 size.
  for (QAction* action : toolBar->actions()) {
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action))) button->setFixedSize(50, 44);
  }

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (QAction* action : {actFileNew, actFileOpen, actFileSave, actFileSaveAs, actFileClose}) file->addAction(action);
  file->addSeparator();
  file->addAction(actFileExit);
  menuBar()->addMenu(QStringLiteral("&Tools"))->addAction(actToolsOptions);
  menuBar()->addMenu(QStringLiteral("&Help"))->addAction(actHelpAbout);
  // Opening the File menu refreshes the actions at once instead of waiting for the next timer
  // tick.
  connect(file, &QMenu::aboutToShow, this, [this] { gui::Guarded([this] { UpdateActions(); }); });

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setHandleWidth(4);
  splitter->setChildrenCollapsible(false);

  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(2);
  auto* connections = new QLabel(QStringLiteral("Connections"), left);
  explorer::MakeBold(connections);
  connections->setContentsMargins(4, 4, 4, 4);
  leftLayout->addWidget(connections);
  tvLeft = new explorer::ExplorerTree(left);
  tvLeft->setObjectName(QStringLiteral("tvLeft"));
  tvLeft->setHeaderHidden(true);
  tvLeft->setFrameShape(QFrame::NoFrame);
  tvLeft->setIndentation(19);
  tvLeft->setMouseTracking(true);
  tvLeft->setAnimated(false);
  leftLayout->addWidget(tvLeft, 1);

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  pnlPageTitle = new QWidget(right);
  auto* titleLayout = new QVBoxLayout(pnlPageTitle);
  titleLayout->setContentsMargins(4, 4, 4, 0);
  lblPageTitle = new QLabel(QStringLiteral("Properties"), pnlPageTitle);
  explorer::MakeBold(lblPageTitle);
  titleLayout->addWidget(lblPageTitle);
  titleLayout->addWidget(explorer::HorizontalLine(pnlPageTitle));
  rightLayout->addWidget(pnlPageTitle);
  pnlPageContainer = new QWidget(right);
  pnlPageContainer->setObjectName(QStringLiteral("pnlPageContainer"));
  explorer::MakeWhite(pnlPageContainer);
  auto* containerLayout = new QVBoxLayout(pnlPageContainer);
  containerLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(pnlPageContainer, 1);

  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  // 261 for the tree and 995 − 261 − 4 = 730 for the page, with the 4-pixel handle, fill the
  // window's width of 995.
  splitter->setSizes({261, 995 - 261 - 4});
  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(7, 7, 7, 7);
  centralLayout->addWidget(splitter);
  setCentralWidget(central);

  stbVersion = new QLabel(this);
  stbVersion->setMinimumWidth(50);
  stbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  statusBar()->setObjectName(QStringLiteral("stbDown"));
  statusBar()->addPermanentWidget(stbVersion);

  pmTree = new QMenu(this);
  pmTree->setObjectName(QStringLiteral("pmTree"));

  connect(tvLeft, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // While FQuietExpand is non-zero, expansions are not passed on, so code can expand items
    // without going through ItemExpandedByUser.
    if (FQuietExpand == 0) ItemExpandedByUser(item);
  });
  connect(tvLeft, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (FQuietSelect == 0) CurrentItemChanged(current, previous);
  });
  tvLeft->onChanging = [this] { return tvLeftChanging(); };
  tvLeft->onContextMenu = [this](const QPoint* pos) {
    gui::Guarded([this, pos] { pos ? ShowTreeMenu(*pos) : ShowTreeMenuForCurrent(); });
  };
  tvLeft->onEditing = [this](QTreeWidgetItem* item) {
    // allow starts false, so the edit goes ahead only when tvLeftEditing returns true.
    bool allow = false;
    gui::Guarded([&] { allow = tvLeftEditing(item); });
    return allow;
  };
  tvLeft->onEdited = [this](QTreeWidgetItem* item, const QString& text) {
    gui::Guarded([&] { tvLeftEdited(item, text); });
  };
  // Clears only the esEditing bit of FState, on accepted and cancelled edits alike.
  tvLeft->onEditEnded = [this] { FState &= ~esEditing; };
  tvLeft->onKeyDown = [this](QKeyEvent* event) {
    bool taken = false;
    gui::Guarded([&] { taken = tvLeftKeyDown(event); });
    return taken;
  };
  // Leaving the page moves its edits into the node. A refusal is not shown
  // here: the page keeps its edits, and the tree change or command that
  // needs them (and made the focus move) reports it, once.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Example: focus moving from a field on the page to the tree, or to no widget at all, saves
    // the page; moving between two fields of the page does not.
    if (old != nullptr && pnlPageContainer->isAncestorOf(old) && (now == nullptr || !pnlPageContainer->isAncestorOf(now))) {
      try {
        SavePage();
      } catch (...) {
        // Reported where the edits are needed (see above).
      }
    }
  });

  resize(995, 619);
}

QString TfrmKavrelExplorerQM::StatusText() const { return stbVersion->text(); }
QString TfrmKavrelExplorerQM::PageTitle() const {
  // isVisibleTo(this) asks only whether the title panel was hidden, so the title is reported
  // before the window is shown.
  return pnlPageTitle->isVisibleTo(this) ? lblPageTitle->text() : QString();
}

void TfrmKavrelExplorerQM::BeginWait() {
  // Calls nest: Begin, Begin, End, End pushes the wait cursor once and pops it once, and an
  // unmatched EndWait is ignored.
  if (FWaitCount++ == 0) {
    gui::Gui().PushWaitCursor();
    // Events are processed so the wait cursor shows before the work that follows.
    gui::Gui().ProcessEvents();
  }
}

void TfrmKavrelExplorerQM::EndWait() {
  if (FWaitCount <= 0) return;
  if (--FWaitCount == 0) {
    gui::Gui().PopWaitCursor();
    gui::Gui().ProcessEvents();
  }
}

void TfrmKavrelExplorerQM::ApplyHints() { FShowHints = FOptions->ShowHints(); }

bool TfrmKavrelExplorerQM::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && !FShowHints) {
    // Only tooltips of widgets in this window are eaten when hints are off; dialogs with their own
    // window keep theirs.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmKavrelExplorerQM::OptionsChanged(void*) {
  ApplyHints();
  UpdatePageState();
  bool tracing = false;
  std::u16string traceFile;
  KavrelGetTracing(tracing, traceFile);
  const QString current = QString::fromStdU16String(traceFile);
  // Example: the engine traces into "a.log" and the options name "A.LOG"; the compare ignores
  // case, so nothing is done. Switching tracing off always reaches KavrelSetTracing.
  if (FOptions->Tracing() != tracing ||
      (tracing && FOptions->TraceFileName().compare(current, Qt::CaseInsensitive) != 0)) {
    // The engine closes a running trace before it makes the new file:
    // whether that can be made is asked first, so that a refused name
    // leaves tracing as it was, a running trace going on into its file.
    const std::u16string name = FOptions->TraceFileName().toStdU16String();
    // The check runs only when tracing is to be on; switching it off needs no file.
    if (FOptions->Tracing()) explorer::CheckTraceFileCanBeCreated(name);
    KavrelSetTracing(FOptions->Tracing(), name);
  }
}

void TfrmKavrelExplorerQM::CheckRememberedTraceFile() {
  // Returns at once when tracing is off or an engine object exists.
  if (!FOptions->Tracing() || FKavrelEnvironment() != nullptr) return;
  // Without an engine object the setting is only remembered, and the file
  // would be made with the first connection: whether it can be made is
  // asked now, so that a trace that would never be written is reported
  // when tracing is switched on.
  const std::u16string name = FOptions->TraceFileName().toStdU16String();
  try {
    explorer::CheckTraceFileCanBeCreated(name);
  } catch (...) {
    // Tracing is switched off before the error passes on, so a name that cannot be made is not
    // left remembered.
    KavrelSetTracing(false, name);
    throw;
  }
}

void TfrmKavrelExplorerQM::closeEvent(QCloseEvent* event) {
  bool close = false;
  gui::Guarded([&] {
    // The page is saved first so its edits count when QuerySaveStorage decides whether anything is
    // unsaved; if either step throws, close stays false and the window stays open.
    SavePage();
    close = QuerySaveStorage() != TSaveAnswer::Cancelled;
  });
  if (close) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TfrmKavrelExplorerQM::UpdateActions() {
  const bool hasRoot = FRootNode != nullptr;
  actFileClose->setEnabled(hasRoot);
  // Save is enabled for a modified root or for page edits not yet moved into a node.
  actFileSave->setEnabled((hasRoot && FRootNode->Modified()) || IsPageModified());
  actFileSaveAs->setEnabled(hasRoot);
  if (FPage != nullptr) FPage->UpdateActions();
}

void TfrmKavrelExplorerQM::actToolsOptionsExecute() {
  // The options are saved only when the dialog returns true, after its OK applied them; a cancel
  // saves nothing.
  if (TfrmKavrelExplorerOptionsQM::Execute(*FOptions, this)) FOptions->Save();
}

void TfrmKavrelExplorerQM::actHelpAboutClick() { TfrmKavrelAboutQM::Execute(this); }

}  // namespace kavrel
