import QtQuick

// The root's stack of screens, in plain Qt Quick so that the first screen does not wait for Qt
// Quick's controls. Each screen is made from its file with its route and arguments and fills
// the stack; a new screen fades in, a leaving one fades out and is destroyed, and the screens
// under the top are kept but hidden. The top screen has the focus.
Item {
    id: root

    /// @brief True while a screen fades in or out.
    readonly property bool busy: fading > 0
    /// @brief The screens, bottom first.
    readonly property int depth: slots.length
    readonly property Item currentItem: slots.length > 0 ? slots[slots.length - 1].screen : null

    property var slots: []
    property int fading: 0

    function push(url, properties) {
        settleAll()
        const below = topSlot()
        const entering = make(url, properties)
        slots = slots.concat([entering])
        entering.focusScreen()
        if (below) {
            // The screen below goes at once: the new one fades in over the page.
            below.visible = false
            entering.fade(0, 1, false)
        }
    }

    function replace(url, properties) {
        settleAll()
        const leaving = slots.length > 0 ? slots[slots.length - 1] : null
        const entering = make(url, properties)
        slots = slots.slice(0, -1).concat([entering])
        entering.focusScreen()
        if (leaving) {
            leaving.fade(1, 0, true)
            entering.fade(0, 1, false)
        }
    }

    /// @brief Replaces every screen by one: the top one fades out, those under it go at once.
    function reset(url, properties) {
        settleAll()
        const leaving = topSlot()
        for (let i = 0; i < slots.length - 1; ++i)
            slots[i].destroy()
        const entering = make(url, properties)
        slots = [entering]
        entering.focusScreen()
        if (leaving) {
            leaving.fade(1, 0, true)
            entering.fade(0, 1, false)
        }
    }

    function pop() {
        if (slots.length < 2)
            return
        settleAll()
        const leaving = topSlot()
        slots = slots.slice(0, -1)
        const entering = topSlot()
        entering.visible = true
        entering.focusScreen()
        leaving.fade(1, 0, true)
        entering.fade(0, 1, false)
    }

    function topSlot() {
        return slots.length > 0 ? slots[slots.length - 1] : null
    }

    // An operation that comes during a fade ends that fade first, as if it had run.
    function settleAll() {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (child.settle)
                child.settle()
        }
    }

    function make(url, properties) {
        const entering = holder.createObject(root)
        entering.fadeStarted.connect(() => ++fading)
        entering.fadeEnded.connect(() => --fading)
        const component = Qt.createComponent(url)
        if (component.status === Component.Loading) {
            // Shown as soon as its file is ready, in its place on the stack.
            component.statusChanged.connect(() => {
                if (component.status === Component.Loading)
                    return
                entering.fill(component, properties)
                if (topSlot() === entering)
                    entering.focusScreen()
            })
        } else {
            entering.fill(component, properties)
        }
        return entering
    }

    Component {
        id: holder
        Item {
            id: slot
            property Item screen
            property bool leaving: false
            anchors.fill: parent
            signal fadeStarted
            signal fadeEnded

            function fill(component, properties) {
                if (component.status !== Component.Ready) {
                    console.warn("Cannot show", component.url, component.errorString())
                    return
                }
                screen = component.createObject(slot, properties)
                if (!screen)
                    return
                screen.anchors.fill = slot
            }

            function focusScreen() {
                if (screen)
                    screen.focus = true
            }

            function fade(from, to, thenDestroy) {
                leaving = thenDestroy
                opacity = from
                animation.from = from
                animation.to = to
                animation.restart()
            }

            function settle() {
                if (animation.running)
                    animation.complete()
            }

            NumberAnimation {
                id: animation
                target: slot
                property: "opacity"
                duration: 250
                onRunningChanged: {
                    if (running) {
                        slot.fadeStarted()
                        return
                    }
                    slot.opacity = to
                    if (slot.leaving)
                        slot.destroy()
                    slot.fadeEnded()
                }
            }
        }
    }
}
