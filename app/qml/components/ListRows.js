.pragma library

// After ListView.Contain has put a row in view: scrolls on so that the row shows whole in the
// part of the list its margins leave free. The end margin is the room for the mini player, which
// lies over it, and a row the keyboard reaches must not sit under it.
function keepClearOfMargins(list, row) {
    if (row === null)
        return;
    const top = list.contentY + list.topMargin;
    const bottom = list.contentY + list.height - list.bottomMargin;
    if (row.y + row.height > bottom)
        list.contentY += row.y + row.height - bottom;
    else if (row.y < top)
        list.contentY -= top - row.y;
}
