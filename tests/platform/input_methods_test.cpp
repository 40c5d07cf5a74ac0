#include <gtest/gtest.h>

#include "tests/support/device_fixture.h"
#include "tests/support/store_faults.h"
#include "platform/input_methods.h"

namespace {

const CLSID Keyboard = {0x7C4E2A91, 0x3B6D, 0x4E58, {0xA1, 0xF2, 0x9D, 0x0B, 0x46, 0xC3, 0xE7, 0x18}};

class InputMethodsTest : public DeviceTest {};

TEST_F(InputMethodsTest, StandardKeyboardIsAlwaysThereAndCurrentByDefault) {
    auto methods = EnumerateInputMethods();
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(methods[0].clsid, CLSID_StandardKeyboard));
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_StandardKeyboard));
    EXPECT_FALSE(SetCurrentInputMethod(Keyboard)) << "not installed";
    EXPECT_FALSE(RegisterInputMethod(CLSID_StandardKeyboard, u"Other", "/x.so"));
}

TEST_F(InputMethodsTest, RegisteredMethodCanBeMadeCurrentAndFallsBackWhenRemoved) {
    ASSERT_TRUE(RegisterInputMethod(Keyboard, u"Tapora", "/opt/libTaporaInput.so"));
    ASSERT_TRUE(RegisterInputMethod(Keyboard, u"Tapora", "/new/libTaporaInput.so"));  // again: replaced
    auto methods = EnumerateInputMethods();
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[1].name, u"Tapora");
    EXPECT_EQ(methods[1].library, "/new/libTaporaInput.so");
    ASSERT_TRUE(SetCurrentInputMethod(Keyboard));
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), Keyboard));
    ASSERT_TRUE(UnregisterInputMethod(Keyboard));
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_StandardKeyboard));
}

// The list of input methods is of a layout too: one newer than this
// release's is neither read nor written.
TEST_F(InputMethodsTest, ALayoutNewerThanThisReleasesIsRefused) {
    ASSERT_TRUE(RegisterInputMethod(Keyboard, u"Tapora", "/opt/libTaporaInput.so"));
    EXPECT_EQ(LayoutOf("inputpanel.sqlite3"), 1);
    StampLayout("inputpanel.sqlite3", 2);
    EXPECT_EQ(EnumerateInputMethods().size(), 1u) << "the standard keyboard alone";
    EXPECT_FALSE(RegisterInputMethod(Keyboard, u"Other", "/x.so"));
    EXPECT_FALSE(UnregisterInputMethod(Keyboard));
    EXPECT_EQ(LayoutOf("inputpanel.sqlite3"), 2);
}

// Under a failing statement step, at each step in turn, registering and
// making current are wholly done or wholly undone, as they reported.
TEST_F(InputMethodsTest, WritesUnderFailuresAreWhollyDoneOrUndoneAsReported) {
    const auto registered = [] { return EnumerateInputMethods().size() == 2; };
    ASSERT_TRUE(ForEachStepFault([] { return UnregisterInputMethod(Keyboard); },
                                 [] { return RegisterInputMethod(Keyboard, u"Tapora", "/opt/libTaporaInput.so"); },
                                 [&](const StoreFaultRun& run) {
                                     SCOPED_TRACE(Describe(run));
                                     EXPECT_EQ(IntegrityOf("inputpanel.sqlite3"), "ok");
                                     EXPECT_EQ(registered(), run.succeeded);
                                     EXPECT_FALSE(TransactionLeftOpen("inputpanel.sqlite3"));
                                 }));
    ASSERT_TRUE(ForEachStepFault(
        [] {
            return RegisterInputMethod(Keyboard, u"Tapora", "/opt/libTaporaInput.so") &&
                   SetCurrentInputMethod(CLSID_StandardKeyboard);
        },
        [] { return SetCurrentInputMethod(Keyboard); },
        [](const StoreFaultRun& run) {
            SCOPED_TRACE(Describe(run));
            EXPECT_EQ(IsEqualGUID(CurrentInputMethod(), Keyboard), run.succeeded);
            EXPECT_FALSE(TransactionLeftOpen("inputpanel.sqlite3"));
        }));
}

}  // namespace
