import QtQuick
import Korvante

// The text of a grey pill of the card; present only while the pill has a text.
PillLabel {}
