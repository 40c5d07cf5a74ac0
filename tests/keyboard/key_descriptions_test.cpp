// The keys as a screen reader is told of them: every key named by what a tap
// on it types, on every kind of panel; the latching keys as toggles.
#include <gtest/gtest.h>

#include "tests/keyboard/engine_fixture.h"
#include "keyboard/key_actions.h"
#include "keyboard/key_descriptions.h"
#include "keyboard/key_output.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "platform/process.h"

namespace {

class KeyDescriptionsTest : public EngineTest {
protected:
    void Press(const KeyDescription& key) {
        PenDown(key.downX, key.downY);
        if (key.upX != key.downX) PenMove(key.upX, key.downY);
        PenUp(key.upX, key.downY);
    }
    // The character the first key-down typed since the records were cleared; 0 for none.
    WCHAR FirstTyped() const {
        for (const KeyEventRecorder::Event& event : callback_.events) {
            if (event.character && (event.flags & KeyStateDownFlag) && !(event.flags & KeyShiftNoCharacterFlag))
                return static_cast<WCHAR>(event.word);
        }
        return 0;
    }
    const KeyDescription* Find(const std::u16string& name) {
        keys_ = DescribeKeys();
        for (const KeyDescription& key : keys_) {
            if (key.name == name) return &key;
        }
        ADD_FAILURE() << "no key named " << Utf8(name);
        return nullptr;
    }
    std::vector<KeyDescription> keys_;
};

// The name a character key has: the character, or the word for one that shows nothing.
std::u16string NameOf(WCHAR typed) {
    switch (typed) {
        case u' ': return u"Space";
        case u'\u00A0': return u"No-break space";
        case u'\u00AD': return u"Soft hyphen";
        default: return std::u16string(1, typed);
    }
}

TEST_F(KeyDescriptionsTest, EveryCharacterKeyTypesWhatItIsNamedBy) {
    struct Case {
        const char* what;
        DWORD symbols;
        DWORD sideBar;
        int keyFirst;  // a key kind tapped first; 0 for none
    };
    const Case cases[] = {
        {"the start panels", 1, 2, 0},
        {"Shift on: capitals", 1, 2, ShiftKey},
        {"an accent mode", 1, 2, AcuteKey},
        {"numbers", 1, 2, NumbersKey},
        {"the symbol panel in half cells", 0, 2, 0},
        {"the side bar on the left", 1, 1, 0},
    };
    // The glossary editor key starts nothing here.
    SetProcessStartObserver([](const WCHAR*, const WCHAR*) -> BOOL { return TRUE; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSymbols(static_cast<LONG>(c.symbols));
        SetSideBarPosition(static_cast<LONG>(c.sideBar));
        const auto setUp = [&] {
            SetArrows(1);  // the arrows key of the last round switched the bar
            Restart();
            if (c.keyFirst != 0) TapKind(c.keyFirst);
            TakeWords();
        };
        setUp();
        const std::vector<KeyDescription> keys = DescribeKeys();
        int characters = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            // Every press starts again from the same state: one-shot modes end with a character.
            setUp();
            const KeyDescription key = DescribeKeys()[i];
            Press(key);
            const WCHAR typed = FirstTyped();
            if (typed < u' ' || typed == 0x7F) continue;  // an editing or mode key
            ++characters;
            EXPECT_EQ(Utf8(NameOf(typed)), Utf8(key.name)) << "the key at " << key.downX << "," << key.downY;
        }
        EXPECT_GE(characters, 30) << "the keys that type characters were all found";
    }
}

TEST_F(KeyDescriptionsTest, LatchingKeysAreTogglesThatFollowTheirModes) {
    for (const char16_t* name : {u"Shift", u"Ctrl", u"Caps Lock", u"Alt", u"Acute accent"}) {
        const KeyDescription* key = Find(name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->role, KeyRole::Toggle) << Utf8(name);
        EXPECT_FALSE(key->on) << Utf8(name);
    }
    for (const char16_t* name : {u"Escape", u"Backspace", u"Delete", u"Enter", u"Tab", u"Menu"})
        EXPECT_EQ(Find(name)->role, KeyRole::Button) << Utf8(name);

    Press(*Find(u"Shift"));
    EXPECT_TRUE(Find(u"Shift")->on);
    EXPECT_NE(Find(u"A"), nullptr) << "the letters are named as Shift types them";
    Press(*Find(u"Ctrl"));
    EXPECT_TRUE(Find(u"Ctrl")->on);
    TakeWords();
    // Alt is the slide of Escape/Alt; its press slides the key.
    Press(*Find(u"Alt"));
    EXPECT_TRUE(Find(u"Alt")->on);
    EXPECT_EQ(TakeWords(), "+Alt");
    Press(*Find(u"A"));
    EXPECT_EQ(TakeWords(), "Shift+Alt+^a -Shift -Ctrl -Alt");
    EXPECT_FALSE(Find(u"Alt")->on);
    EXPECT_FALSE(Find(u"Shift")->on);

    Press(*Find(u"Delete"));
    EXPECT_EQ(TakeWords(), "Del");
    Press(*Find(u"Escape"));
    EXPECT_EQ(TakeWords(), "Esc");
}

}  // namespace
