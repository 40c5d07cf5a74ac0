// What a screen reader is told of a window's controls.
#pragma once
#include <QWidget>
#include <string>
#include <vector>

// The controls below `root` (buttons, boxes, fields, lists, spins, tabs,
// progress bars) that have no accessible name, each as its role and the
// object name of its widget; empty when every one has a name.
std::vector<std::string> UnnamedControls(QWidget* root);
