// The update dot: a 6-pixel circle in the desktop's accent colour, the same in both appearances.
import QtQuick

Rectangle {
    width: 6
    height: 6
    radius: 3
    antialiasing: true
    color: accent.highlight
    Accessible.ignored: true

    SystemPalette {
        id: accent
        colorGroup: SystemPalette.Active
    }
}
