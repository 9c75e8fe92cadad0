#pragma once
// Whether the desktop asks for animations: Windows' client-area animation switch; on Linux GNOME's
// `enable-animations` when its schema is installed, else on.

namespace kr {

bool desktop_animations_enabled();

}  // namespace kr
