#pragma once

#include <QPointF>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Fills a text field; a null string shows as an empty field.
void SetString(QLabel* field, const QString& string);
void SetString(QLineEdit* field, const QString& string);

// The point, given in the view's coordinates, in screen coordinates; (0, 0)
// for a view that is on no window yet.
QPointF ConvertPointToScreen(const QWidget* view, const QPointF& point);
