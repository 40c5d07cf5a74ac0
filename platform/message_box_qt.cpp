// Message boxes as QMessageBox, after the modal answer source.
#include <QMessageBox>
#include <cstdio>
#include <vector>

#include "platform/message_box.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {

QString ToQString(const WCHAR* text) { return text ? QString::fromUtf16(text) : QString(); }

QMessageBox::Icon IconOf(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// A desktop shows a box that asks with the question icon, whatever its flags
// say; the handheld shows it as the flags say.
QMessageBox::Icon ShownIcon(UINT type) {
    const UINT buttons = type & 0x0F;
    const bool asks = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
    if (IconOf(type) == QMessageBox::NoIcon && asks && !OnHandheldScreen()) return QMessageBox::Question;
    return IconOf(type);
}

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of each box type, in the order MB_DEFBUTTON counts them.
std::vector<ButtonAnswer> ButtonsOf(UINT type) {
    switch (type & 0x0F) {
        case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        default: return {{QMessageBox::Ok, IDOK}};
    }
}

int PresentMessageBox(void* owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    HWND ownerWindow = IsWindow(static_cast<HWND>(owner)) ? static_cast<HWND>(owner) : nullptr;
    const ModalRequest request = {ModalKind::MessageBox, ownerWindow, caption, text, type, 0, nullptr};
    const int scripted = AskModalAnswerSource(request);
    if (scripted != ModalNotAnswered) return scripted;
    if (!HasInteractiveDisplay()) {
        // Nobody to ask: the box is dismissed, but its text is not lost.
        std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(caption ? caption : u"").c_str(),
                     Utf16ToUtf8(text ? text : u"").c_str());
        return DefaultMessageBoxAnswer(type);
    }
    QMessageBox box(ShownIcon(type), ToQString(caption), ToQString(text), QMessageBox::NoButton,
                    WindowWidget(ownerWindow));
    const std::vector<ButtonAnswer> buttons = ButtonsOf(type);
    for (const ButtonAnswer& button : buttons) box.addButton(button.button);
    const std::size_t defaultIndex = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].button);
    if (type & MB_SETFOREGROUND) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const ButtonAnswer& button : buttons) {
        if (clicked != nullptr && clicked == box.button(button.button)) return button.answer;
    }
    return DefaultMessageBoxAnswer(type);
}

}  // namespace

void StartWindowLayer() { SetMessageBoxPresenter(PresentMessageBox); }
