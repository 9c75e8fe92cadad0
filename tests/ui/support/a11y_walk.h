#pragma once
// The accessibility tree of a loaded window, walked in-process through QAccessible as the platform bridge
// walks it, and compared with a screen's table (tests/ui/a11y/<screen>.tsv). The tables are shared with
// the whole-program walk over AT-SPI (tests/ui/a11y/walk.py), so roles are written as AT-SPI names.
//
// A table row, tab-separated: selector, role, name[, checked[, secret[, rect]]].
// - selector: objectNames from the outside in, "/"-joined; each is an item of the element's chain of
//   ancestors (not necessarily the next), the last names the element itself or, when it has none, its
//   nearest named ancestor (a Loader names what it holds).
// - name: the literal accessible name ("" for none); `=EXPR` for a name bound to EXPR, and `{EXPR}`
//   inside a literal for a bound part. EXPR is QML, read in the element's own context (`text`,
//   `MainWindow.clock_time_text`); over AT-SPI a bound part matches any text.
// - checked: "checked" or "unchecked" for check boxes, "-" or empty otherwise.
// - secret: "secret" for a field whose typed text must never be readable: its text reads as nothing or
//   as mask characters.
// - rect: "x,y,w,h" relative to the window, when the screen's geometry fixes the element's place.

#include <QAccessible>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QObject;
class QWindow;

namespace kr::test {

struct A11yElement {
  QString path;  // the objectNames of the window, the element's named ancestors and the element, "/"-joined
  QString role;  // as AT-SPI names it
  QString name;
  QString description;
  QString value;  // an editable text's text, or the value interface's current value
  bool checkable = false;
  bool checked = false;
  bool enabled = true;
  bool read_only = false;
  bool invisible = false;
  QRectF rect;  // relative to the window
  QObject* object = nullptr;
};

struct A11yRow {
  QString table;
  int line = 0;
  QString selector;
  QString role;
  QString name;  // as written: literal, `=EXPR` or with `{EXPR}` parts
  std::optional<bool> checked;
  bool secret = false;
  std::optional<QRectF> rect;
};

// Qt's role and state as the AT-SPI bridge presents them ("push button", "check box", "password text" …).
QString atspi_role_name(QAccessible::Role role, const QAccessible::State& state);

// Every element under the window, depth first (switches the accessibility layer on first).
std::vector<A11yElement> walk_accessible(QWindow* window);

// The rows of tests/ui/a11y/<table>.tsv; fails the test on a malformed line.
std::vector<A11yRow> read_a11y_table(const QString& table);

// The elements a row's selector names.
std::vector<const A11yElement*> select(const std::vector<A11yElement>& elements, const QString& selector);

// What differs between the window and the tables: a row whose selector names no visible element with the
// row's role, name, check state, masking or rectangle; and a push button, check box or text input without
// a name that no row allows.
QStringList compare_with_tables(const std::vector<A11yElement>& elements, const std::vector<A11yRow>& rows);
// What a covered screen still shows: a row of it whose selector names a visible element that meets it.
QStringList compare_hidden(const std::vector<A11yElement>& elements, const std::vector<A11yRow>& rows);
// A table named "!name" is a covered screen: none of its rows may be shown.
QStringList compare_with_tables(QWindow* window, const QStringList& tables);

// Elements whose name, description or value holds `secret`.
QStringList secret_leaks(const std::vector<A11yElement>& elements, const QString& secret);

// One line per element, for failure messages and for writing a new table.
QString dump(const std::vector<A11yElement>& elements);

}  // namespace kr::test
