#pragma once
// Row records that the shared components read. Built in C++ by the row models; QML only reads them.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace kr {

// One row of the live channel list. `playing` marks the channel tuned last (the model's current row),
// `selected` the model's second mark; both follow every tune.
struct ChannelRow {
  Q_GADGET
  QML_VALUE_TYPE(channelRow)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString initials MEMBER initials)
  Q_PROPERTY(QColor colour MEMBER colour)
  Q_PROPERTY(QImage logo MEMBER logo)
  Q_PROPERTY(bool has_logo MEMBER has_logo)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(float progress MEMBER progress)
  Q_PROPERTY(QString time_left MEMBER time_left)
  Q_PROPERTY(QString next_text MEMBER next_text)
  Q_PROPERTY(bool has_programme MEMBER has_programme)
  Q_PROPERTY(bool favourite MEMBER favourite)
  Q_PROPERTY(bool locked MEMBER locked)
  Q_PROPERTY(bool selected MEMBER selected)
  Q_PROPERTY(bool playing MEMBER playing)

 public:
  QString number;
  QString name;
  QString initials;
  QColor colour{0, 0, 0, 0};
  QImage logo;
  bool has_logo = false;
  QString subtitle;
  float progress = 0;
  QString time_left;
  QString next_text;
  bool has_programme = false;
  bool favourite = false;
  bool locked = false;
  bool selected = false;
  bool playing = false;

  bool operator==(const ChannelRow& o) const {
    return number == o.number && name == o.name && initials == o.initials && colour.rgba() == o.colour.rgba() &&
           logo.cacheKey() == o.logo.cacheKey() && has_logo == o.has_logo && subtitle == o.subtitle &&
           progress == o.progress && time_left == o.time_left && next_text == o.next_text &&
           has_programme == o.has_programme && favourite == o.favourite && locked == o.locked &&
           selected == o.selected && playing == o.playing;
  }
};

// What one entry of a side list shows.
struct ListEntryData {
  Q_GADGET
  QML_VALUE_TYPE(listEntryData)
  Q_PROPERTY(QString count MEMBER count)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool selected MEMBER selected)

 public:
  QString count;
  QString label;
  bool selected = false;
  bool operator==(const ListEntryData&) const = default;
};

// The two texts of a caption card.
struct CaptionInfo {
  Q_GADGET
  QML_VALUE_TYPE(captionInfo)
  Q_PROPERTY(QString caption MEMBER caption)
  Q_PROPERTY(QString title MEMBER title)

 public:
  QString caption;
  QString title;
  bool operator==(const CaptionInfo&) const = default;
};

// One poster card of the films and series grids and the search results.
struct PosterCard {
  Q_GADGET
  QML_VALUE_TYPE(posterCard)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString meta_line MEMBER meta_line)
  Q_PROPERTY(QString initials MEMBER initials)
  Q_PROPERTY(QImage poster_image MEMBER poster_image)
  Q_PROPERTY(bool has_poster MEMBER has_poster)
  Q_PROPERTY(float progress MEMBER progress)
  Q_PROPERTY(bool selected MEMBER selected)

 public:
  QString title;
  QString meta_line;
  QString initials;
  QImage poster_image;
  bool has_poster = false;
  float progress = 0;
  bool selected = false;

  bool operator==(const PosterCard& o) const {
    return title == o.title && meta_line == o.meta_line && initials == o.initials &&
           poster_image.cacheKey() == o.poster_image.cacheKey() && has_poster == o.has_poster &&
           progress == o.progress && selected == o.selected;
  }
};

// One row of the poster grid: its cards (PosterCard values) and the column of the sponsored card, -1 when the
// row has none.
struct PosterGridRow {
  Q_GADGET
  QML_VALUE_TYPE(posterGridRow)
  Q_PROPERTY(QVariantList cards MEMBER cards)
  Q_PROPERTY(int sponsored_column MEMBER sponsored_column)

 public:
  QVariantList cards;
  int sponsored_column = -1;
  bool operator==(const PosterGridRow&) const = default;
};

// One episode of the season shown.
struct EpisodeRow {
  Q_GADGET
  QML_VALUE_TYPE(episodeRow)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString duration MEMBER duration)
  Q_PROPERTY(float progress MEMBER progress)
  Q_PROPERTY(bool current MEMBER current)
  Q_PROPERTY(bool watched MEMBER watched)

 public:
  QString number;
  QString title;
  QString duration;
  float progress = 0;
  bool current = false;
  bool watched = false;
  bool operator==(const EpisodeRow&) const = default;
};

}  // namespace kr
