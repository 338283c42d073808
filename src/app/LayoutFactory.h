#pragma once
class QWidget;
class Controller;

// The layout of the controller's current tree, with its alert overlay; none without frames.
// The caller owns the widget (the main window's content panel takes it).
QWidget *makeLayoutWidget(Controller &controller);
