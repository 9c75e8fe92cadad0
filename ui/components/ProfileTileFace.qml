import QtQuick
import Korvante

// The profile's 108-px badge inside a picker tile's circle.
ProfileAvatar {
    x: 6
    y: 6
    size: 108
}
