import QtQuick
import Korvante

// The "Add profile" tile's mark: a faint circle with a plus in it.
Rectangle {
    x: 6
    y: 6
    width: 108
    height: 108
    radius: 54
    color: Theme.row_fill
    border.width: 1
    border.color: Theme.strong_border
    Accessible.ignored: true

    StrokeIcon {
        objectName: "plus"
        x: 37
        y: 37
        width: 34
        height: 34
        tint: Theme.text_secondary
        path: IconPaths.plus
    }
}
