#include "ui/window_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <array>

namespace korvix {
namespace {

constexpr const char* LayoutFamily = "MS Sans Serif";
constexpr int LayoutPointSize = 8;
// 8 points at 96 dpi are 10.7 pixels.
constexpr int LargestPixelSize = 11;
constexpr int SmallestReadablePixelSize = 7;
constexpr int SmallestPixelSize = 6;

QFont FallbackFont(const QString& family, int pixelSize, int stretch) {
  QFont font(family.isEmpty() ? QStringLiteral("Sans Serif") : family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setStretch(stretch);
  return font;
}

}  // namespace

bool FontFits(const QFont& font, const std::vector<TextBox>& boxes) {
  const QFontMetrics metrics(font);
  for (const TextBox& box : boxes) {
    if (metrics.horizontalAdvance(box.Text) > box.Width || metrics.height() > box.Height) return false;
  }
  return true;
}

QFont ChooseWindowFont(const std::vector<TextBox>& boxes, const QString& fallbackFamily) {
  if (QFontDatabase::hasFamily(QString::fromLatin1(LayoutFamily))) {
    QFont layoutFont(QString::fromLatin1(LayoutFamily), LayoutPointSize);
    if (FontFits(layoutFont, boxes)) return layoutFont;
  }
  // A family's own narrower face reads better than a smaller size, but a
  // condensed width that the engine has to squeeze out of a wider face reads
  // worse than anything down to the smallest readable size.
  for (int pixelSize = LargestPixelSize; pixelSize >= SmallestReadablePixelSize; --pixelSize) {
    for (int stretch : std::array{int{QFont::Unstretched}, int{QFont::SemiCondensed}}) {
      QFont font = FallbackFont(fallbackFamily, pixelSize, stretch);
      if (FontFits(font, boxes)) return font;
    }
  }
  for (int pixelSize = LargestPixelSize; pixelSize > SmallestPixelSize; --pixelSize) {
    QFont font = FallbackFont(fallbackFamily, pixelSize, QFont::Condensed);
    if (FontFits(font, boxes)) return font;
  }
  return FallbackFont(fallbackFamily, SmallestPixelSize, QFont::Condensed);
}

}  // namespace korvix
