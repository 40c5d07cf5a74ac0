// The About box as a Qt dialog built from its template: sizes in dialog units
// of its "MS Sans Serif" 8 font, eleven centred lines in the keyboard's fonts.
#include "keyboard/about_box.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <algorithm>

#include "keyboard/keyboard_window.h"
#include "keyboard/modal_interface.h"
#include "platform/message_box.h"
#include "keyboard/panel_fonts.h"
#include "platform/qt_surface.h"
#include "platform/tapora_version.h"  // shown in the caption and on the third line

namespace {

struct AboutLine {
    int id;
    int y;       // dialog units
    int height;  // dialog units
    const char16_t* text;
    PanelFont font;
};

constexpr int DialogWidth = 156;  // dialog units; every line spans it
constexpr int DialogHeight = 164;
const char16_t* const DialogCaption = u"About  Tapora " TAPORA_VERSION;
const char16_t* const DialogFontFace = u"MS Sans Serif";
constexpr int DialogFontPoints = 8;
// The OK button below the lines, which stands for the caption's button of the device.
constexpr int ButtonY = 145;
constexpr int ButtonWidth = 40;
constexpr int ButtonHeight = 14;

const AboutLine AboutLines[] = {
    {1021, 5, 13, u"TAPORA", TitleFont},
    {1022, 18, 8, u"for the Pocket PC", MediumBoldFont},
    {1023, 28, 8, u"Version " TAPORA_VERSION ", built " __DATE__, SmallFont},
    {1024, 47, 8, u"from", SmallBoldFont},
    {1025, 55, 8, u"Norvane", MediumBoldFont},
    {1026, 65, 8, u"Keyboard, slides and glossary by Norvane", SmallFont},
    {1027, 85, 8, u"Copyright (C) 2026 Norvane", SmallFont},
    {1028, 93, 8, u"All rights reserved.", SmallFont},
    {1029, 102, 8, u"Tapora is a trademark of Norvane.", SmallFont},
    {1030, 122, 8, u"Questions and ideas:", SmallFont},
    {1031, 131, 8, u"support@norvane.example", SmallFont},
};

// The dialog font's average letter width and its height, in pixels: a dialog
// unit is a quarter of the one across and an eighth of the other down.
struct DialogUnits {
    int baseX;
    int baseY;
};

int Across(const DialogUnits& units, int dialogUnits) { return dialogUnits * units.baseX / 4; }
int Down(const DialogUnits& units, int dialogUnits) { return dialogUnits * units.baseY / 8; }

DialogUnits UnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont(HWND owner) {
    QFont font(QString::fromUtf16(DialogFontFace));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(DialogFontPoints * GetDeviceCaps(GetWindowSurface(owner), LOGPIXELSY) / 72);
    return font;
}

void RunAboutDialog(HWND owner) {
    QDialog dialog(WindowWidget(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QString::number(AboutDialogId));
    dialog.setWindowTitle(QString::fromUtf16(DialogCaption));
    dialog.setFont(DialogFont(owner));
    const DialogUnits units = UnitsOf(dialog.font());
    dialog.setFixedSize(Across(units, DialogWidth), Down(units, DialogHeight));
    for (const AboutLine& line : AboutLines) {
        auto* label = new QLabel(QString::fromUtf16(line.text), &dialog);
        label->setObjectName(QString::number(line.id));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (const QFont* font = FontOfObject(PanelFontHandle(line.font))) label->setFont(*font);
        // A substitute face may stand taller than the line it replaces: no line is cut.
        const int height = std::max(Down(units, line.height), QFontMetrics(label->font()).height());
        label->setGeometry(0, Down(units, line.y), Across(units, DialogWidth), height);
    }
    // OK, Enter, Escape and the caption's close button end the box with 0, as IDCANCEL does.
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QString::number(IDCANCEL));
    ok->setDefault(true);
    ok->setGeometry(Across(units, (DialogWidth - ButtonWidth) / 2), Down(units, ButtonY), Across(units, ButtonWidth),
                    Down(units, ButtonHeight));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::reject);
    ok->setFocus();
    dialog.exec();
}

}  // namespace

void ShowAbout() {
    SetNoModalInterface(0);
    HWND owner = KeyboardWindow();
    const ModalRequest request = {ModalKind::Dialog, owner, nullptr, nullptr, 0, AboutDialogId, nullptr};
    if (AskModalAnswerSource(request) == ModalNotAnswered && HasInteractiveDisplay()) RunAboutDialog(owner);
    SetNoModalInterface(1);
}
