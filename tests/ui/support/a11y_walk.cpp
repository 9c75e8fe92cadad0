/*
 * Flattens a window's accessibility tree into a list of plain records and checks that list against
 * the rows of tab-separated tables. A comparison reads the tables, walks the window once, resolves
 * each row's selector to elements and asks why each of them fails the row, where an empty answer
 * means it fits. The records keep raw pointers to the live objects, because bound names are
 * evaluated in QML only when compared, so the window must outlive them. Selected elements are
 * pointers into the list, which must stay in place while they are used.
 */
#include "a11y_walk.h"

#include <gtest/gtest.h>

#include <QAccessibleInterface>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace kr::test {
namespace {

// Walks the visual parents and prepends, so the outermost name comes first and unnamed items leave
// no gap. An object that is not a QQuickItem adds just its own name. An item ok inside panel in a
// window named main gives main/panel/ok.
QString path_of(QObject* object, QWindow* window) {
  QStringList names;
  auto* item = qobject_cast<QQuickItem*>(object);
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->objectName().isEmpty()) names.prepend(i->objectName());
  if (!item && object && !object->objectName().isEmpty()) names.prepend(object->objectName());
  if (window && !window->objectName().isEmpty() && object != window) names.prepend(window->objectName());
  return names.join('/');
}

// Falls back to the nearest named visual ancestor, which is also the name path_of puts last for
// such an item. Empty when there is none.
QString own_name(QObject* object) {
  for (auto* i = qobject_cast<QQuickItem*>(object); i; i = i->parentItem())
    if (!i->objectName().isEmpty()) return i->objectName();
  return object ? object->objectName() : QString();
}

// A bound part: the QML expression's value in the element's own context.
std::optional<QString> evaluate(QObject* object, const QString& expression, QString* error) {
  QQmlContext* context = object ? qmlContext(object) : nullptr;
  if (!context) {
    *error = "no QML context to read " + expression;
    return std::nullopt;
  }
  QQmlExpression e(context, object, expression);
  bool undefined = false;
  // An undefined result counts as a failure, since toString would turn it into an empty string
  // that passes for a real empty name.
  const QVariant v = e.evaluate(&undefined);
  if (e.hasError() || undefined) {
    *error = "cannot read " + expression + (e.hasError() ? ": " + e.error().description() : QString());
    return std::nullopt;
  }
  return v.toString();
}

// The name a row expects of one element, its bound parts read from that element.
std::optional<QString> expected_name(const A11yRow& row, QObject* object, QString* error) {
  if (row.name == "\"\"") return QString();
  if (row.name.startsWith('=')) return evaluate(object, row.name.mid(1), error);
  QString out;
  qsizetype at = 0;
  // Takes literal text and evaluated parts in turn. For Page {index + 1} of {count} with index 0
  // and count 3, open is 5 and close is 15, so the first round adds "Page " and "1" and continues
  // at 16; the second adds " of " and "3".
  while (at < row.name.size()) {
    const qsizetype open = row.name.indexOf('{', at);
    const qsizetype close = open < 0 ? -1 : row.name.indexOf('}', open);
    // Without another complete pair of braces the rest is literal, a lone opening brace included.
    // The first closing brace ends an expression, so an expression cannot contain one.
    if (open < 0 || close < 0) {
      out += row.name.mid(at);
      break;
    }
    out += row.name.mid(at, open - at);
    auto part = evaluate(object, row.name.mid(open + 1, close - open - 1), error);
    if (!part) return std::nullopt;
    out += *part;
    at = close + 1;
  }
  return out;
}

// These spellings must stay equal to what atspi_role_name returns, or the role silently drops out
// of the check for unnamed elements.
bool is_named_role(const QString& role) {
  return role == "push button" || role == "check box" || role == "text" || role == "password text";
}

QString describe(const A11yElement& e) {
  QString line = e.path + "  " + e.role + " \"" + e.name + "\"";
  if (!e.value.isEmpty()) line += " value \"" + e.value + "\"";
  if (e.checkable) line += e.checked ? " [checked]" : " [unchecked]";
  if (e.invisible) line += " [invisible]";
  line += QString(" @ %1,%2,%3,%4").arg(e.rect.x()).arg(e.rect.y()).arg(e.rect.width()).arg(e.rect.height());
  return line;
}

// A secret field's readable text: nothing, or mask characters only.
bool is_masked(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return QStringLiteral("\u25CF\u2022*").contains(c); });
}

QString where(const A11yRow& row) { return row.table + ".tsv:" + QString::number(row.line) + ": "; }

// Why one element does not meet a row, or nothing when it does.
QString mismatch(const A11yRow& row, const A11yElement& e) {
  if (e.invisible) return "it is hidden";
  if (e.role != row.role) return "its role is " + e.role;
  QString error;
  const auto name = expected_name(row, e.object, &error);
  if (!name) return error;
  if (e.name != *name) return "its name is \"" + e.name + "\", not \"" + *name + "\"";
  if (row.checked) {
    if (!e.checkable) return "it is not checkable";
    if (e.checked != *row.checked) return e.checked ? "it is checked" : "it is not checked";
  }
  if (row.secret && !is_masked(e.value)) return "its text \"" + e.value + "\" is not masked";
  // Accessible rectangles come in whole pixels, so half a pixel either way is allowed: a row with
  // x 10.5 accepts elements at 10 and at 11, one with x 10 accepts 10 alone.
  if (row.rect &&
      (std::abs(e.rect.x() - row.rect->x()) > 0.5 || std::abs(e.rect.y() - row.rect->y()) > 0.5 ||
       std::abs(e.rect.width() - row.rect->width()) > 0.5 || std::abs(e.rect.height() - row.rect->height()) > 0.5))
    return QString("it is at %1,%2,%3,%4").arg(e.rect.x()).arg(e.rect.y()).arg(e.rect.width()).arg(e.rect.height());
  return {};
}

}  // namespace

QString atspi_role_name(QAccessible::Role role, const QAccessible::State& state) {
  static const std::map<QAccessible::Role, const char*> names = {
      {QAccessible::Window, "frame"},        {QAccessible::Dialog, "dialog"},
      {QAccessible::Client, "filler"},       {QAccessible::Pane, "panel"},
      {QAccessible::Grouping, "panel"},      {QAccessible::Button, "push button"},
      {QAccessible::CheckBox, "check box"},  {QAccessible::RadioButton, "radio button"},
      {QAccessible::StaticText, "label"},    {QAccessible::EditableText, "text"},
      {QAccessible::List, "list"},           {QAccessible::ListItem, "list item"},
      {QAccessible::Graphic, "image"},       {QAccessible::Heading, "heading"},
      {QAccessible::MenuBar, "menu bar"},    {QAccessible::PopupMenu, "menu"},
      {QAccessible::MenuItem, "menu item"},  {QAccessible::ProgressBar, "progress bar"},
      {QAccessible::Slider, "slider"},       {QAccessible::ScrollBar, "scroll bar"},
      {QAccessible::Link, "link"},           {QAccessible::ToolTip, "tool tip"},
      {QAccessible::Separator, "separator"}, {QAccessible::ComboBox, "combo box"},
  };
  // Password fields share the EditableText role with plain inputs, so the state is tested before
  // the map is consulted.
  if (role == QAccessible::EditableText && state.passwordEdit) return "password text";
  const auto it = names.find(role);
  return it != names.end() ? QString(it->second) : QString("role %1").arg(int(role));
}

std::vector<A11yElement> walk_accessible(QWindow* window) {
  QAccessible::setActive(true);
  std::vector<A11yElement> out;
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  // Records a child before descending into it, so parents precede their descendants. A
  // std::function captured by reference lets the lambda call itself. The window is the starting
  // point and gets no record of its own.
  std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* iface) {
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      // Skipping an invalid child skips its subtree too, whereas an invisible child is kept,
      // flagged and still descended into.
      if (!child || !child->isValid()) continue;
      const QAccessible::State state = child->state();
      A11yElement e;
      e.object = child->object();
      e.path = path_of(e.object, window);
      e.role = atspi_role_name(child->role(), state);
      e.name = child->text(QAccessible::Name);
      e.description = child->text(QAccessible::Description);
      if (QAccessibleTextInterface* text = child->textInterface())
        e.value = text->text(0, text->characterCount());
      else if (QAccessibleValueInterface* value = child->valueInterface())
        e.value = value->currentValue().toString();
      else
        e.value = child->text(QAccessible::Value);
      e.checkable = state.checkable;
      e.checked = state.checked;
      e.enabled = !state.disabled;
      e.read_only = state.readOnly;
      e.invisible = state.invisible;
      // QAccessible reports screen coordinates. With the window's origin at 100,50, an element at
      // 130,90 is recorded at 30,40.
      e.rect = QRectF(child->rect()).translated(-origin);
      out.push_back(e);
      visit(child);
    }
  };
  if (QAccessibleInterface* w = QAccessible::queryAccessibleInterface(window)) visit(w);
  return out;
}

std::vector<A11yRow> read_a11y_table(const QString& table) {
  std::vector<A11yRow> rows;
  QFile file(QStringLiteral(KR_A11Y_TABLE_DIR "/") + table + ".tsv");
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    // Marks the test as failed without stopping it, so the caller goes on with an empty list.
    ADD_FAILURE() << "no table " << file.fileName().toStdString();
    return rows;
  }
  QTextStream in(&file);
  in.setEncoding(QStringConverter::Utf8);
  int line_no = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    ++line_no;
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split('\t');
    // QStringList::value gives an empty string past the end, so a short line gets as far as the
    // check below. The name is not trimmed: spaces around it count.
    A11yRow row{table, line_no, f.value(0).trimmed(), f.value(1).trimmed(), f.value(2)};
    const QString checked = f.value(3).trimmed();
    if (checked == "checked" || checked == "unchecked") row.checked = checked == "checked";
    row.secret = f.value(4).trimmed() == "secret";
    const QStringList r = f.value(5).trimmed().split(',');
    if (r.size() == 4) row.rect = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble());
    // An empty field and "-" both mean no expectation, and other text that set no value is an
    // error. So "yes" in the check column, or "10,20,30" as a rectangle, rejects the line instead
    // of quietly dropping the expectation.
    const bool bad_checked = !checked.isEmpty() && checked != "-" && !row.checked;
    const bool bad_secret = !f.value(4).trimmed().isEmpty() && f.value(4).trimmed() != "-" && !row.secret;
    if (f.size() < 3 || row.selector.isEmpty() || row.role.isEmpty() || row.name.isEmpty() || bad_checked ||
        bad_secret || (f.size() > 5 && !f[5].trimmed().isEmpty() && !row.rect)) {
      ADD_FAILURE() << table.toStdString() << ".tsv:" << line_no
                    << ": expected selector, role, name[, checked|unchecked|-[, secret|-[, x,y,w,h]]]";
      continue;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<const A11yElement*> select(const std::vector<A11yElement>& elements, const QString& selector) {
  const QStringList want = selector.split('/');
  std::vector<const A11yElement*> out;
  for (const A11yElement& e : elements) {
    if (own_name(e.object) != want.last()) continue;
    // The other names in order along the path, before the element's own.
    const QStringList have = e.path.split('/');
    // Takes the earliest fit for each name. In main/panel/row/ok, the selector panel/ok finds
    // panel at index 1 and matches; row/panel/ok finds row at index 2, has no panel left before
    // the final name, and fails.
    qsizetype at = 0;
    bool all = true;
    for (qsizetype i = 0; i + 1 < want.size() && all; ++i) {
      while (at < have.size() - 1 && have[at] != want[i]) ++at;
      all = at < have.size() - 1;
      ++at;
    }
    if (all) out.push_back(&e);
  }
  return out;
}

// One matching element is enough to meet a row, and the reasons of the others are then dropped. If
// none matches, their reasons are joined into one failure.
QStringList compare_with_tables(const std::vector<A11yElement>& elements, const std::vector<A11yRow>& rows) {
  QStringList failures;
  std::vector<const A11yElement*> allowed_unnamed;
  for (const A11yRow& row : rows) {
    const auto found = select(elements, row.selector);
    if (found.empty()) {
      failures << where(row) + row.selector + ": no such element";
      continue;
    }
    QStringList why;
    bool met = false;
    for (const A11yElement* e : found) {
      const QString reason = mismatch(row, *e);
      if (reason.isEmpty()) {
        met = true;
        // Permission to be unnamed goes to single elements, and only when the row writes two
        // quotes and its other expectations hold as well.
        if (row.name == "\"\"") allowed_unnamed.push_back(e);
      } else {
        why << reason;
      }
    }
    if (!met) failures << where(row) + row.selector + ": " + why.join("; ");
  }
  for (const A11yElement& e : elements) {
    if (e.invisible || !is_named_role(e.role) || !e.name.isEmpty()) continue;
    // Comparing addresses works because select returns pointers into this same vector.
    if (std::find(allowed_unnamed.begin(), allowed_unnamed.end(), &e) == allowed_unnamed.end())
      failures << "a " + e.role + " without a name: " + describe(e);
  }
  return failures;
}

QStringList compare_hidden(const std::vector<A11yElement>& elements, const std::vector<A11yRow>& rows) {
  QStringList failures;
  for (const A11yRow& row : rows)
    for (const A11yElement* e : select(elements, row.selector))
      if (mismatch(row, *e).isEmpty()) failures << where(row) + row.selector + ": shown, though it is covered";
  return failures;
}

QStringList compare_with_tables(QWindow* window, const QStringList& tables) {
  std::vector<A11yRow> rows;
  std::vector<A11yRow> hidden;
  for (const QString& t : tables) {
    const bool covered = t.startsWith('!');
    auto more = read_a11y_table(covered ? t.mid(1) : t);
    (covered ? hidden : rows).insert((covered ? hidden : rows).end(), more.begin(), more.end());
  }
  const auto elements = walk_accessible(window);
  QStringList failures = compare_with_tables(elements, rows) + compare_hidden(elements, hidden);
  // The dump is added only after a failure, as it would otherwise make the list non-empty for a
  // window that matches.
  if (!failures.isEmpty()) failures << "the tree:\n" + dump(elements);
  return failures;
}

// Invisible elements are searched too. The secret must not be empty, because every string contains
// the empty string and each element would be reported.
QStringList secret_leaks(const std::vector<A11yElement>& elements, const QString& secret) {
  QStringList out;
  for (const A11yElement& e : elements)
    if (e.name.contains(secret) || e.description.contains(secret) || e.value.contains(secret))
      out << "the secret is readable at " + describe(e);
  return out;
}

QString short_selector(const std::vector<A11yElement>& elements, const A11yElement& e) {
  const QStringList names = e.path.split('/');
  const QString own = own_name(e.object);
  // The fewest names from the inside out that name this element and no other.
  for (qsizetype k = 1; k <= names.size(); ++k) {
    // With two items named ok under row1 and row2, the tail ok selects both, so the next round
    // tries row1/ok and stops there.
    QStringList tail = names.mid(names.size() - k);
    if (tail.last() != own) tail.append(own);
    const QString selector = tail.join('/');
    if (select(elements, selector).size() == 1) return selector;
  }
  // Reached when no tail is unique, as for unnamed siblings under one named parent. The path then
  // does not single out the element.
  return e.path;
}

QString dump(const std::vector<A11yElement>& elements) {
  QStringList lines;
  for (const A11yElement& e : elements) {
    QString line = short_selector(elements, e) + '\t' + e.role + '\t' + (e.name.isEmpty() ? "\"\"" : e.name);
    if (e.checkable) line += e.checked ? "\tchecked" : "\tunchecked";
    // read_a11y_table takes # as a comment only at the start of a line, so these trailing notes
    // must be cut from a line that becomes a row.
    if (!e.value.isEmpty()) line += "\t# value \"" + e.value + '"';
    if (e.invisible) line += "\t# hidden";
    line += QString("\t# @ %1,%2,%3,%4").arg(e.rect.x()).arg(e.rect.y()).arg(e.rect.width()).arg(e.rect.height());
    lines << line;
  }
  return lines.join('\n');
}

}  // namespace kr::test
