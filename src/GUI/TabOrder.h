#pragma once

#include <vector>

class QWidget;

// The controls that take the focus by Tab in iContainer, in reading order: layouts walked in their
// order (grid and form layouts row by row, left to right), the pages of a tab widget one after
// another behind its tab bar; a container without a layout gives its children in their order.
std::vector<QWidget*> FieldsInReadingOrder(QWidget& iContainer);

// Makes Tab go from each widget to the next one of the list.
void ChainTabOrder(const std::vector<QWidget*>& iWidgets);
