#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace korvix {

// A text that has to be shown whole in a box of the given size in pixels.
struct TextBox {
  QString Text;
  int Width = 0;
  int Height = 0;
};

// True when every text fits its box, width and line height, in this font.
bool FontFits(const QFont& font, const std::vector<TextBox>& boxes);

// The window's font. The controls were laid out in pixels for 8-point
// "MS Sans Serif" at 96 dots per inch; that font is taken where the system has
// it and every text fits. Elsewhere the fallback family (a sans-serif by
// default) is taken at the largest pixel size up to that of 8 points at 96 dpi
// at which every text fits, first at its normal and semi-condensed widths and
// only then condensed further.
QFont ChooseWindowFont(const std::vector<TextBox>& boxes, const QString& fallbackFamily = QString());

}  // namespace korvix
