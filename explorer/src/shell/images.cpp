/*
 * Produces every icon and pixmap the explorer shows, with no image files. Some come from the
 * current QStyle's standard icons; the rest are painted as coloured round badges with a letter or
 * symbol. The logo is a gradient rounded square with a letter. ExplorerIcon builds its picture
 * anew on each call, while TreeIcon builds each of its five tree pictures once and hands out
 * shared copies from a cache parented to the application object.
 */
#include "shell/images.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>

namespace kavrel::explorer {

namespace {

// QApplication::style() needs a running QApplication, so every icon built from the style needs one
// as well.
QIcon Standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

// A round badge with a letter or sign: for the pictures the style lacks.
QIcon Badge(const QColor& colour, const QString& text) {
  QIcon icon;
  // Each badge gets a 16 and a 32 pixel version, so QIcon can choose the nearer size for menus and
  // for the 32-pixel tool bar.
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // The circle is inset one pixel on every side (14 across on 16 pixels) so its antialiased edge
    // stays inside the pixmap.
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font = painter.font();
    font.setBold(true);
    // Integer arithmetic: 16·2/3 gives a 10-pixel letter, 32·2/3 gives 21.
    font.setPixelSize(size * 2 / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon ExplorerIcon(Image image) {
  switch (image) {
    case Image::FileNew: return Standard(QStyle::SP_FileIcon);
    case Image::FileOpen: return Standard(QStyle::SP_DialogOpenButton);
    case Image::FileClose: return Standard(QStyle::SP_DialogCloseButton);
    case Image::FileSave: return Standard(QStyle::SP_DialogSaveButton);
    case Image::FileSaveAs: return Badge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("A"));
    case Image::Options: return Badge(QColor(0x55, 0x5d, 0x6b), QStringLiteral("\u2699"));
    case Image::About: return Standard(QStyle::SP_MessageBoxInformation);
    case Image::Exit: return Standard(QStyle::SP_BrowserStop);
    case Image::ConnectionNew: return Badge(QColor(0x1e, 0x6f, 0xb8), QStringLiteral("+"));
    case Image::SetDefault: return Badge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("\u2713"));
    case Image::ResetDefault: return Badge(QColor(0xb7, 0x1c, 0x1c), QStringLiteral("\u00d7"));
    case Image::OpenDefault: return Standard(QStyle::SP_DirHomeIcon);
    case Image::Delete: return Standard(QStyle::SP_TrashIcon);
    case Image::Rename: return Badge(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("R"));
    case Image::Connect: return Badge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("\u25b6"));
    case Image::Disconnect: return Badge(QColor(0xb7, 0x1c, 0x1c), QStringLiteral("\u25a0"));
    case Image::Information: return Standard(QStyle::SP_MessageBoxInformation);
  }
  // Reached only for a value outside the enumeration; the result is a null icon.
  return {};
}

namespace {

// The tree's pictures, made once per application object and shared by
// every item (copies of a QIcon share its pixmaps): a tree of thousands of
// aliases holds each picture once. Freed with the application object.
class TreeIconCache : public QObject {
 public:
  using QObject::QObject;
  // The count matches cases 0 to 4 of MakeTreeIcon; indexes at or above it bypass the cache.
  static constexpr int kCount = 5;
  QIcon icons[kCount];
  // A separate flag records which slots are built, because an empty QIcon in a slot cannot tell
  // "not built" from "built".
  bool made[kCount] = {};
};

QIcon MakeTreeIcon(int imageIndex) {
  switch (imageIndex) {
    case 0: return Standard(QStyle::SP_DriveHDIcon);
    case 1: return Badge(QColor(0x2e, 0x7d, 0x32), QStringLiteral("C"));
    case 2: return Badge(QColor(0x78, 0x78, 0x78), QStringLiteral("C"));
    case 3: return Standard(QStyle::SP_DirIcon);
    case 4: return Badge(QColor(0x1e, 0x6f, 0xb8), QStringLiteral("f"));
    default: return {};
  }
}

}  // namespace

QIcon TreeIcon(int imageIndex) {
  // Out of range or without an application object, the picture is built anew on each call; an
  // out-of-range index gives MakeTreeIcon's null icon.
  if (imageIndex < 0 || imageIndex >= TreeIconCache::kCount || QCoreApplication::instance() == nullptr) {
    return MakeTreeIcon(imageIndex);
  }
  // QPointer turns null when the application object deletes the cache, so a later application
  // object gets a new cache instead of a dangling one.
  static QPointer<TreeIconCache> cache;
  if (cache.isNull()) cache = new TreeIconCache(QCoreApplication::instance());
  if (!cache->made[imageIndex]) {
    cache->icons[imageIndex] = MakeTreeIcon(imageIndex);
    cache->made[imageIndex] = true;
  }
  return cache->icons[imageIndex];
}

QPixmap Logo(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, size, size);
  gradient.setColorAt(0, QColor(0x1e, 0x6f, 0xb8));
  gradient.setColorAt(1, QColor(0x0b, 0x3c, 0x6e));
  QPainterPath path;
  // For the about dialog's 164 pixels: inset 6.56, side 150.88, corner radius 29.52.
  path.addRoundedRect(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92), size * 0.18, size * 0.18);
  painter.fillPath(path, gradient);
  QFont font = painter.font();
  font.setBold(true);
  // The letter is 60 percent of the size: 98 pixels at 164, 38 at 64.
  font.setPixelSize(size * 6 / 10);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
  return pixmap;
}

}  // namespace kavrel::explorer
