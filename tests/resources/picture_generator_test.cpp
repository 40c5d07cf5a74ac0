// The generator as the build runs it: every file it promises, at its size.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/device_fixture.h"
#include "resources/help_pictures.h"
#include "resources/indexed_bitmap.h"
#include "resources/panel_painting.h"
#include "settings/parameters.h"

namespace {

class PictureGeneratorTest : public DeviceTest {
protected:
    // Runs the generator with `arguments`; returns its exit status.
    int Generate(const std::string& arguments) {
        return RunCommand("'" TAPORA_PICTURE_GENERATOR "' " + arguments, "", out_, err_);
    }
    std::string out_;
    std::string err_;
};

std::vector<std::string> Words(const char* list) {
    std::istringstream in(list);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The width a zone takes at its wider side-bar position.
int WidestZone(ZoneId zone) {
    int widest = 0;
    for (DWORD position : {SideBarLeft, SideBarRight}) {
        SetSideBarPosition(static_cast<LONG>(position));
        widest = std::max(widest, ZoneRect(zone).width);
    }
    return widest;
}

TEST_F(PictureGeneratorTest, WritesEveryPictureIconAndHelpPictureAtItsSize) {
    const std::string pictures = root_ + "/pictures";
    const std::string help = root_ + "/help";
    ASSERT_EQ(Generate("'" + pictures + "' '" + help + "' '" + root_ + "/icons'"), 0) << err_;

    // The build step's list is the keyboard's list of picture names.
    const std::vector<std::string> names = Words(TAPORA_PICTURE_NAMES);
    ASSERT_EQ(names.size(), size_t(LastPictureId - FirstPictureId + 1));
    std::set<std::string> expected;
    for (int id = FirstPictureId; id <= LastPictureId; ++id) {
        const std::string name = QString::fromUtf16(PictureName(id)).toStdString();
        EXPECT_EQ(names[id - FirstPictureId], name);
        expected.insert(name + ".png");
    }
    expected.insert({"icon153.bmp", "icon154.bmp"});
    EXPECT_EQ(FilesIn(pictures), expected);

    for (int id = FirstPictureId; id <= LastPictureId; ++id) {
        const std::string name = QString::fromUtf16(PictureName(id)).toStdString();
        SCOPED_TRACE(name);
        const QImage png(QString::fromStdString(pictures + "/" + name + ".png"));
        ASSERT_FALSE(png.isNull());
        if (id <= LastPanelId) {
            EXPECT_EQ(png.size(), QSize(WidestZone(PanelOf(id).zone), KeyAreaHeight));
        } else {
            EXPECT_EQ(png.size(), PaintFeedbackPicture(id).size());
        }
    }
    // The zone sizes the keyboard fills its zones with.
    EXPECT_EQ(WidestZone(MainZone), 241);
    EXPECT_EQ(WidestZone(SymbolZone), 67);
    EXPECT_EQ(WidestZone(LeftZone), 67);
    EXPECT_EQ(WidestZone(RightZone), 67);
    EXPECT_EQ(WidestZone(SidebarZone), 50);

    const struct {
        const char* label;
        const char* file;
        int width, height, bits;
    } icons[] = {
        {"the narrow icon is 16 by 16 in one bit", "icon153.bmp", 16, 16, 1},
        {"the wide icon is 32 by 16 in four bits", "icon154.bmp", 32, 16, 4},
    };
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.label);
        SCOPED_TRACE(icon.file);

        IndexedBitmap bitmap;
        std::string error;
        ASSERT_TRUE(ReadIndexedBitmap(pictures + "/" + icon.file, bitmap, error)) << error;
        EXPECT_EQ(bitmap.width, icon.width);
        EXPECT_EQ(bitmap.height, icon.height);
        EXPECT_EQ(bitmap.bitCount, icon.bits);
        EXPECT_EQ(bitmap.palette.size(), size_t(1) << icon.bits);
    }

    std::set<std::string> expectedHelp;
    for (const std::string& name : Words(TAPORA_HELP_PICTURE_NAMES)) expectedHelp.insert(name + ".2bp");
    EXPECT_EQ(expectedHelp.size(), 16u);
    EXPECT_EQ(FilesIn(help), expectedHelp);
    for (const std::string& file : expectedHelp) {
        SCOPED_TRACE(file);
        IndexedBitmap bitmap;
        std::string error;
        ASSERT_TRUE(ReadIndexedBitmap(help + "/" + file, bitmap, error)) << error;
        EXPECT_EQ(bitmap.bitCount, 2);
        EXPECT_EQ(bitmap.palette, std::vector<uint32_t>(std::begin(TwoBitGreys), std::end(TwoBitGreys)));
        EXPECT_GT(bitmap.width, 40);
        EXPECT_LE(bitmap.width, HelpPictureMaxWidth);
        EXPECT_GT(bitmap.height, 40);
    }
}

// The desktop icon, in every folder of the build's list: the letter panel
// (its keys' white, its letters' dark ink) in a frame, the corners left clear.
TEST_F(PictureGeneratorTest, PaintsTheDesktopIconAtEachSizeOfTheIconTheme) {
    const std::string icons = root_ + "/icons";
    ASSERT_EQ(Generate("'" + root_ + "/pictures' '" + root_ + "/help' '" + icons + "'"), 0) << err_;
    const std::vector<std::string> folders = Words(TAPORA_ICON_SIZES);
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(FilesIn(icons), std::set<std::string>(folders.begin(), folders.end()));
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(FilesIn(icons + "/" + folder), std::set<std::string>{"apps"});
        const QImage icon(QString::fromStdString(icons + "/" + folder + "/apps/tapora.png"));
        ASSERT_FALSE(icon.isNull());
        const int size = std::stoi(folder);
        EXPECT_EQ(folder, std::to_string(size) + "x" + std::to_string(size));
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 0);
        int light = 0, dark = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = icon.pixel(x, y);
                if (qAlpha(pixel) < 255) continue;
                if (qGray(pixel) > 240) ++light;
                if (qGray(pixel) < 100) ++dark;
            }
        }
        EXPECT_GT(light, size * size / 4) << "the keys";
        EXPECT_GT(dark, size) << "the frame and the letters";
    }
    for (const char* needed : {"48x48", "256x256"}) EXPECT_NE(std::find(folders.begin(), folders.end(), needed), folders.end());
}

TEST_F(PictureGeneratorTest, SaysWhyWhenItCannotWrite) {
    std::ofstream(root_ + "/file") << "not a folder";
    EXPECT_EQ(Generate("'" + root_ + "/file/pictures' '" + root_ + "/help' '" + root_ + "/icons'"), 1);
    EXPECT_NE(err_.find("cannot make the folder"), std::string::npos) << err_;
    EXPECT_EQ(Generate(""), 2);
    EXPECT_NE(err_.find("usage"), std::string::npos) << err_;
}

}  // namespace
