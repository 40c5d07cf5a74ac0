// The default input method on the Other page: listed from the installed input
// methods, shown by identifier, written by name, never creating the key.
#include "options/default_input_method.h"
#include "platform/input_methods.h"
#include "tests/options/options_fixture.h"
#include "options/options_program.h"
#include "platform/registry.h"

namespace {

class DefaultInputMethodTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", "/lib/libTaporaInput.so"));
        ASSERT_TRUE(RegisterInputMethod(AlphaClsid, u"Alpha", "/lib/libAlpha.so"));
    }
    static std::u16string Lower(std::u16string text) {
        for (char16_t& unit : text) {
            if (unit >= u'A' && unit <= u'F') unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
        return text;
    }
    static std::pair<std::u16string, DWORD> StoredDefault() {
        return StoredText(SipSettingsKeyPath, u"DefaultIm");
    }
    RecordingPage page_;
};

}  // namespace

TEST_F(DefaultInputMethodTest, ListsEveryInputMethodAndShowsALowerCaseDefault) {
    StoreText(SipSettingsKeyPath, u"DefaultIm", Lower(ClsidText(CLSID_TaporaKeyboard)));
    InitialiseDefaultInputMethod(page_);
    EXPECT_EQ(page_.items[DefaultImCombo], (std::vector<std::u16string>{u"Keyboard", u"Tapora", u"Alpha"}));
    EXPECT_EQ(page_.comboTexts[DefaultImCombo], u"Tapora");
}

TEST_F(DefaultInputMethodTest, NothingIsShownWithoutAUsableDefault) {
    const struct Case {
        const char* what;
        bool key;
        std::u16string value;  // empty: no value
    } cases[] = {
        {"no key", false, u""},
        {"no value", true, u""},
        {"not an identifier", true, u"Tapora"},
        {"identifier with a tail", true, ClsidText(AlphaClsid) + u"x"},
        {"not installed", true, ClsidText(BetaClsid)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SipSettingsKeyPath, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, SipSettingsKeyPath), ERROR_SUCCESS);
        }
        if (c.key) {
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SipSettingsKeyPath, &key), ERROR_SUCCESS);
            RegCloseKey(key);
        }
        if (!c.value.empty()) StoreText(SipSettingsKeyPath, u"DefaultIm", c.value);
        RecordingPage page;
        InitialiseDefaultInputMethod(page);
        EXPECT_EQ(page.items[DefaultImCombo].size(), 3u);
        EXPECT_TRUE(page.comboTexts.empty());
        if (!c.key) {
            EXPECT_FALSE(KeyExists(SipSettingsKeyPath)) << "the key is never created";
        }
    }
}

TEST_F(DefaultInputMethodTest, TheChosenInputMethodIsWrittenInUpperCase) {
    StoreText(SipSettingsKeyPath, u"DefaultIm", Lower(ClsidText(CLSID_TaporaKeyboard)));
    InitialiseDefaultInputMethod(page_);
    ApplyDefaultInputMethod(page_);
    EXPECT_EQ(StoredDefault().first, Lower(ClsidText(CLSID_TaporaKeyboard)))
        << "nothing chosen, nothing written";

    page_.Choose(DefaultImCombo, u"Tapora");
    ApplyDefaultInputMethod(page_);
    EXPECT_EQ(StoredDefault(),
              std::make_pair(std::u16string(u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}"), DWORD{78}));

    page_.Choose(DefaultImCombo, u"tapora");
    ApplyDefaultInputMethod(page_);
    EXPECT_EQ(StoredDefault().first, ClsidText(CLSID_TaporaKeyboard)) << "names match case-sensitively";
    page_.Choose(DefaultImCombo, u"Keyboard");
    ApplyDefaultInputMethod(page_);
    EXPECT_EQ(StoredDefault().first, ClsidText(CLSID_StandardKeyboard));
}

TEST_F(DefaultInputMethodTest, WithoutTheKeyNothingIsWritten) {
    ASSERT_TRUE(KeyExists(SipSettingsKeyPath)) << "the device's shell provides it";
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, SipSettingsKeyPath), ERROR_SUCCESS);
    page_.Choose(DefaultImCombo, u"Tapora");
    ApplyDefaultInputMethod(page_);
    EXPECT_FALSE(KeyExists(SipSettingsKeyPath));
}

TEST_F(DefaultInputMethodTest, TwinNamesShowByIdentifierButWriteTheFirstInEnumerationOrder) {
    ASSERT_TRUE(RegisterInputMethod(BetaClsid, u"Alpha", "/lib/libBeta.so"));
    StoreText(SipSettingsKeyPath, u"DefaultIm", ClsidText(BetaClsid));
    InitialiseDefaultInputMethod(page_);
    EXPECT_EQ(page_.comboTexts[DefaultImCombo], u"Alpha");
    page_.Choose(DefaultImCombo, u"Alpha");
    ApplyDefaultInputMethod(page_);
    EXPECT_EQ(StoredDefault().first, ClsidText(AlphaClsid));
}

TEST_F(DefaultInputMethodTest, LongNamesAreComparedWhole) {
    // Names may use all 259 units an enumeration record holds.
    const std::u16string stem(258, u'n');
    ASSERT_TRUE(RegisterInputMethod(AlphaClsid, stem + u"1", "/lib/libAlpha.so"));
    ASSERT_TRUE(RegisterInputMethod(BetaClsid, stem + u"2", "/lib/libBeta.so"));
    StoreText(SipSettingsKeyPath, u"DefaultIm", ClsidText(CLSID_TaporaKeyboard));
    page_.Choose(DefaultImCombo, stem + u"2");
    ApplyDefaultInputMethod(page_);
    EXPECT_EQ(StoredDefault().first, ClsidText(BetaClsid));
}
