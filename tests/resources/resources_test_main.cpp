// The painting needs a QGuiApplication (fonts) on the offscreen platform, and
// the DejaVu faces loaded once for all tests.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>

#include "resources/panel_painting.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QString error;
    if (!LoadPictureFonts(error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return RUN_ALL_TESTS();
}
