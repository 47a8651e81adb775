import QtQuick
import Voxaly
import Voxaly.Shell

// Three introductory pages for a user who is not signed in; the last leads to sign-in.
Item {
    id: root
    objectName: "OnboardingScreen"
    property int routeId
    property var args
    property int pageIndex: 0

    readonly property var pages: [
        { title: "Local Storage", description: "Your notes are stored securely on your device.",
          image: "assets/images/hard_disk_icon.svg", button: "Next" },
        { title: "Organized Content", description: "Transcripts and summaries are maintained as separate entries.",
          image: "assets/images/clipboard_icon.svg", button: "Next" },
        { title: "Custom Shortcuts", description: "Generate a summary by selecting any text, pressing " + Tr.w("copy_keys") + ", and then using the designated shortcut keys. Up to 10 custom shortcuts can be configured in settings for favorite summary formats.",
          image: "assets/images/shortcut_icon.svg", button: "Continue" }
    ]

    function onNext() {
        if (pageIndex < pages.length - 1)
            slide.to = (pageIndex + 1) * view.width, slide.restart()
        else
            Navigator.replaceAll("LandPage")
    }

    BaseBackgroundWidget {
        anchors.fill: parent

        ListView {
            id: view
            objectName: "onboardingPages"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: next.top
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // The page on screen only: the next is made as it slides in, so the first
            // frame does not wait for pages it does not show. The next page begins where
            // the view ends, which would count as in view without the margin.
            cacheBuffer: 0
            displayMarginEnd: -1
            model: root.pages
            onCurrentIndexChanged: root.pageIndex = currentIndex
            delegate: Flickable {
                id: pageView
                required property var modelData
                // Never empty: before the view has its size, empty pages would all fit in it.
                width: Math.max(1, ListView.view.width)
                height: ListView.view.height
                contentHeight: body.height
                interactive: contentHeight > height
                clip: true
                flickableDirection: Flickable.VerticalFlick
                // The picture and the texts in the middle of the page; from the top when
                // they are taller than the page.
                Item {
                    id: body
                    width: parent.width
                    height: Math.max(pageView.height, card.height + 2 * card.spacing)
                    Column {
                        id: card
                        width: parent.width
                        y: Math.round((parent.height - height) / 2)
                        spacing: 16 * LayoutScale.sy
                        SvgIcon {
                            width: 100 * LayoutScale.sx
                            height: width
                            x: Math.round((parent.width - width) / 2)
                            source: pageView.modelData.image
                            recolor: false
                        }
                        AppText {
                            objectName: "onboardingTitle"
                            x: 24 * LayoutScale.sx
                            width: parent.width - 2 * x
                            height: Math.ceil(implicitHeight)
                            horizontalAlignment: Text.AlignHCenter
                            style: AppTextStyle.normalBold36
                            text: pageView.modelData.title
                        }
                        AppText {
                            x: 24 * LayoutScale.sx
                            width: parent.width - 2 * x
                            height: Math.ceil(implicitHeight)
                            horizontalAlignment: Text.AlignHCenter
                            style: AppTextStyle.normalRegular18
                            color: AppColors.secondaryText
                            lineHeight: 1.4
                            text: pageView.modelData.description
                        }
                    }
                }
            }
            NumberAnimation on contentX {
                id: slide
                running: false
                duration: 400
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.25, 0.1, 0.25, 1.0, 1, 1]
                onFinished: view.currentIndex = Math.round(view.contentX / view.width)
            }
        }

        OutlineTextButton {
            id: next
            objectName: "onboardingButton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 40 * LayoutScale.sx
            anchors.rightMargin: 40 * LayoutScale.sx
            anchors.bottomMargin: 30 * LayoutScale.sy
            text: root.pages[root.pageIndex].button
            labelStyle: AppTextStyle.normalBold16
            borderWidth: 1
            downColor: "transparent"
            onClicked: root.onNext()
        }
    }
}
