import QtQuick
import Korvante

// The text of one of a recording row's text buttons; present only while the button has a label.
PillLabel {}
