/*
 * Checks that ChooseWindowFont picks a pixel size and stretch at which every caption fits its box.
 * The tests measure the returned font again with QFontMetrics instead of expecting one exact
 * result, since glyph widths depend on the fonts installed. Where the outcome is forced, by very
 * roomy or impossibly small boxes, they compare exact values. The family test runs once per row of
 * its data function.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QtTest>

#include "ui/window_font.h"

using korvix::ChooseWindowFont;
using korvix::TextBox;

namespace {

// The captions of the window with the widths they were laid out in; the
// check box's text has its width less the indicator and the spacing after
// it (14 and 6 pixels in the Fusion style).
std::vector<TextBox> WindowCaptions() {
  return {{"File Name:", 50, 13},        {"List File:", 38, 13},         {"Hex File:", 41, 13},
          {"Lines Assembled:", 82, 13},  {"Number of Errors:", 82, 13},  {"Status:", 33, 13},
          {"version 1.0", 52, 13},       {"no file yet", 197, 13},       {"Open", 67, 25},
          {"Jumps take any address", 150, 17}, {"Number of Warnings:", 97, 13}, {"Open Listing", 67, 25},
          {"not written", 273, 13}};
}

// Limits are inclusive, so a 50 pixel advance fits a width of 50. The height compared is the
// font's line height, the same for any text.
bool EveryTextFits(const QFont& font, const std::vector<TextBox>& boxes) {
  const QFontMetrics metrics(font);
  for (const TextBox& box : boxes) {
    if (metrics.horizontalAdvance(box.Text) > box.Width) return false;
    if (metrics.height() > box.Height) return false;
  }
  return true;
}

QFont WithSize(QFont font, int pixelSize, int stretch) {
  font.setPixelSize(pixelSize);
  font.setStretch(stretch);
  return font;
}

}  // namespace

class WindowFontTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with the test by the _data suffix, and QFETCH looks the column up by its
  // name and type.
  void fitsTheCaptionsInAnyFamily_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("the system's sans-serif") << QString();
    QTest::newRow("a wide sans-serif") << QStringLiteral("DejaVu Sans");
    QTest::newRow("a monospaced font") << QStringLiteral("DejaVu Sans Mono");
    QTest::newRow("a serif font") << QStringLiteral("DejaVu Serif");
  }

  // The largest fitting size is taken: one pixel more, at the widths tried
  // first, clips some caption.
  void fitsTheCaptionsInAnyFamily() {
    QFETCH(QString, family);
    const std::vector<TextBox> captions = WindowCaptions();
    const QFont font = ChooseWindowFont(captions, family);
    // Qt substitutes another family when the requested one is absent, so a failure prints the
    // family really used.
    QVERIFY2(EveryTextFits(font, captions), qPrintable(QFontInfo(font).family()));
    QVERIFY(font.pixelSize() <= 11);
    QVERIFY(font.pixelSize() >= 7);
    // At 11 there is no larger size to rule out. A result of 9, say, requires 10 to fail at both
    // stretches.
    if (font.pixelSize() < 11 && font.stretch() != QFont::Condensed) {
      QVERIFY(!EveryTextFits(WithSize(font, font.pixelSize() + 1, QFont::Unstretched), captions));
      QVERIFY(!EveryTextFits(WithSize(font, font.pixelSize() + 1, QFont::SemiCondensed), captions));
    }
    // Narrowing is accepted only when the same size does not fit unstretched.
    if (font.stretch() == QFont::SemiCondensed) {
      QVERIFY(!EveryTextFits(WithSize(font, font.pixelSize(), QFont::Unstretched), captions));
    }
  }

  void roomyBoxesGetTheLayoutSize() {
    const QFont font = ChooseWindowFont({{"Open", 200, 30}});
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(font.stretch(), int{QFont::Unstretched});
  }

  void aBoxTooSmallForAnyFontGetsTheSmallestCondensed() {
    // Nothing fits 3 pixels, so this pins the fallback of 6, below the 7 demanded for the real
    // captions.
    const QFont font = ChooseWindowFont({{"Lines Assembled:", 3, 13}});
    QCOMPARE(font.pixelSize(), 6);
    QCOMPARE(font.stretch(), int{QFont::Condensed});
  }

  void theLineHeightCountsToo() {
    // The width is ample for one letter, leaving height as the only limit.
    const std::vector<TextBox> shallow = {{"A", 100, 9}};
    const QFont font = ChooseWindowFont(shallow);
    QVERIFY(QFontMetrics(font).height() <= 9);
    QVERIFY(QFontMetrics(WithSize(font, font.pixelSize() + 1, QFont::Unstretched)).height() > 9);
  }
};

// Supplies main with the application object that font metrics need.
QTEST_MAIN(WindowFontTest)
#include "window_font_test.moc"
