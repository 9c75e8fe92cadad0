import QtQuick
import Korvante

// Section 2 of the settings page, "Parental control": without a PIN, what it is for and "Create a PIN";
// with one, its actions, the two protections and the unlock time. The hint on locks ends both. The page
// gives it the section width and shows it at its implicitHeight.
Item {
    id: section
    objectName: "parental_settings"
    implicitHeight: box.height

    Column {
        id: box
        objectName: "parental_box"
        width: section.width
        spacing: 12

        Loader {
            objectName: "parental_intro"
            active: !MainWindow.has_parental_pin
            visible: active
            width: box.width
            sourceComponent: ParentalIntroHint {}
        }
        Loader {
            objectName: "create_pin_block"
            active: !MainWindow.has_parental_pin
            visible: active
            width: box.width
            sourceComponent: CreatePinButton {}
        }
        Loader {
            objectName: "pin_actions"
            active: MainWindow.has_parental_pin
            visible: active
            width: box.width
            sourceComponent: PinActions {}
        }
        Loader {
            objectName: "pin_for_settings"
            active: MainWindow.has_parental_pin
            visible: active
            width: box.width
            sourceComponent: PinForSettingsToggle {}
        }
        Loader {
            objectName: "pin_for_playlists"
            active: MainWindow.has_parental_pin
            visible: active
            width: box.width
            sourceComponent: PinForPlaylistsToggle {}
        }
        Loader {
            objectName: "unlock_duration"
            active: MainWindow.has_parental_pin
            visible: active
            width: box.width
            sourceComponent: UnlockDurationChoice {}
        }
        Text {
            objectName: "lock_hint"
            width: box.width
            text: "Lock a channel with the lock button on its picture (Live page), or a whole group with Lock group above its list. Locks belong to the profile watching."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(13 * Theme.scale)
            color: Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
