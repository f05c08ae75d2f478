// Draws the palette icons of the designer plugin into designer/icons/: one
// 24 by 24 and one 16 by 16 picture per component class, named after the
// class name in upper case (the small one with the suffix 16), and the pair
// TEMPLATE / TEMPLATE16 that the plugin shows for a class without picture.
//
// Run by hand after a change of the drawings; the pictures are committed.
//   cmake --build build --target kavrel_draw_icons
//   QT_QPA_PLATFORM=offscreen build/designer/kavrel_draw_icons designer/icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// Every drawing works on a 24-unit canvas; the 16 pixel picture is the same
// drawing scaled, with thicker strokes so that it stays readable.
using Drawing = std::function<void(QPainter&)>;

// The palette shared by all drawings: kInk outlines shapes, kPaper and kLight fill surfaces, and
// kBlue, kGreen and kAmber pick out details such as letters, lamps, plugs and gears.
const QColor kInk(0x1f, 0x3a, 0x5f);
const QColor kBlue(0x2f, 0x6f, 0xc0);
const QColor kLight(0xd8, 0xe6, 0xf7);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kAmber(0xe0, 0x9a, 0x1f);
const QColor kPaper(0xfb, 0xfb, 0xf5);

// Draws a rows-by-cols table in r with its first row filled in head; for r top 4.5, height 15 and
// 4 rows the head is 3.75 high and the row lines fall at y 8.25, 12 and 15.75.
void Grid(QPainter& p, QRectF r, int rows, int cols, QColor head) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / rows), head);
  for (int i = 1; i < rows; ++i) {
    double y = r.top() + r.height() * i / rows;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
  for (int i = 1; i < cols; ++i) {
    double x = r.left() + r.width() * i / cols;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }
  // The header fill was painted over the top border, so the outline is drawn again without a brush
  // to sit on top.
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
}

// Draws a rack of three equal slots, each with a green lamp 2.5 units in from the right edge at
// the slot's middle; for r (13, 3, 9, 18) the slots are 6 high and the lamps sit at x 19.5, y 6,
// 12 and 18.
void Server(QPainter& p, QRectF r) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kLight);
  p.drawRoundedRect(r, 1.5, 1.5);
  double h = r.height() / 3;
  for (int i = 1; i < 3; ++i) p.drawLine(QPointF(r.left(), r.top() + h * i), QPointF(r.right(), r.top() + h * i));
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(r.right() - 2.5, r.top() + h * i + h / 2), 1.1, 1.1);
}

void Plug(QPainter& p, QPointF at) {
  // A plug head with two prongs, pointing right.
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kAmber);
  p.drawRoundedRect(QRectF(at.x(), at.y() - 3.5, 6, 7), 1.5, 1.5);
  // A flat cap ends each prong exactly at x + 9 instead of half a pen width further.
  p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(at.x() + 6, at.y() - 2), QPointF(at.x() + 9, at.y() - 2));
  p.drawLine(QPointF(at.x() + 6, at.y() + 2), QPointF(at.x() + 9, at.y() + 2));
}

// The pixel size is the rectangle's height in canvas units, so the letter scales with the painter
// like every other shape.
void Letter(QPainter& p, QRectF r, const QString& text, QColor color) {
  QFont f(QStringLiteral("DejaVu Serif"));
  f.setItalic(true);
  f.setBold(true);
  f.setPixelSize(int(r.height()));
  p.setFont(f);
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

// Builds the outline from 16 points spaced 22.5 degrees apart, starting at angle 0 and alternating
// between radius r and 0.72 r; for r 6 the tooth roots are at 4.32 and the hub hole has radius
// 1.8.
void Gear(QPainter& p, QPointF c, double r) {
  QPainterPath path;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    double a = i * M_PI / teeth;
    double rr = (i % 2) ? r * 0.72 : r;
    QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    if (i == 0) path.moveTo(pt); else path.lineTo(pt);
  }
  path.closeSubpath();
  p.setPen(QPen(kInk, 1));
  p.setBrush(kAmber);
  p.drawPath(path);
  p.setBrush(kPaper);
  p.drawEllipse(c, r * 0.3, r * 0.3);
}

const Drawing kClientConnection = [](QPainter& p) {
  Server(p, QRectF(13, 3, 9, 18));
  p.setPen(QPen(kBlue, 2));
  // The cable stops at x 4 inside the plug body that starts at 3.5, and the prongs end at 12.5,
  // just short of the server at x 13.
  p.drawLine(QPointF(2, 12), QPointF(4, 12));
  Plug(p, QPointF(3.5, 12));
};

const Drawing kFunction = [](QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kLight);
  p.drawRoundedRect(QRectF(2, 3, 20, 18), 3, 3);
  Letter(p, QRectF(2, 3, 20, 17), QStringLiteral("f"), kBlue);
};

const Drawing kTable = [](QPainter& p) { Grid(p, QRectF(2.5, 4.5, 19, 15), 4, 3, kLight); };

const Drawing kParams = [](QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawRect(QRectF(3.5, 2.5, 17, 19));
  for (int i = 0; i < 3; ++i) {
    double y = 6 + i * 5.5;
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(6, y), QPointF(10, y));
    p.setPen(QPen(kBlue, 1));
    p.setBrush(kLight);
    p.drawRect(QRectF(11.5, y - 1.8, 7, 3.6));
  }
};

const Drawing kServerTable = [](QPainter& p) {
  Grid(p, QRectF(2.5, 2.5, 14, 12), 3, 2, kLight);
  // A cylinder: the table lives on the SAP system.
  p.setPen(QPen(kInk, 1.1));
  p.setBrush(kAmber);
  QRectF body(11, 12, 11, 9);
  // The body rectangle is inset 1.5 at top and bottom so that the two ellipses of height 3 round
  // off its ends.
  p.drawRect(QRectF(body.left(), body.top() + 1.5, body.width(), body.height() - 3));
  p.drawEllipse(QRectF(body.left(), body.bottom() - 3, body.width(), 3));
  // With no pen, this strip hides the body rectangle's lower edge at y 19.5, leaving the bottom
  // ellipse's arc as the cylinder's base.
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(body.left() + 0.6, body.bottom() - 2, body.width() - 1.2, 1));
  p.setPen(QPen(kInk, 1.1));
  // The lighter top ellipse is painted last so it covers the body's upper edge at y 13.5.
  p.setBrush(QColor(0xf3, 0xc8, 0x6a));
  p.drawEllipse(QRectF(body.left(), body.top(), body.width(), 3));
};

const Drawing kServerConnection = [](QPainter& p) {
  Server(p, QRectF(2, 3, 10, 18));
  // Waves: the server waits for calls.
  p.setPen(QPen(kBlue, 1.5));
  p.setBrush(Qt::NoBrush);
  // Arc angles are in sixteenths of a degree: from -60 through 120 degrees spans the right-hand
  // side, so both waves open away from the server.
  p.drawArc(QRectF(11, 7, 6, 10), -60 * 16, 120 * 16);
  p.drawArc(QRectF(11, 4, 11, 16), -60 * 16, 120 * 16);
};

const Drawing kServerFunction = [](QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kLight);
  p.drawRoundedRect(QRectF(2, 2, 15, 15), 3, 3);
  Letter(p, QRectF(2, 2, 15, 14), QStringLiteral("f"), kBlue);
  Gear(p, QPointF(17, 17), 6);
};

const Drawing kTemplate = [](QPainter& p) {
  p.setPen(QPen(kInk, 1.2, Qt::DashLine));
  p.setBrush(kPaper);
  p.drawRect(QRectF(3.5, 3.5, 17, 17));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(12, 12), 3, 3);
};

// Paints the drawing onto a transparent square of size pixels, scaling the 24-unit canvas by size
// / 24; for 16 that factor is 2/3.
QImage Render(const Drawing& draw, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 24.0, size / 24.0);
  draw(p);
  // The painter must be finished before the image is converted, since it still paints into the
  // image until then.
  p.end();
  // 256 colours at most, as palette pictures are kept.
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::ThresholdAlphaDither | Qt::AvoidDither);
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 at the first picture that cannot be saved (pictures
// saved before it stay), and 0 when all are written.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kavrel_draw_icons <folder>\n");
    return 2;
  }
  // The folder is not created here; a missing one makes the first save fail.
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  const std::pair<const char*, const Drawing*> drawings[] = {
      {"TKAVRELVCLIENTCONNECTIONQM", &kClientConnection}, {"TKAVRELVFUNCTIONQM", &kFunction},
      {"TKAVRELVTABLEQM", &kTable},                       {"TKAVRELVPARAMSQM", &kParams},
      {"TKAVRELVSERVERTABLEQM", &kServerTable},           {"TKAVRELVSERVERCONNECTIONQM", &kServerConnection},
      {"TKAVRELVSERVERFUNCTIONQM", &kServerFunction},     {"TEMPLATE", &kTemplate},
  };
  for (const auto& [name, draw] : drawings) {
    const QString base = QString::fromLatin1(name);
    // The 16 pixel picture is only tried once the 24 pixel one was saved; the ".png" suffix
    // selects the file format.
    if (!Render(*draw, 24).save(dir.filePath(base + QStringLiteral(".png"))) ||
        !Render(*draw, 16).save(dir.filePath(base + QStringLiteral("16.png")))) {
      std::fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
