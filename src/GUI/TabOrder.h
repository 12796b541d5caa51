#pragma once

#include <vector>

class QLayout;
class QWidget;

// The controls that take the focus by Tab in iContainer, in reading order: layouts walked in their
// order (grid and form layouts row by row, left to right), the pages of a tab widget one after
// another behind its tab bar; a container without a layout gives its children in their order.
std::vector<QWidget*> FieldsInReadingOrder(QWidget& iContainer);
// The same for the controls a layout holds.
std::vector<QWidget*> FieldsInReadingOrder(QLayout& iLayout);

// The control that the reading of iContainer starts with, tab bars passed over (a page's first
// field, not the bar of pages inside it); null when it has none.
QWidget* FirstFieldOf(QWidget& iContainer);

// Makes Tab go from each widget to the next one of the list.
void ChainTabOrder(const std::vector<QWidget*>& iWidgets);
