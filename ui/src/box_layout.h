#pragma once
// The one box-layout solver of the components: a row or column of cells, each with a minimum, maximum,
// preferred size and stretch factor, solved over an available size with padding, spacing and an
// alignment. Absent cells take neither a cell nor spacing.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>
#include <limits>
#include <optional>
#include <vector>

namespace kr {

inline constexpr float kNoMaximum = std::numeric_limits<float>::max();

struct SizeConstraints {
  float max = kNoMaximum;
  float max_percent = 100;
  float min = 0;
  float min_percent = 0;
  float preferred = 0;
  float stretch = 1;
};

enum class BoxAlign { Stretch = 0, Center = 1, Start = 2, End = 3, SpaceBetween = 4, SpaceAround = 5 };

struct BoxCell {
  double position = 0;
  double size = 0;
};

// One result per cell, in order; an absent cell (nullopt) gets (0, 0).
std::vector<BoxCell> solve_box_layout(const std::vector<std::optional<SizeConstraints>>& cells, double available,
                                      double spacing, double padding_start, double padding_end, BoxAlign align);

// The vertical information of a chips row: every existing chip is 38 high (see ChoiceRow).
SizeConstraints combine_chip_row_heights(const std::vector<std::optional<SizeConstraints>>& chips);

// QML face of the solver: cells are objects {min, max, preferred, stretch} (missing fields take the
// defaults) or null for an absent cell; the answer is [position0, size0, position1, size1, ...].
class BoxLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double no_maximum READ no_maximum CONSTANT)

 public:
  using QObject::QObject;
  static double no_maximum() { return kNoMaximum; }
  Q_INVOKABLE static QVariantList solve(const QVariantList& cells, double available, double spacing,
                                        double padding_start, double padding_end, int align);
  Q_INVOKABLE static QVariantList chip_row_height(const QVariantList& chips);
};

}  // namespace kr
