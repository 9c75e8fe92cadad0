#pragma once
// Records of the TV guide grid and of the search results, as the shared components read them. The
// application builds them; QML only reads them.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace kr {

// One programme of a channel's row in the guide's 3-hour window. `left` and `span` are fractions of the
// window; `span` is never below 0.
struct GuideProgrammeRow {
  Q_GADGET
  QML_VALUE_TYPE(guideProgrammeRow)
  Q_PROPERTY(QString start_time MEMBER start_time)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(float left MEMBER left)
  Q_PROPERTY(float span MEMBER span)
  Q_PROPERTY(bool archive MEMBER archive)
  Q_PROPERTY(bool on_now MEMBER on_now)
  Q_PROPERTY(bool selected MEMBER selected)
  Q_PROPERTY(bool reminder MEMBER reminder)
  Q_PROPERTY(bool recording MEMBER recording)

 public:
  QString start_time;
  QString title;
  float left = 0;
  float span = 0;
  bool archive = false;
  bool on_now = false;
  bool selected = false;
  bool reminder = false;
  // A scheduled or running recording covers it.
  bool recording = false;
  bool operator==(const GuideProgrammeRow&) const = default;
};

// The list of a row's programmes, in start order. Role `row` gives the whole record.
class GuideProgrammeModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit GuideProgrammeModel(std::vector<GuideProgrammeRow> rows = {}, QObject* parent = nullptr)
      : QAbstractListModel(parent), rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<GuideProgrammeRow>& rows() const { return rows_; }
  void set_rows(std::vector<GuideProgrammeRow> rows);

  static constexpr int kRowRole = Qt::UserRole + 1;

 private:
  std::vector<GuideProgrammeRow> rows_;
};

// One channel row of the guide. The programmes model is shared, so copies of the record show the same
// list; a record without one shows no programmes.
struct GuideRow {
  Q_GADGET
  QML_VALUE_TYPE(guideRow)
  Q_PROPERTY(QString number MEMBER number)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString initials MEMBER initials)
  Q_PROPERTY(QColor colour MEMBER colour)
  Q_PROPERTY(QImage logo MEMBER logo)
  Q_PROPERTY(bool has_logo MEMBER has_logo)
  Q_PROPERTY(bool has_programmes MEMBER has_programmes)
  Q_PROPERTY(QAbstractItemModel* programme_rows READ programme_rows_model)

 public:
  QString number;
  QString name;
  QString initials;
  QColor colour{0, 0, 0, 0};
  QImage logo;
  bool has_logo = false;
  bool has_programmes = false;
  std::shared_ptr<GuideProgrammeModel> programme_rows;

  QAbstractItemModel* programme_rows_model() const { return programme_rows.get(); }
  bool operator==(const GuideRow& o) const {
    return number == o.number && name == o.name && initials == o.initials && colour.rgba() == o.colour.rgba() &&
           logo.cacheKey() == o.logo.cacheKey() && has_logo == o.has_logo && has_programmes == o.has_programmes &&
           programme_rows == o.programme_rows;
  }
};

// One programme after the one on now in the live view's strip.
struct NowNextRow {
  Q_GADGET
  QML_VALUE_TYPE(nowNextRow)
  Q_PROPERTY(QString start_time MEMBER start_time)
  Q_PROPERTY(QString title MEMBER title)

 public:
  QString start_time;
  QString title;
  bool operator==(const NowNextRow&) const = default;
};

// One channel found by the search.
struct ChannelResultRow {
  Q_GADGET
  QML_VALUE_TYPE(channelResultRow)
  Q_PROPERTY(QImage logo MEMBER logo)
  Q_PROPERTY(QString initials MEMBER initials)
  Q_PROPERTY(QString second_line MEMBER second_line)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QColor colour MEMBER colour)
  Q_PROPERTY(bool has_logo MEMBER has_logo)

 public:
  QImage logo;
  QString initials;
  QString second_line;
  QString title;
  QColor colour{0, 0, 0, 0};
  bool has_logo = false;
  bool operator==(const ChannelResultRow& o) const {
    return logo.cacheKey() == o.logo.cacheKey() && initials == o.initials && second_line == o.second_line &&
           title == o.title && colour.rgba() == o.colour.rgba() && has_logo == o.has_logo;
  }
};

// One guide programme found by the search.
struct GuideResultCard {
  Q_GADGET
  QML_VALUE_TYPE(guideResultCard)
  Q_PROPERTY(QString channel_name MEMBER channel_name)
  Q_PROPERTY(QString time_line MEMBER time_line)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(float progress MEMBER progress)
  Q_PROPERTY(bool on_now MEMBER on_now)
  Q_PROPERTY(bool reminder_set MEMBER reminder_set)

 public:
  QString channel_name;
  QString time_line;
  QString title;
  float progress = 0;
  bool on_now = false;
  bool reminder_set = false;
  bool operator==(const GuideResultCard&) const = default;
};

}  // namespace kr
