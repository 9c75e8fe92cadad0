import QtQuick
import Korvante

// The "Name (optional)" field of the add-playlist form; its text is the form's `playlist_name`.
TextField {
    id: field
    property string playlist_name
    signal name_edited(string name)

    label: "Name (optional)"
    placeholder: "For example: Home"
    text: playlist_name
    onText_edited: name => field.name_edited(name)
}
