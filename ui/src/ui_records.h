/*
 * Plain value records that QML reads through their properties. They have no change signals of
 * their own, so a change is shown by writing a whole new record, and each `operator==` decides
 * whether two records count as the same. The comparisons are written out by hand: a member added
 * to a record must be added there too, or a change in it alone goes unnoticed.
 */
#pragma once
// Records that the window interfaces carry as struct properties. Equal records skip the write.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include "playlist_kinds.h"
#include "video_item.h"

namespace kr {

// One ad as the UI shows it.
struct AdSlot {
  Q_GADGET
  QML_VALUE_TYPE(adSlot)
  Q_PROPERTY(QString advertiser MEMBER advertiser)
  Q_PROPERTY(QString body MEMBER body)
  Q_PROPERTY(QString headline MEMBER headline)
  Q_PROPERTY(QString link_label MEMBER link_label)
  Q_PROPERTY(QString action MEMBER action)
  Q_PROPERTY(QImage image MEMBER image)
  Q_PROPERTY(bool has_image MEMBER has_image)
  Q_PROPERTY(bool present MEMBER present)

 public:
  // Q_GADGET leaves the access private behind it, so the `public:` above is needed even in a
  // struct.
  QString advertiser;
  QString body;
  QString headline;
  QString link_label;
  QString action;  // the feed's call to action; the overlay's button says "Visit" without one
  QImage image;
  bool has_image = false;
  bool present = false;

  // Images are compared by cache key, which avoids going through the pixels. Copies of one QImage
  // share the key until one is modified, while two images loaded separately differ even with the
  // same pixels, and so count as a change.
  bool operator==(const AdSlot& o) const {
    return advertiser == o.advertiser && body == o.body && headline == o.headline && link_label == o.link_label &&
           action == o.action && image.cacheKey() == o.image.cacheKey() && has_image == o.has_image &&
           present == o.present;
  }
};

// The UI's record of one profile.
struct ProfileInfo {
  Q_GADGET
  QML_VALUE_TYPE(profileInfo)
  Q_PROPERTY(QString initial MEMBER initial)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QColor colour MEMBER colour)
  Q_PROPERTY(QColor text_colour MEMBER text_colour)
  Q_PROPERTY(bool current MEMBER current)
  Q_PROPERTY(bool can_delete MEMBER can_delete)
  Q_PROPERTY(bool has_pin MEMBER has_pin)
  Q_PROPERTY(bool kids MEMBER kids)

 public:
  QString initial;
  QString name;
  // Four zeros make a valid, fully transparent black, where a default QColor would be invalid.
  QColor colour{0, 0, 0, 0};
  QColor text_colour{0, 0, 0, 0};
  bool current = false;
  bool can_delete = false;
  bool has_pin = false;
  bool kids = false;

  // Comparing `rgba()` takes 8 bits a channel and ignores how the colour is stored, so an HSV and
  // an RGB colour that come to the same value are equal; QColor's own comparison would tell them
  // apart.
  bool operator==(const ProfileInfo& o) const {
    return initial == o.initial && name == o.name && colour.rgba() == o.colour.rgba() &&
           text_colour.rgba() == o.text_colour.rgba() && current == o.current && can_delete == o.can_delete &&
           has_pin == o.has_pin && kids == o.kids;
  }
};

// Details of the selected film or series: seven texts, the backdrop and two flags.
struct VodDetailRecord {
  Q_GADGET
  QML_VALUE_TYPE(vodDetailRecord)
  Q_PROPERTY(QString rating MEMBER rating)
  Q_PROPERTY(QString story MEMBER story)
  Q_PROPERTY(QString cast MEMBER cast)
  Q_PROPERTY(QString director MEMBER director)
  Q_PROPERTY(QString country MEMBER country)
  Q_PROPERTY(QString released MEMBER released)
  Q_PROPERTY(QString age_rating MEMBER age_rating)
  Q_PROPERTY(QImage backdrop MEMBER backdrop)
  Q_PROPERTY(bool has_backdrop MEMBER has_backdrop)
  Q_PROPERTY(bool details_loading MEMBER details_loading)

 public:
  QString rating;
  QString story;
  QString cast;
  QString director;
  QString country;
  QString released;
  QString age_rating;
  QImage backdrop;
  bool has_backdrop = false;
  bool details_loading = false;

  // The backdrop is compared by cache key, as in AdSlot; two null images both have key 0 and are
  // equal.
  bool operator==(const VodDetailRecord& o) const {
    return rating == o.rating && story == o.story && cast == o.cast && director == o.director && country == o.country &&
           released == o.released && age_rating == o.age_rating && backdrop.cacheKey() == o.backdrop.cacheKey() &&
           has_backdrop == o.has_backdrop && details_loading == o.details_loading;
  }
};

}  // namespace kr
