// Menus and message boxes take their answer from the answer source first and
// are dismissed when there is nobody to show them to.
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "tests/platform_qt/window_fixture.h"

namespace {

struct Asked {
    ModalKind kind;
    HWND owner;
    std::u16string caption, text;
    UINT type;
    HMENU menu;
};
std::vector<Asked> Requests;

int ScriptedAnswer(const ModalRequest& request) {
    Requests.push_back({request.kind, request.owner, request.caption ? request.caption : u"",
                        request.text ? request.text : u"", request.type, request.menu});
    return request.kind == ModalKind::Menu ? 1007 : IDYES;
}

HMENU KeyboardLikeMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1001, u"Help...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 1007, u"1 advisory line");
    return menu;
}

}  // namespace

TEST_F(WindowTest, TheAnswerSourceAnswersMenusAndBoxes) {
    Requests.clear();
    SetModalAnswerSource(ScriptedAnswer);
    StartWindowLayer();
    HWND owner = Make(u"Host", WS_VISIBLE, 0, 0, 240, 80);
    HMENU menu = KeyboardLikeMenu();
    EXPECT_FALSE(AppendMenuW(menu, MF_CHECKED, 1002, u"a mark is given with CheckMenuRadioItem"));

    const UINT flags = TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_CENTERALIGN;
    EXPECT_EQ(flags, 0x124u);
    EXPECT_EQ(TrackPopupMenuEx(menu, flags, 120, 1, owner, nullptr), 1007);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].kind, ModalKind::Menu);
    EXPECT_EQ(Requests[0].owner, owner);
    EXPECT_EQ(Requests[0].type, flags);
    EXPECT_EQ(Requests[0].menu, menu);

    // Without TPM_RETURNCMD the choice reaches the owner as a command.
    EXPECT_TRUE(TrackPopupMenuEx(menu, TPM_BOTTOMALIGN, 120, 1, owner, nullptr));
    RunEvents();
    ASSERT_EQ(MessagesOf(owner, WM_COMMAND).size(), 1u);
    EXPECT_EQ(MessagesOf(owner, WM_COMMAND)[0].wParam, 1007u);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));

    EXPECT_EQ(MessageBoxW(owner, u"Do you want to delete your glossary?", u"Tapora Uninstall", MB_YESNO),
              IDYES);
    ASSERT_EQ(Requests.size(), 3u);
    EXPECT_EQ(Requests[2].kind, ModalKind::MessageBox);
    EXPECT_EQ(Requests[2].owner, owner);
    EXPECT_EQ(Requests[2].caption, u"Tapora Uninstall");
    EXPECT_EQ(Requests[2].text, u"Do you want to delete your glossary?");
    EXPECT_EQ(Requests[2].type, MB_YESNO);
}

TEST_F(WindowTest, WithoutADisplayMenusAndBoxesAreDismissed) {
    SetModalAnswerSource([](const ModalRequest&) { return ModalNotAnswered; });
    StartWindowLayer();
    ASSERT_FALSE(HasInteractiveDisplay());
    HMENU menu = KeyboardLikeMenu();
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, nullptr, nullptr), 0);
    DestroyMenu(menu);

    const struct {
        const char* label;
        UINT type;
        int answer;
    } boxes[] = {
        {"a box with OK alone is answered OK", MB_SETFOREGROUND, IDOK},
        {"a yes-or-no box is answered No", MB_YESNO, IDNO},
        {"a box with Cancel is answered Cancel", MB_YESNOCANCEL, IDCANCEL},
        {"so is an OK-or-Cancel box", MB_OKCANCEL, IDCANCEL},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.label);
        SCOPED_TRACE(b.type);
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", b.type), b.answer);
    }

}

// The radio mark of a group of items: one item of the range carries it.
TEST_F(WindowTest, ARadioMarkGoesToOneItemOfItsRange) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1001, u"Help...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (UINT id : {1006u, 1007u, 1008u}) AppendMenuW(menu, MF_STRING, id, u"lines");
    const auto States = [menu] {
        std::vector<UINT> states;
        for (UINT position = 0; position < 6; ++position) states.push_back(GetMenuState(menu, position, MF_BYPOSITION));
        return states;
    };
    const UINT Marked = MF_CHECKED | MFT_RADIOCHECK, Missing = 0xFFFFFFFF;
    EXPECT_EQ(States(), (std::vector<UINT>{0, MF_SEPARATOR, 0, 0, 0, Missing}));

    EXPECT_TRUE(CheckMenuRadioItem(menu, 1006, 1008, 1007, MF_BYCOMMAND));
    EXPECT_EQ(States(), (std::vector<UINT>{0, MF_SEPARATOR, 0, Marked, 0, Missing}));
    EXPECT_EQ(GetMenuState(menu, 1007, MF_BYCOMMAND), Marked);
    // Marking another item of the range takes the mark from the first.
    EXPECT_TRUE(CheckMenuRadioItem(menu, 2, 4, 4, MF_BYPOSITION));
    EXPECT_EQ(States(), (std::vector<UINT>{0, MF_SEPARATOR, 0, 0, Marked, Missing}));

    const struct {
        const char* label;
        UINT first, last, check, flags;
    } refused[] = {
        {"an item outside the range", 1006, 1007, 1008, MF_BYCOMMAND},
        {"an id the menu lacks", 1006, 1009, 1007, MF_BYCOMMAND},
        {"a range that runs backwards", 1008, 1006, 1007, MF_BYCOMMAND},
        {"a position past the end", 2, 7, 3, MF_BYPOSITION},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.label);
        EXPECT_FALSE(CheckMenuRadioItem(menu, r.first, r.last, r.check, r.flags));
        EXPECT_EQ(States(), (std::vector<UINT>{0, MF_SEPARATOR, 0, 0, Marked, Missing})) << "nothing changed";
    }
    EXPECT_EQ(GetMenuState(menu, 1009, MF_BYCOMMAND), Missing);
    DestroyMenu(menu);
    EXPECT_FALSE(CheckMenuRadioItem(menu, 1006, 1008, 1007, MF_BYCOMMAND)) << "a menu destroyed";
    EXPECT_EQ(GetMenuState(menu, 1007, MF_BYCOMMAND), Missing);
}
