import QtQuick
import Korvante

// A programme reminder: the line of the reminder at the front of the queue, "Watch now" and "Dismiss".
ToastCard {
    icon_path: "M6 9a6 6 0 0 1 12 0c0 6 3 8 3 8H3s3-2 3-8M10 20a2 2 0 0 0 4 0"
    text: MainWindow.reminder_text
    primary_text: "Watch now"
    secondary_text: "Dismiss"
    onPrimary_clicked: MainWindow.invoke_watch_reminded_programme()
    onSecondary_clicked: MainWindow.invoke_dismiss_reminder()
}
