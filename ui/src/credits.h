#pragma once
// The About section's credits: one table of what the program is made with, each part with the licence
// Debian ships it under, and the four lines the section shows.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// One credited part of the program, with the licence Debian ships it under.
struct Credit {
  std::string_view name;
  std::string_view licence;
  int line;  // which line of the credits names it
  // The build's link items it stands for ("Qt6::" covers every Qt module); none for a part that comes in
  // through another (FFmpeg through libmpv) or is no library (the font).
  std::vector<std::string_view> link_items;
};
const std::vector<Credit>& credits();
// The credits as four lines.
std::string credits_text();

class AboutCredits : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString text READ text CONSTANT)

 public:
  using QObject::QObject;
  QString text() const { return QString::fromStdString(credits_text()); }
};

}  // namespace kr
