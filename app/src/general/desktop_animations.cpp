/*
 * Asks the platform for its animation setting and answers true whenever that setting cannot be
 * read.
 */
#include "general/desktop_animations.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <gio/gio.h>
#endif

namespace kr {

bool desktop_animations_enabled() {
#ifdef _WIN32
  BOOL on = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
  return on != FALSE;
#else
  constexpr const char* kSchema = "org.gnome.desktop.interface";
  constexpr const char* kKey = "enable-animations";
  // GLib aborts the program when g_settings_new names a schema that is not installed or a read
  // names a missing key, so both are looked up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return true;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (!schema) return true;
  const bool has_key = g_settings_schema_has_key(schema, kKey);
  g_settings_schema_unref(schema);
  if (!has_key) return true;
  GSettings* settings = g_settings_new(kSchema);
  const bool on = g_settings_get_boolean(settings, kKey);
  g_object_unref(settings);
  return on;
#endif
}

}  // namespace kr
