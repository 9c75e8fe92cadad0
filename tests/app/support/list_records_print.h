/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, so they stay in the
 * records' own namespace and have to be visible where a comparison of the records is compiled.
 * Without them a failed comparison would fall back to GoogleTest's generic output, typically raw
 * bytes, instead of the texts.
 */
#pragma once
// Readable failure messages for the list row records.

#include <ostream>

#include "component_records.h"
#include "list_records.h"

namespace kr {

inline void PrintTo(const ListEntryData& r, std::ostream* os) {
  *os << "{'" << r.count.toStdString() << "', '" << r.label.toStdString() << "', " << r.selected << "}";
}
inline void PrintTo(const HiddenRowData& r, std::ostream* os) {
  *os << "{'" << r.label.toStdString() << "', '" << r.name.toStdString() << "', '" << r.ref.toStdString() << "', "
      << r.is_group << "}";
}
inline void PrintTo(const PlaylistRowData& r, std::ostream* os) {
  *os << "{'" << r.detail.toStdString() << "', '" << r.error.toStdString() << "', '" << r.kind_label.toStdString()
      << "', '" << r.name.toStdString() << "'}";
}
inline void PrintTo(const PickerRowData& r, std::ostream* os) {
  *os << "{'" << r.group.toStdString() << "', '" << r.name.toStdString() << "', '" << r.number.toStdString() << "'}";
}

}  // namespace kr
