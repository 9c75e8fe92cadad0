import QtQuick
import Korvante

// The rating chips of the selected title: the gold star with the rating and "/ 10", then the outlined
// age chip, each only while its text is there.
Item {
    id: block
    readonly property string rating: MainWindow.vod_detail_record.rating
    readonly property string age_rating: MainWindow.vod_detail_record.age_rating

    height: 32
    implicitWidth: (rating_chip.active ? rating_chip.width : 0) + (age_chip.active ? age_chip.width : 0)
                   + (rating_chip.active && age_chip.active ? 8 : 0)
    Accessible.ignored: true

    Loader {
        id: rating_chip
        objectName: "rating_chip"
        active: block.rating !== ""
        visible: active
        x: 0
        width: item ? item.width : 0
        sourceComponent: Rectangle {
            width: 15 + 6 + value.implicitWidth + 6 + scale_text.implicitWidth + 30
            height: 32
            radius: 16
            color: "#1FFFD230"
            Accessible.ignored: true
            StrokeIcon {
                objectName: "rating_star"
                x: 12
                y: 8.5
                width: 15
                height: 15
                path: "M12 3L14.7 8.6L20.8 9.5L16.4 13.8L17.4 19.9L12 17L6.6 19.9L7.6 13.8L3.2 9.5L9.3 8.6Z"
                tint: Theme.highlight
                filled: true
            }
            Text {
                id: value
                objectName: "rating_value"
                x: 12 + 15 + 6
                width: implicitWidth
                height: 32
                text: block.rating
                color: Theme.highlight
                font.pointSize: TextSize.points(15 * Theme.scale)
                font.weight: 700
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: scale_text
                objectName: "rating_scale"
                x: value.x + value.width + 6
                width: implicitWidth
                height: 32
                text: "/ 10"
                color: Theme.text_muted
                font.pointSize: TextSize.points(12 * Theme.scale)
                font.weight: 500
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Loader {
        id: age_chip
        objectName: "age_chip"
        active: block.age_rating !== ""
        visible: active
        x: rating_chip.active ? rating_chip.width + 8 : 0
        width: item ? item.width : 0
        sourceComponent: Rectangle {
            width: age.implicitWidth + 20
            height: 32
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Theme.strong_border
            Accessible.ignored: true
            Text {
                id: age
                objectName: "age_text"
                x: 10
                y: (32 - implicitHeight) / 2
                text: block.age_rating
                color: Theme.text_secondary
                font.pointSize: TextSize.points(12 * Theme.scale)
                font.weight: 700
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
