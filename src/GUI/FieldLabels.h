#pragma once

class QWidget;

// How the operator finds a dialog's fields, by eye and through a screen reader.

// Gives every entry field in iForm (edit, combo box, spin box, memo, grid) a name that a screen
// reader says: a field in a row of a form or grid layout is named by the row's label, which
// becomes the buddy of the row's first field when it has none (a check box that stands as a
// row's label names the row's fields by its caption); a field with no label beside it is named by
// the title of the group box it is the only field of, else by the tab of the page it lies on.
// Names given before are kept. Without this a field is read by its group box's title (Qt's
// fallback) or, for a combo box, by its current value alone.
void NameFieldsByTheirLabels(QWidget& ioForm);

// Makes the label columns of all form and grid layouts in iPage as wide as the widest label, so
// that the fields of its group boxes, stacked one under another, start at one x.
void AlignLabelColumns(QWidget& ioPage);
