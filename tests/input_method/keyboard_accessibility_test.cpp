// The keyboard window through Qt's accessibility, as a screen reader reaches
// it: keys named by what they type, modifiers as toggles, the advisory lines
// as buttons, and pressing them types through the library.
#include <QAccessible>
#include <QWidget>

#include "glossary/glossary_store.h"
#include "tests/input_method/input_method_fixture.h"
#include "settings/parameters.h"
#include "platform/qt_surface.h"

namespace {

class KeyboardAccessibilityTest : public InputMethodTest {
protected:
    QAccessibleInterface* KeyboardInterface() const {
        return QAccessible::queryAccessibleInterface(WindowWidget(Keyboard()));
    }
    // The first child named `name`; null when there is none.
    QAccessibleInterface* Child(const QString& name) const {
        QAccessibleInterface* keyboard = KeyboardInterface();
        for (int i = 0; keyboard && i < keyboard->childCount(); ++i) {
            QAccessibleInterface* child = keyboard->child(i);
            if (child && child->text(QAccessible::Name) == name) return child;
        }
        return nullptr;
    }
    void Press(QAccessibleInterface* child) {
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->actionInterface(), nullptr);
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        RunEvents();
    }
};

}  // namespace

TEST_F(KeyboardAccessibilityTest, KeysArePressableButtonsNamedByWhatTheyType) {
    Start();
    QAccessibleInterface* keyboard = KeyboardInterface();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->text(QAccessible::Name), "Tapora keyboard");
    EXPECT_GE(keyboard->childCount(), 60);
    for (int i = 0; i < keyboard->childCount(); ++i) {
        QAccessibleInterface* child = keyboard->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "child " << i;
        EXPECT_EQ(child->role(), child->state().checkable ? QAccessible::CheckBox : QAccessible::Button);
        EXPECT_EQ(keyboard->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), keyboard);
        EXPECT_TRUE(WindowWidget(Keyboard())->rect().contains(
            WindowWidget(Keyboard())->mapFromGlobal(child->rect().center())))
            << "child " << i << " lies on the panel";
    }

    QAccessibleInterface* h = Child("h");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(keyboard->childAt(h->rect().center().x(), h->rect().center().y()), h);
    callback_.events.clear();
    Press(h);
    EXPECT_EQ(callback_.Typed(), u"h");

    // Shift: a toggle that says it is on, and the letters named as it types them.
    QAccessibleInterface* shift = Child("Shift");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->role(), QAccessible::CheckBox);
    EXPECT_TRUE(shift->state().checkable);
    EXPECT_FALSE(shift->state().checked);
    Press(shift);
    EXPECT_EQ(shift->text(QAccessible::Name), "Shift");
    EXPECT_TRUE(shift->state().checked);
    EXPECT_EQ(Child("h"), nullptr);
    callback_.events.clear();
    Press(Child("H"));
    EXPECT_EQ(callback_.Typed(), u"H");
    EXPECT_FALSE(shift->state().checked) << "one shot";

    // Alt is the slide of Escape/Alt: pressing it latches Alt without typing.
    QAccessibleInterface* alt = Child("Alt");
    ASSERT_NE(alt, nullptr);
    callback_.events.clear();
    Press(alt);
    EXPECT_TRUE(alt->state().checked);
    EXPECT_EQ(callback_.Lines(), (std::vector<std::string>{"vk 18 down"}));
    Stop();
}

TEST_F(KeyboardAccessibilityTest, AdvisoryLinesAreButtonsNamedByTheirText) {
    ReadAllOptions();
    SetAdvisoryLines(2);
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    ASSERT_NE(AddEntry(u"ty", u"thank you"), 0u);
    CloseGlossary();
    Start();
    const int keys = KeyboardInterface()->childCount();
    EXPECT_EQ(Child("thank you"), nullptr) << "an empty line is no button";
    TapCharacter(u't');
    TapCharacter(u'y');
    QAccessibleInterface* line = Child("thank you");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(KeyboardInterface()->childCount(), keys + 1);
    EXPECT_EQ(line->role(), QAccessible::Button);
    callback_.events.clear();
    Press(line);
    EXPECT_EQ(callback_.Typed(), u"\b\bthank you ");

    // A line the panel's height hides is not offered.
    Stop();
    ReadAllOptions();
    SetAdvisoryLines(0);
    Start();
    TapCharacter(u't');
    TapCharacter(u'y');
    EXPECT_EQ(Child("thank you"), nullptr);
    Stop();
}
