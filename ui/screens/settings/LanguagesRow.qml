import QtQuick
import Korvante

// The languages field of the Playback section with its "Save" pill at the bottom right. Typing writes
// `audio_lang_text` at once; "Save" hands that text, as typed, to the application.
Item {
    id: row
    readonly property real pill_width: save.implicitWidth
    implicitHeight: Math.max(field.implicitHeight, 44)
    height: implicitHeight

    TextField {
        id: field
        objectName: "languages_field"
        x: 0
        y: 0
        width: Math.max(0, row.width - 10 - row.pill_width)
        height: row.height
        label: "Preferred languages for sound and subtitles"
        placeholder: "Codes such as ar, fr, en"
        text: MainWindow.audio_lang_text
        onText_edited: typed => MainWindow.audio_lang_text = typed
    }
    PillButton {
        activeFocusOnTab: true
        id: save
        objectName: "languages_save"
        x: row.width - width
        y: Math.max(row.height - 44, 0)
        width: implicitWidth
        height: 44
        text: "Save"
        caption: "Save"
        settings_shape: true
        onClicked: MainWindow.invoke_save_audio_languages(MainWindow.audio_lang_text)
    }
}
