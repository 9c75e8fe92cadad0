// Draws the gallery of the shared components with OpenGL and writes it to a PNG; fails when the
// picture is blank (a gallery that does not load, or draws nothing, shows almost one colour).
#include <QtQml/qqmlextensionplugin.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <cstdio>

#include "ad_slots.h"
#include "component_records.h"
#include "engine_binding.h"
#include "fonts.h"
#include "guide_records.h"
#include "key_hints.h"
#include "main_window.h"
#include "theme.h"
#include "ui_clock.h"

// Loads the QML file named by the first argument, shows it in a window with made-up records, grabs
// the window once after 800 ms and saves the picture to the second argument. The records reach the
// QML as context properties, and the theme, ad slots and main window objects through
// bind_to_engine; all of that has to be in place before the component is created. The exit code is
// 0 for a picture with enough colours, 1 for any failure on the way and 2 for missing arguments.
Q_IMPORT_QML_PLUGIN(KorvantePlugin)

namespace {

QImage sample_logo() {
  QImage img(200, 50, QImage::Format_ARGB32);
  img.fill(QColor("#2F6B3A"));
  return img;
}

// Sets only the fields that every row needs; the caller adds logo, programme or state flags to
// make the rows differ.
kr::ChannelRow channel(QString number, QString name, QString initials, QColor colour) {
  kr::ChannelRow r;
  r.number = number;
  r.name = name;
  r.initials = initials;
  r.colour = colour;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: korvante_ui_gallery Gallery.qml out.png\n");
    return 2;
  }
  // Qt takes this choice only before the first QQuickWindow is constructed.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  QGuiApplication app(argc, argv);
  // Has to follow the QGuiApplication, because Qt's font database needs one. Missing fonts end the
  // run here, before a picture in some fallback font can be written.
  if (auto fonts = kr::register_ui_fonts(); !fonts) {
    std::fprintf(stderr, "%s\n", fonts.error().toUtf8().constData());
    return 1;
  }
  // A fixed moment of the looping animations, so the picture is the same on every run.
  kr::UiClock::set_for_tests(350);

  QQmlEngine engine;
  // Lets the engine find the QML modules that are compiled into the program's resources.
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  kr::install_hint_arrows(engine);
  kr::Theme theme(nullptr);
  kr::AdSlots ads(nullptr);
  kr::MainWindow window_iface(nullptr);
  kr::bind_to_engine(&engine, "Theme", &theme);
  kr::bind_to_engine(&engine, "AdSlots", &ads);
  kr::bind_to_engine(&engine, "MainWindow", &window_iface);

  kr::AdSlot ad;
  ad.headline = "Winter sale";
  ad.advertiser = "The store";
  ad.link_label = "the store";
  ad.present = true;
  // Filled before the component is created, so bindings see a present ad from their first
  // evaluation.
  ads.set_channel_ad(ad);

  QVariantList rows;
  kr::ChannelRow a = channel("1", "News One", "NO", QColor("#1E4E8C"));
  a.playing = a.selected = true;
  a.subtitle = "Morning bulletin";
  a.has_programme = true;
  a.time_left = "25 min left";
  a.progress = 0.4f;
  a.favourite = true;
  kr::ChannelRow b = channel("42", "Sports Channel", "SC", QColor("#9C3048"));
  b.logo = sample_logo();
  // The flag is separate from the image, so both are set together.
  b.has_logo = true;
  b.locked = true;
  b.favourite = true;
  kr::ChannelRow c = channel("1234", "Films Around the Clock", "FA", QColor("#6B3FA0"));
  c.subtitle = "A long evening film";
  c.has_programme = true;
  c.time_left = "1 h 5 min left";
  c.progress = 0.8f;
  rows << QVariant::fromValue(a) << QVariant::fromValue(b) << QVariant::fromValue(c);
  // Context properties are looked up by name when a binding runs. One set only after creation
  // would be an undefined name at first evaluation.
  engine.rootContext()->setContextProperty("gallery_rows", rows);
  // These records are filled by position, as are the caption and the guide result further down.
  // Swapping two members of the same type in the struct would still compile and show the wrong
  // text.
  kr::ListEntryData e1{"12", "All channels", true};
  kr::ListEntryData e2{"3", "Favourites", false};
  engine.rootContext()->setContextProperty("gallery_entries",
                                           QVariantList{QVariant::fromValue(e1), QVariant::fromValue(e2)});
  engine.rootContext()->setContextProperty("gallery_caption",
                                           QVariant::fromValue(kr::CaptionInfo{"NEXT", "The late film"}));
  kr::ProfileInfo profile;
  profile.initial = "A";
  profile.colour = QColor("#60A5FA");
  profile.text_colour = QColor("#0B0E12");
  engine.rootContext()->setContextProperty("gallery_profile", QVariant::fromValue(profile));
  kr::PosterCard card;
  card.title = "A film";
  card.meta_line = "2024 · 7.5";
  card.initials = "AF";
  card.progress = 0.5f;
  card.selected = true;
  engine.rootContext()->setContextProperty("gallery_card", QVariant::fromValue(card));
  // The second half: a guide line with three programmes, a channel result and a guide result.
  kr::GuideRow guide;
  guide.number = "12";
  guide.name = "Channel Twelve";
  guide.initials = "CT";
  guide.colour = QColor("#2F6FEB");
  guide.has_programmes = true;
  // The model is held by a shared pointer, so copies of the guide record, such as the one put into
  // the QVariant, refer to the same three programmes. The numbers follow on without a gap: 0 + 0.3
  // = 0.3, 0.3 + 0.35 = 0.65, 0.65 + 0.35 = 1.
  guide.programme_rows = std::make_shared<kr::GuideProgrammeModel>(
      std::vector<kr::GuideProgrammeRow>{{"19:00", "Evening news", 0, 0.3f, true, false, false, false},
                                         {"19:50", "The quiz", 0.3f, 0.35f, false, true, true, true},
                                         {"20:55", "A long film", 0.65f, 0.35f, false, false, false, false}});
  engine.rootContext()->setContextProperty("gallery_guide_row", QVariant::fromValue(guide));
  kr::ChannelResultRow result;
  result.title = "Channel Twelve";
  result.second_line = "The quiz";
  result.initials = "CT";
  result.colour = QColor("#E8590C");
  engine.rootContext()->setContextProperty("gallery_channel_result", QVariant::fromValue(result));
  kr::GuideResultCard guide_result{"Channel Twelve", "35 min left", "The quiz", 0.4f, true, true};
  engine.rootContext()->setContextProperty("gallery_guide_result", QVariant::fromValue(guide_result));

  // A local file is loaded synchronously, so create() can follow at once with no wait for a ready
  // signal. The argument arrives in the system's 8-bit encoding, hence the conversion.
  QQmlComponent component(&engine, QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
  // A component that does not load yields null, and the cast keeps it null, so the one check below
  // covers it.
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root) {
    std::fprintf(stderr, "%s\n", component.errorString().toUtf8().constData());
    return 1;
  }
  QQuickWindow window;
  window.setColor(QColor("#0B0B0D"));
  // The window takes its size from the root item, so the QML file decides the size of the picture.
  window.resize(static_cast<int>(root->width()), static_cast<int>(root->height()));
  // This sets only the visual parent. Ownership stays with main, which deletes the item at the
  // end.
  root->setParentItem(window.contentItem());
  window.show();

  // Starts as failure, so that only a picture that passes the colour count can turn it into 0.
  int status = 1;
  // The grab runs inside the event loop, which gives the window time to appear and render first.
  // Capturing by reference works because main stays in exec() until the callback quits it.
  QTimer::singleShot(800, [&] {
    const QImage image = window.grabWindow();
    // The picture is saved before it is judged, so a blank one is still on disk to look at.
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]))) {
      std::fprintf(stderr, "the gallery could not be grabbed or saved\n");
    } else {
      QSet<QRgb> colours;
      // Every second pixel of every second row is enough to count colours, at a quarter of the
      // work.
      for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
      std::printf("gallery: %dx%d, %lld colours\n", image.width(), image.height(),
                  static_cast<long long>(colours.size()));
      // Edges smoothed between text and background alone bring many shades, whereas an empty
      // window has about one. 50 is the lowest count that passes; 49 fails.
      status = colours.size() >= 50 ? 0 : 1;
      if (status) std::fprintf(stderr, "the gallery is blank\n");
    }
    app.quit();
  });
  app.exec();
  // Deleted while the engine, the window and the bound objects still exist, since its bindings
  // refer to them and they are destroyed only when main returns.
  delete root;
  return status;
}
