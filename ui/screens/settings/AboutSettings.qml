import QtQuick
import Korvante

// Section 11 of the settings page, "About": the product beside its mark, the facts the application
// writes into `about_text`, the diagnostic report, and what the program is made with.
Item {
    id: section
    objectName: "about_settings"
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: section.width
        spacing: 16

        Item {
            objectName: "brand_row"
            width: column.width
            height: Math.max(logo.height, names.implicitHeight)
            BrandLogo {
                id: logo
                size: 52
                x: 0
                y: 0
            }
            Column {
                id: names
                x: 70
                y: (parent.height - implicitHeight) / 2
                width: Math.max(0, column.width - 70)
                spacing: 4
                Text {
                    objectName: "product_name"
                    text: "KORVANTE"
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.pointSize: TextSize.points(28 * Theme.scale)
                    font.weight: 800
                    font.italic: true
                    color: Theme.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "platform_line"
                    text: "For Windows and Linux"
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.pointSize: TextSize.points(13 * Theme.scale)
                    color: Theme.text_muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Rectangle {
            objectName: "about_panel"
            width: column.width
            height: about_text.implicitHeight + 36
            radius: 14
            color: Theme.row_fill
            Accessible.ignored: true
            Text {
                id: about_text
                objectName: "about_text"
                x: 18
                y: 18
                width: Math.max(0, column.width - 36)
                text: MainWindow.about_text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pointSize: TextSize.points(13 * Theme.scale)
                color: Theme.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                // The version block takes the keys as a control does, so a reader moving by Tab reads it.
                activeFocusOnTab: true
                Accessible.focusable: true
                FocusMark {
                    anchors.margins: -12
                }
            }
        }
        Item {
            objectName: "report_row"
            width: column.width
            height: 44
            PillButton {
                activeFocusOnTab: true
                objectName: "save_report"
                x: 0
                y: 0
                height: 44
                width: implicitWidth
                text: "Save a diagnostic report…"
                caption: "Save a diagnostic report…"
                settings_shape: true
                icon_path: "M12 4v11M7 10l5 5 5-5M5 20h14"
                onClicked: MainWindow.invoke_save_diagnostic_report()
            }
        }
        SettingsNote {
            objectName: "report_note"
            width: column.width
            text: "The report lists versions, counts and settings to help find a problem. It never includes addresses, usernames or passwords."
        }
        SettingsHeading {
            objectName: "made_with_heading"
            width: column.width
            box_height: 36
            text: "Made with"
        }
        Text {
            objectName: "credits"
            width: column.width
            text: AboutCredits.text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(13 * Theme.scale)
            color: Theme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
