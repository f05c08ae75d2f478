// The explorer's pictures: tool bar, menus, tree and pages. Drawn from the
// style's standard icons and a few painted ones, so the program needs no
// image files.
#ifndef KAVREL_EXPLORER_SHELL_IMAGES_H
#define KAVREL_EXPLORER_SHELL_IMAGES_H

#include <QIcon>
#include <QPixmap>

namespace kavrel::explorer {

enum class Image {
  FileNew,
  FileOpen,
  FileClose,
  FileSave,
  FileSaveAs,
  Options,
  About,
  Exit,
  ConnectionNew,
  SetDefault,
  ResetDefault,
  OpenDefault,
  Delete,
  Rename,
  Connect,
  Disconnect,
  Information,
};

QIcon ExplorerIcon(Image image);
// The tree's image list, by a node's ImageIndex: 0 storage, 1 connected
// alias, 2 alias, 3 function list or group, 4 function. Null outside.
QIcon TreeIcon(int imageIndex);
// The logo of the about dialog and the program's window icon.
QPixmap Logo(int size);

}  // namespace kavrel::explorer

#endif  // KAVREL_EXPLORER_SHELL_IMAGES_H
