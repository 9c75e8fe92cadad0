#include "general/file_dialog.h"

#include <QColor>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "engine_binding.h"
#include "live/tuning.h"
#include "screen_set.h"
#include "theme.h"
#include "window_screen.h"

namespace kr {
namespace {

// The drawn dialog's width, and its least distance from the window's sides.
constexpr double kDrawnDialogWidth = 860;
constexpr double kDrawnDialogMargin = 40;

// What the toolkit warns while a dialog is being made and opened: its only word on why none shows. Namespace
// slots: the toolkit's message handler is a bare function that is handed nothing of ours.
thread_local QStringList* heard = nullptr;
QtMessageHandler previous_handler = nullptr;

void listen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (heard && type != QtDebugMsg && type != QtInfoMsg) heard->append(text);
  if (previous_handler) previous_handler(type, context, text);
}

class Listening {
 public:
  explicit Listening(QStringList& into) {
    heard = &into;
    previous_handler = qInstallMessageHandler(listen);
  }
  ~Listening() {
    qInstallMessageHandler(previous_handler);
    heard = nullptr;
  }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;
};

std::string detail_of(const QStringList& warnings, const QString& fallback) {
  static const QRegularExpression missing(QStringLiteral("module \"[^\"]+\" is not installed"));
  for (const QString& w : warnings)
    if (auto m = missing.match(w); m.hasMatch()) return m.captured(0).toStdString();
  return fallback.trimmed().toStdString();
}

QUrl local_url(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// Every item under `from`, depth first, until `wanted` says yes.
QQuickItem* find_item(QQuickItem* from, const std::function<bool(QQuickItem*)>& wanted) {
  if (!from) return nullptr;
  if (wanted(from)) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = find_item(child, wanted)) return found;
  return nullptr;
}

void set_accessible_name(QQuickItem* item, const QString& name) {
  if (!item) return;
  // The attached property resolves in the context of the markup that made the item, which imports QtQuick.
  QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).write(name);
}

// The colours of the drawn dialog, from the window's own: Qt's are a light grey that glares in this program.
void set_dark_palette(QObject* holder, const Theme& theme) {
  auto colour = [&](const char* name) { return theme.property(name).value<QColor>(); };
  auto over_panel = [&](const char* name) {
    const QColor base = colour("panel");
    const QColor top = colour(name);
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - a) + top.redF() * a),
                            static_cast<float>(base.greenF() * (1 - a) + top.greenF() * a),
                            static_cast<float>(base.blueF() * (1 - a) + top.blueF() * a));
  };
  auto* palette = holder->property("palette").value<QObject*>();
  if (!palette) return;
  const std::pair<const char*, QColor> roles[] = {
      {"window", colour("panel")},
      {"windowText", colour("text")},
      {"base", colour("background")},
      {"alternateBase", colour("card")},
      {"text", colour("text")},
      {"placeholderText", colour("text_muted")},
      {"brightText", colour("text")},
      {"button", over_panel("button_fill")},
      {"buttonText", colour("text")},
      {"light", over_panel("row_fill")},
      {"midlight", over_panel("button_fill")},
      {"mid", over_panel("button_hover_fill")},
      {"dark", over_panel("strong_border")},
      {"shadow", QColor(0, 0, 0)},
      {"highlight", colour("accent")},
      {"highlightedText", colour("accent_text")},
      {"link", colour("accent")},
      {"toolTipBase", colour("card")},
      {"toolTipText", colour("text")},
  };
  for (const auto& [role, value] : roles) palette->setProperty(role, value);
}

void dress_drawn_dialog(QObject* popup, QQuickItem* popup_item, const Theme& theme) {
  set_dark_palette(popup, theme);
  // Qt 6.4 hands a popup's new palette on to few of the controls it already holds: each one is dressed,
  // and so is the filter box's drop-down list. Those made later (rows, crumbs) take it as they are made.
  find_item(popup_item, [&](QQuickItem* i) {
    if (i->inherits("QQuickControl") || i->inherits("QQuickLabel") || i->inherits("QQuickTextField")) {
      set_dark_palette(i, theme);
      if (QObject* list = i->property("popup").value<QObject*>(); list && list->inherits("QQuickPopup"))
        set_dark_palette(list, theme);
    }
    // The folder bar's frame has no colour of its own (white); its border and the marks between the
    // folders take the button colour, which would vanish on the dark.
    if (i->inherits("QQuickFolderBreadcrumbBar")) {
      if (QObject* frame = i->property("background").value<QObject*>())
        frame->setProperty("color", theme.property("background").value<QColor>());
      if (QObject* palette = i->property("palette").value<QObject*>())
        palette->setProperty("button", theme.property("text_faint").value<QColor>());
    }
    return false;
  });
}

// A line under the open dialog's field and buttons, where the dialog says what a typed path lacks while it
// stays open with it; none when the toolkit's footer is not the grid this expects. Made only with its sentence,
// so that a screen reader first meets it laid out (a node first seen without a size is given no place).
QObject* add_note(QQuickItem* field, const QString& sentence) {
  QQuickItem* grid = field->parentItem();
  QQmlEngine* engine = qmlEngine(field);
  if (!grid || !engine || !grid->inherits("QQuickGridLayout")) return nullptr;
  QQmlComponent component(engine);
  component.setData(
      "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\n"
      "Label { objectName: \"fileDialogNote\"; visible: text.length > 0; wrapMode: Text.Wrap;"
      " color: palette.brightText; Layout.row: 2; Layout.column: 0; Layout.columnSpan: 3; Layout.fillWidth: true;"
      " Layout.leftMargin: 20; Layout.rightMargin: 20;"
      " Accessible.name: text }\n",
      QUrl());
  // In the grid before it is complete, as a declared child would be: its layout and its accessible node come with it.
  QObject* made = component.beginCreate(qmlContext(field));
  auto* note = qobject_cast<QQuickItem*>(made);
  if (!note) {
    delete made;
    return nullptr;
  }
  note->setParent(grid);
  note->setParentItem(grid);
  note->setProperty("text", sentence);
  component.completeCreate();
  return note;
}

// Qt Quick's drawn dialog, when no platform dialog stood in for it: its file name field, its folder-up button
// and its rows have no accessible names, Return in the field does nothing and a typed path is not taken as one.
// The field is named after its caption and shown in the open dialog too, so a path can be typed there as well;
// Return presses the accept button, so a typed name is taken exactly as a click on it takes it. It is dressed
// in the window's dark colours, and made wide enough to show a proposed name whole.
TypedNameTaker* fit_drawn_dialog(QQuickWindow* window, bool save, const TypedPath& typed) {
  QQuickItem* root = window->contentItem();
  while (root && root->parentItem()) root = root->parentItem();
  QQuickItem* field =
      find_item(root, [](QQuickItem* i) { return i->objectName() == QLatin1String("fileNameTextField"); });
  if (!field) return nullptr;
  // The field, the breadcrumb bar and the buttons all hang below the dialog's own popup item.
  QQuickItem* popup = field;
  while (popup->parentItem() && !popup->inherits("QQuickPopupItem")) popup = popup->parentItem();
  QObject* drawn = popup->parent();
  if (!drawn || !drawn->inherits("QQuickPopup")) return nullptr;
  if (QQmlEngine* engine = qmlEngine(window))
    if (const Theme* theme = bound_to_engine<Theme>(engine, "Theme")) dress_drawn_dialog(drawn, popup, *theme);
  // At Qt's 600 px the field shows only the end of a dated backup name.
  const double room = window->width() - 2 * kDrawnDialogMargin;
  drawn->setProperty("width", std::max(drawn->property("width").toDouble(), std::min(kDrawnDialogWidth, room)));
  set_accessible_name(field, QStringLiteral("File name"));
  if (!save) {
    field->setVisible(true);
    if (QQuickItem* caption = find_item(popup, [](QQuickItem* i) {
          return i->inherits("QQuickLabel") && i->property("text").toString() == QLatin1String("File name");
        }))
      caption->setVisible(true);
  }
  if (QQuickItem* bar = find_item(popup, [](QQuickItem* i) { return i->inherits("QQuickFolderBreadcrumbBar"); }))
    set_accessible_name(bar->property("upButton").value<QQuickItem*>(), QStringLiteral("Parent folder"));
  if (QQuickItem* list =
          find_item(popup, [](QQuickItem* i) { return i->objectName() == QLatin1String("fileDialogListView"); }))
    if (auto* rows = list->property("contentItem").value<QQuickItem*>()) {
      auto* namer = new RowNamer(rows);
      QObject::connect(rows, SIGNAL(childrenChanged()), namer, SLOT(name_rows()));
      namer->name_rows();
    }
  const QString accept_label = save ? QStringLiteral("Save") : QStringLiteral("Open");
  QPointer<QQuickItem> accept = find_item(popup, [&](QQuickItem* i) {
    return i->inherits("QQuickAbstractButton") && i->property("text").toString() == accept_label;
  });
  if (!accept) return nullptr;
  // The button box acts on its buttons' clicked signal; Qt 6.4's buttons have no click() to call. In the save
  // dialog the toolkit's own handling of a left field comes first (it was connected first) and the taker mends
  // what it made of a path; the open dialog's would hand the toolkit a bare path it warns about, so there the
  // taker alone takes the field's text.
  if (!save) QObject::disconnect(field, SIGNAL(editingFinished()), nullptr, nullptr);
  auto* taker = new TypedNameTaker(field, drawn, accept, typed, !save);
  QObject::connect(drawn, SIGNAL(selectedFileChanged(QUrl)), taker, SLOT(chosen_elsewhere()));
  QObject::connect(field, SIGNAL(accepted()), taker, SLOT(returned()));
  QObject::connect(field, SIGNAL(editingFinished()), taker, SLOT(left()));
  QObject::connect(accept, SIGNAL(clicked()), taker, SLOT(accept_pressed()));
  return taker;
}

std::string quoted(const std::filesystem::path& path) { return "“" + path.string() + "”"; }

}  // namespace

std::string file_dialog_failure_text(const std::string& detail) {
  return "The file dialog could not open on this computer" + (detail.empty() ? std::string() : " (" + detail + ")") +
         ".";
}

std::filesystem::path typed_file_path(const std::string& typed, const std::filesystem::path& folder,
                                      const std::filesystem::path& home) {
  std::filesystem::path path;
  if (typed == "~")
    path = home;
  else if (typed.starts_with("~/"))
    path = home / typed.substr(2);
  else if (typed.starts_with('/'))
    path = typed;
  else
    path = folder / typed;
  return path.lexically_normal();
}

std::optional<std::string> missing_folder_text(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return std::nullopt;
  return "the folder " + quoted(folder) + " does not exist";
}

std::optional<std::filesystem::path> chosen_file_path(const QUrl& url) {
  if (url.isLocalFile()) return std::filesystem::path(url.toLocalFile().toStdString());
  // Qt Quick's drawn save dialog hands back a typed name as a bare path, without the file scheme.
  if (url.scheme().isEmpty() && !url.path().isEmpty() && QDir::isAbsolutePath(url.path()))
    return std::filesystem::path(url.path().toStdString());
  return std::nullopt;
}

void FileDialogRelay::accepted() {
  std::optional<std::filesystem::path> chosen =
      typed_ && *typed_ ? **typed_ : chosen_file_path(dialog_ ? dialog_->property("selectedFile").toUrl() : QUrl());
  // A path typed into the open dialog may name nothing: say so rather than hand on a file that is not there.
  std::error_code ec;
  if (!save_ && chosen && !std::filesystem::is_regular_file(*chosen, ec))
    return finish(std::unexpected(missing_file_sentence(*chosen)));
  finish(chosen);
}

std::string missing_file_sentence(const std::filesystem::path& file) {
  std::string why = missing_folder_text(file).value_or("there is no file " + quoted(file));
  why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
  return why + ".";
}

void TypedNameTaker::returned() {
  // Return first ends the editing: the path was taken then, and the field has gone on to show its file's name.
  const QString text = field_ ? field_->property("text").toString() : QString();
  if (!*typed_ || text != QString::fromStdString((*typed_)->filename().string())) take(text);
  if (button_) QMetaObject::invokeMethod(button_, "clicked");
}

void TypedNameTaker::left() {
  if (!drawn_) return;
  if (open_) {
    // Once a path is taken the field shows only its file's name, and is left again as the dialog closes.
    const QString text = field_ ? field_->property("text").toString() : QString();
    if (*typed_ && text == QString::fromStdString((*typed_)->filename().string())) return;
    const QUrl chosen = drawn_->property("selectedFile").toUrl();
    if (!chosen.isEmpty() && text == chosen.fileName()) return;
    take(text);
    return;
  }
  // The toolkit has made the typed text the bare path "<folder>/<typed>"; a chosen row is a file address.
  const QUrl chosen = drawn_->property("selectedFile").toUrl();
  if (chosen.isEmpty() || !chosen.scheme().isEmpty()) return;
  const QString prefix = drawn_->property("currentFolder").toUrl().path() + u'/';
  const QString path = chosen.path();
  take(path.startsWith(prefix) ? path.mid(prefix.size()) : path);
}

void TypedNameTaker::take(const QString& typed) {
  if (!drawn_ || typed.trimmed().isEmpty()) return;
  say(QString());
  const std::filesystem::path folder = drawn_->property("currentFolder").toUrl().toLocalFile().toStdString();
  const std::filesystem::path path =
      typed_file_path(typed.toStdString(), folder, std::filesystem::path(QDir::homePath().toStdString()));
  std::error_code ec;
  if (open_ && !std::filesystem::exists(path, ec)) {
    // No choice on the toolkit's side, so it neither warns nor accepts another file; the button stays ready.
    drawn_->setProperty("selectedFile", QUrl());
    *typed_ = path;
    if (button_) button_->setProperty("enabled", true);
    return;
  }
  *typed_ = path;
  // A file address: the toolkit then opens a typed folder instead of accepting it, as it does a chosen one.
  drawn_->setProperty("selectedFile", local_url(path));
}

bool TypedNameTaker::names_nothing_here() const {
  std::error_code ec;
  return open_ && *typed_ && !std::filesystem::exists(**typed_, ec);
}

void TypedNameTaker::accept_pressed() {
  if (!names_nothing_here()) return;
  say(QString::fromStdString(missing_file_sentence(**typed_)));
  if (!note_) emit names_nothing();
}

void TypedNameTaker::chosen_elsewhere() {
  if (drawn_ && *typed_ && drawn_->property("selectedFile").toUrl() != local_url(**typed_)) {
    typed_->reset();
    say(QString());
  }
}

void TypedNameTaker::say(const QString& sentence) {
  if (note_) {
    if (note_->property("text").toString() == sentence) return;
    note_->deleteLater();
    note_ = nullptr;
  }
  if (sentence.isEmpty() || !open_) return;
  if (auto* field = qobject_cast<QQuickItem*>(field_.data())) note_ = add_note(field, sentence);
}

void RowNamer::name_rows() {
  auto* rows = qobject_cast<QQuickItem*>(rows_.data());
  if (!rows) return;
  for (QQuickItem* row : rows->childItems()) {
    if (!row->property("fileName").isValid()) continue;
    set_accessible_name(row, row->property("fileName").toString());
    // A row kept while the folder is read again may show another file.
    QObject::connect(row, SIGNAL(fileNameChanged()), this, SLOT(name_sender()), Qt::UniqueConnection);
  }
}

void RowNamer::name_sender() {
  if (auto* row = qobject_cast<QQuickItem*>(sender())) set_accessible_name(row, row->property("fileName").toString());
}

void FileDialogRelay::rejected() { finish(std::nullopt); }

void FileDialogRelay::finish(FileAnswer answer) {
  if (dialog_) dialog_->deleteLater();
  if (auto done = std::exchange(done_, nullptr)) done(std::move(answer));
}

void ask_file(WindowScreen& window, const FileDialogAsk& ask, FileAnswerDone done) {
  QQuickWindow* parent = native_window_of(window);
  QQmlEngine* engine = parent ? qmlEngine(parent) : nullptr;
  if (!engine) return done(std::unexpected(file_dialog_failure_text("")));
  QStringList warnings;
  QObject* dialog = nullptr;
  {
    Listening listening(warnings);
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog {}\n", QUrl());
    dialog = component.create();
    if (!dialog) return done(std::unexpected(file_dialog_failure_text(detail_of(warnings, component.errorString()))));
    dialog->setParent(parent);
    dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(parent)));
    // A dialog without a title of its own takes the one a desktop gives it, so it is never nameless.
    const std::string title = !ask.title.empty() ? ask.title : ask.save ? "Save As" : "Open";
    dialog->setProperty("title", QString::fromStdString(title));
    // FileDialog.OpenFile is 0 and FileDialog.SaveFile 2.
    dialog->setProperty("fileMode", ask.save ? 2 : 0);
    // The drawn dialog says "Open" in both modes unless told.
    if (ask.save) dialog->setProperty("acceptLabel", QStringLiteral("Save"));
    QStringList filters;
    for (const std::string& f : ask.name_filters) filters << QString::fromStdString(f);
    if (!filters.isEmpty()) dialog->setProperty("nameFilters", filters);
    const std::filesystem::path folder =
        ask.start_folder ? *ask.start_folder : std::filesystem::path(QDir::homePath().toStdString());
    dialog->setProperty("currentFolder", local_url(folder));
    if (ask.save && !ask.proposed_name.empty())
      dialog->setProperty("selectedFile", local_url(folder / ask.proposed_name));
    QMetaObject::invokeMethod(dialog, "open");
  }
  const auto typed = std::make_shared<std::optional<std::filesystem::path>>();
  TypedNameTaker* taker = fit_drawn_dialog(parent, ask.save, typed);
  // Neither the platform nor Qt Quick could make one: the dialog stays hidden and says so only in a warning.
  if (!dialog->property("visible").toBool()) {
    dialog->deleteLater();
    return done(std::unexpected(file_dialog_failure_text(detail_of(warnings, QString()))));
  }
  // Counted open while it is up, so that what lies under it is covered for a screen reader.
  window.set_file_dialogs_open(window.get_file_dialogs_open() + 1);
  auto* relay = new FileDialogRelay(
      dialog, ask.save, typed, [weak = WeakScreens(window), done = std::move(done)](FileAnswer answer) {
        weak.run([](const ScreenSet<WindowScreen>& s) {
          s.window.set_file_dialogs_open(std::max(0, s.window.get_file_dialogs_open() - 1));
        });
        done(std::move(answer));
      });
  QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(accepted()));
  QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(rejected()));
  // The relay says what the typed path lacks, as it does for one the toolkit accepted.
  if (taker) QObject::connect(taker, SIGNAL(names_nothing()), relay, SLOT(accepted()));
}

}  // namespace kr
