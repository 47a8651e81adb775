import QtQuick
import QtQuick.Layouts
import Voxaly
import Voxaly.Shell

// Body of the lost-connection dialog: what happened, then what the user can do.
ColumnLayout {
    id: root
    property string worryNot
    property string recordingSafe
    property string retryConnection
    property string whatYouCanDo
    property string checkInternet
    property string tryAgainLater
    spacing: 8

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    AppText {
        objectName: "lostConnectionParagraph"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.StyledText
        style: AppTextStyle.normalRegular16
        color: AppColors.secondaryText
        text: root.escaped(root.worryNot) + " <u>" + root.escaped(root.recordingSafe) + "</u>"
              + root.escaped(root.retryConnection) + "<br><br><b>" + root.escaped(root.whatYouCanDo) + "</b>"
    }
    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        style: AppTextStyle.normalRegular16
        color: AppColors.secondaryText
        text: "•  " + root.checkInternet
    }
    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        style: AppTextStyle.normalRegular16
        color: AppColors.secondaryText
        text: "•  " + root.tryAgainLater
    }
}
