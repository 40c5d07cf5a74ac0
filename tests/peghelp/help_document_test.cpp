#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "device/peghelp/help_document.h"
#include "tests/peghelp/help_fixture.h"
#include "resources/indexed_bitmap.h"
#include "platform/text.h"

namespace {

class HelpDocumentTest : public HelpTest {};

TEST_F(HelpDocumentTest, TwoBitPicturesDecodeToTheirSizeAndGreys) {
    InstallHelp();
    const std::string path = Fs("windows/Tapora/help/start.2bp");
    IndexedBitmap bitmap;
    std::string error;
    ASSERT_TRUE(ReadIndexedBitmap(path, bitmap, error)) << error;
    QImage image = ReadHelpPicture(path, error);
    ASSERT_EQ(image.size(), QSize(bitmap.width, bitmap.height));
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            uint32_t grey = bitmap.palette[bitmap.pixels[size_t(y) * bitmap.width + x]];
            ASSERT_EQ(image.pixel(x, y), 0xFF000000u | grey) << x << "," << y;
        }
    }
}

// A page of the viewer's own: what it prints is what the window would show.
TEST_F(HelpDocumentTest, PrintedPageListsItsPicturesAndWhereItsLinksLead) {
    InstallHelp();
    QImage png(3, 2, QImage::Format_RGB32);
    png.fill(Qt::red);
    std::filesystem::create_directories(Fs("windows/help"));
    ASSERT_TRUE(png.save(QString::fromStdString(Fs("windows/help/Red.png"))));
    WriteDeviceFile("windows/Tapora/help/broken.2bp", "BM not a bitmap");
    WriteDeviceFile("windows/Page.htm",
                    "<html><head><title> A  page </title></head><body>"
                    "<h1>Caf&#233;</h1><p><img src=\"START.2BP\"> <img src=\"red.png\"> <img src=\"broken.2bp\">"
                    " <img src=\"gone.gif\"> <img src=\"start.2bp\"></p>"
                    "<p><a href=\"learn.htm\">Learn</a>, <a href=\"learn.htm#steps\">again</a>,"
                    " <a href=\"Tapora.lnk\">the help link</a>, <a href=\"#top\">top</a>,"
                    " <a href=\"Page.htm\">this page</a>, <a href=\"mailto:help@example.com\">mail</a>,"
                    " <a href=\"nowhere.htm\">nowhere</a>, <a href=\"learn.htm\">Learn</a></p></body></html>");
    HelpDocument document;
    std::string problem;
    ASSERT_TRUE(document.LoadPlace(LocateHelpFile(u"page.htm", ""), problem)) << problem;
    std::string printed = PrintedHelpPage(document);

    IndexedBitmap start;
    std::string error;
    ASSERT_TRUE(ReadIndexedBitmap(Fs("windows/Tapora/help/start.2bp"), start, error));
    std::string startSize = std::to_string(start.width) + "x" + std::to_string(start.height);
    std::string page = Fs("windows/Page.htm"), learn = Fs("windows/Tapora/help/learn.htm");
    EXPECT_EQ(printed,
              "title A page\n"
              "Caf\u00e9\n"
              "\n"
              "Learn, again, the help link, top, this page, mail, nowhere, Learn\n"
              "picture START.2BP " + startSize + "\n"
              "picture red.png 3x2\n"
              "picture broken.2bp unreadable: " + [&] {
                  IndexedBitmap ignored;
                  std::string why;
                  EXPECT_FALSE(ReadIndexedBitmap(Fs("windows/Tapora/help/broken.2bp"), ignored, why));
                  return why;
              }() + "\n"
              "picture gone.gif missing\n"
              "picture start.2bp " + startSize + "\n"
              "link learn.htm -> " + learn + "\n"
              "link learn.htm#steps -> " + learn + "\n"
              "link Tapora.lnk -> " + Fs("windows/TaporaHelp.htm") + "\n"
              "link #top -> " + page + "\n"
              "link Page.htm -> " + page + "\n"
              "link mailto:help@example.com -> missing\n"
              "link nowhere.htm -> missing\n");

    HelpPlace steps = PlaceOfLink(QUrl("learn.htm#steps"), page);
    EXPECT_EQ(steps.location.linuxPath, learn);
    EXPECT_EQ(steps.fragment, u"steps");
    EXPECT_EQ(PlaceOfLink(QUrl("#top"), page).fragment, u"top");
    EXPECT_EQ(PlaceOfLink(QUrl("mailto:help@example.com"), page).location.problem,
              "\"mailto:help@example.com\" is not a help page.");
}

TEST_F(HelpDocumentTest, MissingPageShowsAMessageNamingIt) {
    HelpDocument document;
    std::string problem;
    EXPECT_FALSE(document.LoadPlace(LocateHelpFile(u"Nowhere.htm", ""), problem));
    EXPECT_EQ(document.Title(), HelpMessageTitle);
    EXPECT_TRUE(document.PagePath().empty());
    EXPECT_NE(problem.find("\"Nowhere.htm\""), std::string::npos);
    EXPECT_TRUE(document.toPlainText().contains("\"Nowhere.htm\" cannot be found")) << document.toPlainText().toStdString();
}

TEST_F(HelpDocumentTest, PagesAreReadInTheirEncodingAndTitledByNameWithoutATitle) {
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"<p>caf\xc3\xa9</p>", "UTF-8"},
        {"<p>caf\xe9</p>", "the ANSI code page"},
        {std::string("\xff\xfe<\0p\0>\0c\0a\0f\0\xe9\0", 16), "UTF-16 with a byte-order mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteDeviceFile("windows/Plain.htm", c.bytes);
        HelpDocument document;
        std::string problem;
        ASSERT_TRUE(document.LoadPlace(LocateHelpFile(u"plain.htm", ""), problem));
        EXPECT_EQ(document.toPlainText(), QString::fromUtf8("caf\u00e9"));
        EXPECT_EQ(document.Title(), "Plain.htm");
    }
}

// The help as installed: no page has a link or a picture that leads nowhere.
TEST_F(HelpDocumentTest, EveryInstalledPageFindsItsLinksAndPictures) {
    InstallHelp();
    int pages = 0;
    for (const char* folder : {"windows", "windows/Tapora/help"}) {
        for (const auto& entry : std::filesystem::directory_iterator(Fs(folder))) {
            if (entry.path().extension() != ".htm") continue;
            SCOPED_TRACE(entry.path().string());
            HelpDocument document;
            std::string problem;
            ASSERT_TRUE(document.LoadPlace(LocateHelpFile(Utf8ToUtf16(entry.path().string()), ""), problem));
            EXPECT_NE(document.Title(), entry.path().filename().string().c_str());
            std::string printed = PrintedHelpPage(document);
            EXPECT_EQ(printed.find(" missing\n"), std::string::npos) << printed;
            EXPECT_EQ(printed.find(" unreadable: "), std::string::npos) << printed;
            ++pages;
        }
    }
    EXPECT_EQ(pages, 39);
}

}  // namespace
