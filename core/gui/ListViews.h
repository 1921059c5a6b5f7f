#pragma once
// What the list views of the windows share: headers shown whole, tick boxes that assistive
// technology can tick, and lists of the import folder that follow the configuration.
#include <functional>

class QHeaderView;
class QTreeWidget;
class QWidget;

namespace qor::core {

// The width a section needs to show its header text without cutting it, in the header's font
// and style.
int HeaderTextWidth(const QHeaderView* header, int logical);

// Every shown column of `header` stays at least as wide as its header text: now, when a width is
// restored or dragged narrower, and when the font or style changes.
void KeepHeadersWhole(QHeaderView* header);

// Every shown column of `list` widens to the texts of its rows whenever rows come or change
// (never narrower than it is): no row's text is cut at its end.
void KeepRowsWhole(QTreeWidget* list);

// The accessibility toggle action of a tickable item ticks or unticks it as a mouse click on its
// box does; on other items it selects or unselects the row. Call before anything asks for the
// list's accessibility.
void TicksThroughAccessibility(QTreeWidget* list);

// For a window that lists the import folder: runs `refresh` whenever the process takes another
// folder while the window is shown (a closed one waiting for its deletion says nothing).
void OnImportFolderChanged(QWidget* window, std::function<void()> refresh);

} // namespace qor::core
