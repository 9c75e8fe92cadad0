import QtQuick
import Korvante

// The faint coloured halo behind a page's heading; users place it partly outside the page.
HaloItem {
    tint: "#00000000"
    Accessible.ignored: true
}
