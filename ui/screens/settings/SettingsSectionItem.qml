import QtQuick
import Korvante

// One entry of the settings section list: the shared side-list entry with the section's name, marked
// while its section is the one shown. A click only asks for the section; the application writes the index.
ListEntry {
    id: section_entry
    required property int index
    required property string name

    objectName: "settings_entry_" + index
    height: 36
    entry.label: name
    entry.count: ""
    entry.selected: MainWindow.settings_section_index === index
    onClicked: MainWindow.invoke_choose_settings_section(index)
}
