/*
 * Wraps each named SVG in a QIconEngine that renders it on request at the exact pixel size asked
 * for. It keeps two byte copies of the file: the file as stored, and a copy with the outline
 * colours swapped for lighter ones. The second copy is used when the application palette's window
 * colour is dark. paint() converts the target rectangle to device pixels and hands over to
 * pixmap(). pixmap() looks in the global QPixmapCache under a key of name, size, mode and
 * darkness, and renders and inserts on a miss.
 */
#include "app/shell/ThemedIcon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <utility>

namespace davuvi::app {
namespace {

// The icons' outline colours, and what they become on a dark background.
constexpr std::pair<const char*, const char*> kDarkColours[] = {
    {"#5d6b7a", "#b4bec9"},  // slate outlines and symbols
    {"#2b7a36", "#5cc06a"},  // the green of loop and play
};

// A window colour below half lightness counts as dark: lightness 0.2 picks the dark bytes, while
// exactly 0.5 still counts as light.
bool IsDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightnessF() < 0.5;
}

class ThemedIconEngine final : public QIconEngine {
 public:
  explicit ThemedIconEngine(QString name) : name_(std::move(name)) {
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name_));
    // If the resource cannot be opened, light_ stays empty, so dark_ is empty too and isNull()
    // reports the icon as null.
    if (file.open(QIODevice::ReadOnly)) light_ = file.readAll();
    dark_ = light_;
    // Plain byte replacement: only colours written exactly as in the table, in the same case and
    // the #rrggbb form, are swapped.
    for (const auto& [from, to] : kDarkColours) dark_.replace(from, to);
  }

  // The copy carries both byte arrays, so a clone does not read the resource again.
  QIconEngine* clone() const override { return new ThemedIconEngine(*this); }
  QString key() const override { return QStringLiteral("davuvi-themed"); }
  bool isNull() override { return light_.isEmpty(); }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // With no paint device the ratio falls back to 1. At ratio 2, a 16×16 rectangle asks pixmap()
    // for 32×32 pixels. Setting the ratio back on the result lets drawPixmap fill the 16×16
    // logical rectangle at full sharpness.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, drawn);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    // The palette is read on every call, and its darkness is part of the cache key, so light and
    // dark renderings sit side by side in the cache.
    const bool dark = IsDark(QApplication::palette());
    const QString cacheKey = QStringLiteral("davuvi-icon-%1-%2x%3-%4-%5")
                                 .arg(name_)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(static_cast<int>(mode))
                                 .arg(dark ? 1 : 0);
    QPixmap drawn;
    if (QPixmapCache::find(cacheKey, &drawn)) return drawn;
    // Premultiplied ARGB filled transparent, so whatever the SVG leaves undrawn stays clear.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(dark ? dark_ : light_);
    QPainter painter(&image);
    // The SVG is scaled into the whole requested rectangle.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    drawn = QPixmap::fromImage(std::move(image));
    // Disabled, active and selected looks come from the current style, given the current palette;
    // it is this derived pixmap that is cached.
    if (mode != QIcon::Normal) {
      QStyleOption option;
      option.palette = QApplication::palette();
      drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
    }
    QPixmapCache::insert(cacheKey, drawn);
    return drawn;
  }

  // Any requested size is reported as available, because the SVG is rendered to fit whatever size
  // is asked.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

 private:
  QString name_;
  QByteArray light_;
  QByteArray dark_;
};

}  // namespace

QIcon ThemedIcon(const char* name) {
  // The QIcon takes ownership of the new engine; the name is read as Latin-1.
  return QIcon(new ThemedIconEngine(QString::fromLatin1(name)));
}

}  // namespace davuvi::app
