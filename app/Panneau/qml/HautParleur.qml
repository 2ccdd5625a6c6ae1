// A speaker seen from the side, with 0 to 3 sound waves, or crossed out when muted; drawn in `couleur`.
import QtQuick

Canvas {
    property int ondes: 0
    property bool muet: false
    property color couleur: "black"

    onOndesChanged: requestPaint()
    onMuetChanged: requestPaint()
    onCouleurChanged: requestPaint()

    onPaint: {
        const c = getContext("2d");
        c.reset();
        const h = height;
        const milieu = h / 2;
        c.fillStyle = couleur;
        c.strokeStyle = couleur;
        c.beginPath();
        c.moveTo(0, milieu - h * 0.17);
        c.lineTo(h * 0.2, milieu - h * 0.17);
        c.lineTo(h * 0.45, milieu - h * 0.42);
        c.lineTo(h * 0.45, milieu + h * 0.42);
        c.lineTo(h * 0.2, milieu + h * 0.17);
        c.lineTo(0, milieu + h * 0.17);
        c.closePath();
        c.fill();
        c.lineWidth = Math.max(1.5, h * 0.09);
        c.lineCap = "round";
        if (muet) {
            c.beginPath();
            c.moveTo(h * 0.62, milieu - h * 0.2);
            c.lineTo(h * 0.98, milieu + h * 0.2);
            c.moveTo(h * 0.98, milieu - h * 0.2);
            c.lineTo(h * 0.62, milieu + h * 0.2);
            c.stroke();
            return;
        }
        for (let i = 1; i <= ondes; ++i) {
            c.beginPath();
            c.arc(h * 0.45, milieu, h * (0.12 + 0.17 * i), -Math.PI / 4, Math.PI / 4, false);
            c.stroke();
        }
    }
}
