import QtQuick
import Korvante

// A background notice (new episodes of a followed series): "Open" and "Dismiss", over the reminder toast
// while one is shown.
ToastCard {
    widest: 640
    card_height: 74
    bottom_gap: MainWindow.reminder_text !== "" ? 112 + 78 + 10 : 112
    icon_path: "M5.5 8h13A2.5 2.5 0 0 1 21 10.5v8a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 18.5v-8A2.5 2.5 0 0 1 5.5 8zM6 5h12M8.5 2h7"
    text: MainWindow.notice_text
    primary_text: "Open"
    secondary_text: "Dismiss"
    onPrimary_clicked: MainWindow.invoke_open_notice()
    onSecondary_clicked: MainWindow.invoke_dismiss_notice()
}
