// One QApplication for every test of a program, on the offscreen platform, so
// tests never touch the user's display. Built twice: the window-test main also
// starts the window layer's message boxes, as a program with windows does.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/window.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
#ifdef TAPORA_START_WINDOW_LAYER
    StartWindowLayer();
#endif
    return RUN_ALL_TESTS();
}
