// The key hints' arrows: the UI font has ↑ and ↓ but no ← or →, so those two become pictures of the
// font's own ↑ turned on its side, inline in the styled hint text.
#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include "fonts.h"
#include "key_hints.h"

namespace kr::test {
namespace {

QFont hint_font() {
  EXPECT_TRUE(register_ui_fonts().has_value());
  QFont font(QString::fromLatin1(kUiFontFamily));
  font.setPointSizeF(9.75);
  return font;
}

TEST(KeyHintArrows, TheUiFontLacksTheSideArrows) {
  const QRawFont raw = QRawFont::fromFont(hint_font());
  ASSERT_TRUE(raw.isValid());
  EXPECT_TRUE(raw.supportsCharacter(QChar(0x2191)));
  EXPECT_FALSE(raw.supportsCharacter(QChar(0x2190))) << "the pictures are no longer needed";
  EXPECT_FALSE(raw.supportsCharacter(QChar(0x2192)));
}

// Public playlists mark channels with symbols the UI font lacks: they come from a font that has them, never
// as the empty box of a missing glyph.
TEST(UiFontFallback, SymbolsTheUiFontLacksComeFromAFontThatHasThem) {
  const QFont font = hint_font();
  ASSERT_FALSE(QRawFont::fromFont(font).supportsCharacter(QChar(0x24C8))) << "the fallback is no longer needed";
  for (const QString& text : {QString::fromUtf8("Das Erste \u24C8"), QString::fromUtf8("ZDF \u24C8 \u2605")}) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool from_another_font = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << "a missing glyph in " << text.toStdString();
      if (run.rawFont().familyName() != QString::fromLatin1(kUiFontFamily)) from_another_font = true;
    }
    EXPECT_TRUE(from_another_font) << text.toStdString();
  }
}

TEST(KeyHintArrows, MarkupPicturesTheSideArrowsAndEscapesTheRest) {
  const QFont font = hint_font();
  const QSizeF size = hint_arrow_size(font);
  ASSERT_GT(size.width(), 0);
  ASSERT_GT(size.height(), 0);
  const QString markup = key_hint_markup(QString::fromUtf8("↑ ↓ channel · ← → skip · <&>\""), font, QColor("#6E6E76"));
  EXPECT_FALSE(markup.contains(QChar(0x2190)));
  EXPECT_FALSE(markup.contains(QChar(0x2192)));
  EXPECT_TRUE(markup.startsWith(QString::fromUtf8("↑ ↓ channel · "))) << markup.toStdString();
  const QString tail = QStringLiteral("/FF6E6E76/9.750/%1\" width=\"%2\" height=\"%3\" align=\"top\">")
                           .arg(font.weight())
                           .arg(size.width())
                           .arg(size.height());
  // Each picture brings its own space after it.
  EXPECT_TRUE(markup.contains("<img src=\"image://hint_arrow/left" + tail + "<img src=\"image://hint_arrow/right" +
                              tail + "skip · &lt;&amp;&gt;&quot;"))
      << markup.toStdString();
}

// The columns of the picture that hold ink, and how tall the ink is in the first and last quarter.
struct Ink {
  int first = -1, last = -1;
  int head_rows = 0, tail_rows = 0;
};

Ink ink_of(const QImage& image, QRgb colour) {
  Ink ink;
  std::vector<int> rows_per_column(static_cast<size_t>(image.width()), 0);
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 128) continue;
      EXPECT_LE(std::abs(c.red() - qRed(colour)), 2);
      EXPECT_LE(std::abs(c.blue() - qBlue(colour)), 2);
      ++rows_per_column[static_cast<size_t>(x)];
    }
    if (rows_per_column[static_cast<size_t>(x)] > 0) {
      if (ink.first < 0) ink.first = x;
      ink.last = x;
    }
  }
  const int quarter = (ink.last - ink.first + 1) / 4;
  for (int i = 0; i < quarter; ++i) {
    ink.head_rows = std::max(ink.head_rows, rows_per_column[static_cast<size_t>(ink.first + i)]);
    ink.tail_rows = std::max(ink.tail_rows, rows_per_column[static_cast<size_t>(ink.last - i)]);
  }
  return ink;
}

TEST(KeyHintArrows, TheProviderPaintsTheTurnedArrowInTheHintColour) {
  const QFont font = hint_font();
  HintArrowProvider provider;
  const QString font_part = QStringLiteral("/%1/%2").arg(font.pointSizeF(), 0, 'f', 3).arg(font.weight());
  QSize size;
  const QImage left = provider.requestImage("left/FF6E6E76" + font_part, &size, QSize());
  ASSERT_FALSE(left.isNull());
  EXPECT_EQ(size, left.size());
  // Painted at least twice as fine as the picture's logical size.
  EXPECT_GE(left.width(), 2 * hint_arrow_size(font).width());
  const Ink l = ink_of(left, qRgb(0x6E, 0x6E, 0x76));
  ASSERT_GE(l.first, 0);
  EXPECT_GT(l.last - l.first, left.width() / 2) << "the turned arrow lies along the picture";
  EXPECT_GT(l.head_rows, 2 * l.tail_rows) << "the head points left";

  const QImage right = provider.requestImage("right/FF8E8E93" + font_part, &size, QSize());
  const Ink r = ink_of(right, qRgb(0x8E, 0x8E, 0x93));
  ASSERT_GE(r.first, 0);
  EXPECT_GT(r.tail_rows, 2 * r.head_rows) << "the head points right";

  for (const char* bad : {"up/FF6E6E76/9.750/400", "left/zz/9.750/400", "left/FF6E6E76/-1/400", "left"}) {
    EXPECT_TRUE(provider.requestImage(bad, &size, QSize()).isNull()) << bad;
  }
}

}  // namespace
}  // namespace kr::test
