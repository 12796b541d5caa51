#pragma once

class QTreeView;
class QWidget;
class TElementGridModel;

// A grid of a configuration dialog showing iModel: single cells are selected, and the focused cell
// goes into edit mode as soon as the focus reaches it (a click, the arrow keys, typing).
QTreeView* NewElementGrid(const char* iName, TElementGridModel* iModel, QWidget* iParent);

// Writes the text of the cell being edited, if any, into the model and closes its editor.
void EndElementGridEdit(QTreeView& ioGrid);
