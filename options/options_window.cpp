#include "options/options_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "platform/message_box.h"
#include "options/options_program.h"
#include "options/options_sheet.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"

namespace {

constexpr int SheetFontPoints = 9;

// Where each direction's button and combo box sit around the sample letter.
struct GridCell {
    int row;
    int column;
};
const GridCell DirectionCells[DirectionCount] = {
    {0, 1}, {2, 1}, {1, 2}, {1, 0}, {0, 2}, {0, 0}, {2, 2}, {2, 0},
};
// What a screen reader calls each direction's combo box and button.
const char16_t* const DirectionNames[DirectionCount] = {
    u"North", u"South", u"East", u"West", u"North-east", u"North-west", u"South-east", u"South-west",
};

QString Text(const WCHAR* text) { return QString::fromUtf16(text); }

// A combo box with a sorted list. The rules' text shows in the box (as its
// hint text) without choosing an item; the chosen item is the one the user
// picked, reported when the list closes on it.
class SheetCombo final : public QComboBox {
public:
    SheetCombo(SheetPageIndex page, int id) : page_(page), id_(id) {
        QPalette colours = palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, QPalette::PlaceholderText, colours.color(group, QPalette::ButtonText));
        setPalette(colours);  // the shown text reads as ordinary text, not as a hint
        connect(this, &QComboBox::activated, this, [this] { ChooseComboItem(page_, id_); });
    }

    void showPopup() override {
        DropComboList(page_, id_);
        QComboBox::showPopup();
        // The list opens on the item the box shows.
        if (currentIndex() < 0) {
            const int shown = findText(placeholderText(), Qt::MatchExactly);
            if (shown >= 0) view()->setCurrentIndex(model()->index(shown, 0));
        }
    }

private:
    SheetPageIndex page_;
    int id_;
};

// A spin with its read-only number box; the arrows and the arrow keys move it.
class DistanceSpin final : public QSpinBox {
public:
    explicit DistanceSpin(int id) {
        lineEdit()->setReadOnly(true);
        connect(this, &QSpinBox::valueChanged, this, [id](int value) { ChangeDistance(id, value); });
    }
};

// One page's controls by id, as the rules see them.
class QtPage final : public SheetPage {
public:
    explicit QtPage(HWND sheet) : sheet_(sheet) {}

    template <typename Control>
    Control* Add(int id, Control* control) {
        if (id != NoControlId) {
            controls_[id] = control;
            control->setObjectName(QString::number(id));
        }
        return control;
    }

    void CheckButton(int id, bool checked) override {
        auto* button = qobject_cast<QAbstractButton*>(Control(id));
        if (!button) return;
        // An auto-exclusive button refuses to be unchecked; the rules set each one.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(checked);
        button->setAutoExclusive(exclusive);
    }
    void SetControlText(int id, const WCHAR* text) override {
        QWidget* control = Control(id);
        if (auto* label = qobject_cast<QLabel*>(control)) label->setText(Text(text));
        if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(Text(text));
        if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(Text(text));
    }
    void ShowControl(int id, bool shown) override {
        if (QWidget* control = Control(id)) control->setHidden(!shown);
    }
    void EnableControl(int id, bool enabled) override {
        if (QWidget* control = Control(id)) control->setEnabled(enabled);
    }
    void SetControlFont(int id, HFONT font) override {
        const QFont* qtFont = FontOfObject(font);
        QWidget* control = Control(id);
        if (qtFont && control) control->setFont(*qtFont);
    }
    void SetSpinRange(int id, int low, int high) override {
        if (auto* spin = qobject_cast<QSpinBox*>(Control(id))) {
            const QSignalBlocker quiet(spin);
            spin->setRange(low, high);
        }
    }
    void SetSpinPosition(int id, int position) override {
        if (auto* spin = qobject_cast<QSpinBox*>(Control(id))) {
            const QSignalBlocker quiet(spin);
            spin->setValue(position);
        }
    }
    void AddComboItem(int id, const WCHAR* text) override {
        auto* combo = qobject_cast<QComboBox*>(Control(id));
        if (!combo) return;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const QString item = Text(text);
        int at = 0;  // after every item that sorts before it or equal to it
        while (at < combo->count() && collator.compare(combo->itemText(at), item) <= 0) ++at;
        const bool chosen = combo->currentIndex() >= 0;
        combo->insertItem(at, item);
        if (!chosen) combo->setCurrentIndex(-1);  // adding chooses nothing
    }
    void SetComboText(int id, const WCHAR* text) override {
        if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
            combo->setCurrentIndex(-1);
            combo->setPlaceholderText(Text(text));
        }
    }
    std::optional<std::u16string> ChosenComboItem(int id) override {
        auto* combo = qobject_cast<QComboBox*>(Control(id));
        if (!combo || combo->currentIndex() < 0) return std::nullopt;
        return combo->currentText().toStdU16String();
    }
    void SetComboDroppedHeight(int id, int height) override {
        auto* combo = qobject_cast<QComboBox*>(Control(id));
        if (!combo || combo->count() == 0) return;
        const int row = std::max(1, combo->view()->sizeHintForRow(0));
        combo->setMaxVisibleItems(std::max(combo->maxVisibleItems(), (height - combo->height()) / row));
    }
    int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) override {
        return MessageBoxW(sheet_, text, caption, type);
    }

private:
    QWidget* Control(int id) const {
        const auto found = controls_.find(id);
        return found == controls_.end() ? nullptr : found->second;
    }

    HWND sheet_;
    std::map<int, QWidget*> controls_;
};

// The Qt side of the one sheet of the process; user-interface thread only.
struct SheetWidgets {
    HWND window = nullptr;
    QTabWidget* tabs = nullptr;
    QScrollArea* pageAreas[SheetPageCount] = {};
    std::unique_ptr<QtPage> pages[SheetPageCount];
};
// The property sheet's widgets: a process shows one sheet, and only the
// user-interface thread touches it.
SheetWidgets Sheet;

QRadioButton* Radio(QtPage& page, SheetPageIndex index, int id, const WCHAR* text) {
    auto* radio = page.Add(id, new QRadioButton(Text(text)));
    QObject::connect(radio, &QAbstractButton::clicked, radio, [index, id] { ClickControl(index, id); });
    return radio;
}

void AddRadioGroups(QtPage& page, SheetPageIndex index, const RadioGroup* groups, int count,
                    QBoxLayout* layout, Qt::Orientation orientation) {
    for (int g = 0; g < count; ++g) {
        auto* group = new QGroupBox(Text(groups[g].title));
        QBoxLayout* radios = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(group))
                                                           : new QVBoxLayout(group);
        for (int c = 0; c < groups[g].count; ++c)
            radios->addWidget(Radio(page, index, groups[g].choices[c].id, groups[g].choices[c].text));
        if (orientation == Qt::Horizontal) radios->addStretch();
        layout->addWidget(group);
    }
}

void BuildSliding(QtPage& page, QVBoxLayout* layout) {
    auto* group = page.Add(SlidingGroupBox, new QGroupBox);
    group->setAccessibleName(QStringLiteral("Sliding"));
    auto* radios = new QVBoxLayout(group);
    for (int mode = 0; mode < 3; ++mode)
        radios->addWidget(Radio(page, SlidingPage, SlideModeRadios[mode], SlideModeTexts[mode]));
    layout->addWidget(group);

    auto* distances = new QGridLayout;
    const struct {
        int labelId, spinId, boxId;
        const WCHAR* text;
    } rows[] = {{ShortDistanceLabel, ShortDistanceSpin, ShortDistanceBox, ShortDistanceText},
                {LongDistanceLabel, LongDistanceSpin, LongDistanceBox, LongDistanceText}};
    for (int row = 0; row < 2; ++row) {
        auto* label = page.Add(rows[row].labelId, new QLabel(Text(rows[row].text)));
        distances->addWidget(label, row, 0);
        auto* spin = new DistanceSpin(rows[row].spinId);
        label->setBuddy(spin);  // the spin is named by its label, whichever text it shows
        page.Add(rows[row].boxId, spin);  // the number box is part of the spin
        distances->addWidget(page.Add(rows[row].spinId, spin), row, 1);
    }
    distances->setColumnStretch(2, 1);
    layout->addLayout(distances);
}

void BuildCustomize(QtPage& page, QVBoxLayout* layout) {
    auto* group = page.Add(CustomizeGroupBox, new QGroupBox);
    group->setAccessibleName(QStringLiteral("Slide directions"));
    auto* compass = new QGridLayout(group);
    // Tab goes through the compass row by row, as it reads, not in slide-code order.
    std::map<std::pair<int, int>, std::pair<QWidget*, QWidget*>> byCell;
    for (int d = 0; d < DirectionCount; ++d) {
        auto* cell = new QVBoxLayout;
        auto* button = page.Add(Directions[d].buttonId, new QPushButton(Text(SlideDirections[d].abbreviation)));
        const int buttonId = Directions[d].buttonId;
        QObject::connect(button, &QPushButton::clicked, button,
                         [buttonId] { ClickControl(CustomizePage, buttonId); });
        auto* combo = page.Add(Directions[d].comboId, new SheetCombo(CustomizePage, Directions[d].comboId));
        combo->setMinimumContentsLength(2);
        const QString direction = QString::fromUtf16(DirectionNames[d]);
        combo->setAccessibleName(direction + QStringLiteral(" slide"));
        button->setAccessibleDescription(QStringLiteral("Custom texts of the ") + direction + QStringLiteral(" slide"));
        button->setAutoDefault(true);  // Enter on the button clicks it, not the sheet's OK
        // Buttons sit on the outer side: above in the top rows, below in the bottom one.
        const bool bottom = DirectionCells[d].row == 2;
        QWidget* upper = bottom ? static_cast<QWidget*>(combo) : button;
        QWidget* lower = bottom ? static_cast<QWidget*>(button) : combo;
        cell->addWidget(upper);
        cell->addWidget(lower);
        compass->addLayout(cell, DirectionCells[d].row, DirectionCells[d].column);
        byCell[{DirectionCells[d].row, DirectionCells[d].column}] = {upper, lower};
    }
    QWidget* previous = nullptr;
    for (const auto& [cell, widgets] : byCell) {
        for (QWidget* widget : {widgets.first, widgets.second}) {
            if (previous) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
    auto* sample = page.Add(SampleLetter, new QLabel(Text(SampleLetterText)));
    sample->setAlignment(Qt::AlignCenter);
    compass->addWidget(sample, 1, 1);
    layout->addWidget(group);
    for (const WCHAR* note : CustomizeNotes) {
        auto* line = new QLabel(Text(note));
        line->setWordWrap(true);
        layout->addWidget(line);
    }
}

// A label and its combo box on a row of their own.
void AddComboRow(QtPage& page, QVBoxLayout* layout, const WCHAR* text, int id) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(Text(text));
    row->addWidget(label);
    auto* combo = page.Add(id, new SheetCombo(OtherPage, id));
    label->setBuddy(combo);
    row->addWidget(combo, 1);
    layout->addLayout(row);
}

void BuildOther(QtPage& page, QVBoxLayout* layout) {
    AddRadioGroups(page, OtherPage, OtherGroups, OtherGroupCount, layout, Qt::Horizontal);
    if (SheetOffersPanelSize()) AddComboRow(page, layout, PanelSizeLabel, PanelSizeCombo);
    AddComboRow(page, layout, DefaultImLabel, DefaultImCombo);
    auto* sync = page.Add(SyncFolderLine, new QLabel);
    sync->setWordWrap(true);
    sync->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sync);
}

// Builds a page the first time it is shown, as a property sheet creates its
// pages, and hands it to the rules.
void OpenPage(int index) {
    if (index < 0 || index >= SheetPageCount || Sheet.pages[index]) return;
    const auto page = static_cast<SheetPageIndex>(index);
    Sheet.pages[index] = std::make_unique<QtPage>(Sheet.window);
    QtPage& controls = *Sheet.pages[index];
    auto* content = new QWidget;
    content->setObjectName(Text(SheetPages[index].title));
    auto* layout = new QVBoxLayout(content);
    switch (page) {
        case SlidingPage: BuildSliding(controls, layout); break;
        case CustomizePage: BuildCustomize(controls, layout); break;
        case NumbersPage:
            AddRadioGroups(controls, page, NumbersGroups, NumbersGroupCount, layout, Qt::Vertical);
            break;
        case OtherPage: BuildOther(controls, layout); break;
        default: break;
    }
    layout->addStretch();
    Sheet.pageAreas[index]->setWidget(content);
    InitialisePage(page, controls);
}

// The visible desktop that the input-panel host reports, else the screen.
QRect FreeArea() {
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (SHSipInfo(SPI_GETSIPINFO, 0, &info, 0)) {
        const RECT& desktop = info.rcVisibleDesktop;
        if (desktop.right > desktop.left && desktop.bottom > desktop.top)
            return QRect(desktop.left, desktop.top, desktop.right - desktop.left,
                         desktop.bottom - desktop.top);
    }
    // Without an input-panel host to ask, the sheet takes a handheld's screen
    // (or less) rather than a whole desktop display.
    return QRect(0, 0, std::min(GetSystemMetrics(SM_CXSCREEN), HandheldScreenWidth),
                 std::min(GetSystemMetrics(SM_CYSCREEN), HandheldScreenHeight));
}

// On the handheld the sheet fills the free area; on the desktop it keeps the
// size the user gives it.
void FitToFreeArea(HWND window) {
    if (!OnHandheldScreen()) return;
    const QRect area = FreeArea();
    SetWindowPos(window, HWND_TOP, area.x(), area.y(), area.width(), area.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The input panel may also have moved while the sheet was in the background.
class SheetEvents final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && Sheet.window) FitToFreeArea(Sheet.window);
        return false;
    }
};

// The pages' tabs. Ctrl+Tab is the sheet's, from any control, the OK and
// Cancel buttons too: the tabs hand it on.
class SheetTabs final : public QTabWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

LRESULT SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) AcceptSheet();
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
                DestroyWindow(window);
            else if (Sheet.tabs)
                Sheet.tabs->setCurrentIndex(TurnedPage(Sheet.tabs->currentIndex(), LOWORD(wParam)));
            return 0;
        case WM_SETTINGCHANGE:
            if (wParam == SPI_SETSIPINFO) FitToFreeArea(window);
            return 0;
        case WM_DESTROY:
            for (int index = 0; index < SheetPageCount; ++index)
                ForgetPage(static_cast<SheetPageIndex>(index));
            Sheet = SheetWidgets();
            QCoreApplication::quit();
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterSheetClass() {
    static bool registered = false;
    if (!registered) {
        const WNDCLASSW sheetClass = {0, SheetProcedure, nullptr, GetStockObject(WHITE_BRUSH),
                                      OptionsWindowClass};
        registered = RegisterClassW(&sheetClass) != 0;
    }
    return registered;
}

QFont SheetTextFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, SheetFontPoints * GetDeviceCaps(nullptr, LOGPIXELSY) / 72));
    return font;
}

}  // namespace

HWND CreateOptionsSheet() {
    if (Sheet.window || !RegisterSheetClass()) return nullptr;
    BeginSheet();
    // On the desktop the sheet opens at a handheld-like size where the window manager puts it.
    int x = CW_USEDEFAULT, y = 0, width = CW_USEDEFAULT, height = 0;
    if (OnHandheldScreen()) {
        const QRect area = FreeArea();
        x = area.x();
        y = area.y();
        width = area.width();
        height = area.height();
    }
    HWND window = CreateWindowExW(0, OptionsWindowClass, OptionsCaption, 0, x, y, width, height, nullptr, 0);
    QWidget* root = WindowWidget(window);
    if (!root) return nullptr;
    Sheet.window = window;
    root->setFont(SheetTextFont());
    root->installEventFilter(new SheetEvents(root));
    SetWindowAccelerators(window, SheetKeys, SheetKeyCount);

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Sheet.tabs = new SheetTabs;
    Sheet.tabs->setTabPosition(QTabWidget::South);  // the handheld's sheets have their tabs below the page
    Sheet.tabs->setDocumentMode(true);
    Sheet.tabs->tabBar()->setExpanding(true);
    for (int index = 0; index < SheetPageCount; ++index) {
        Sheet.pageAreas[index] = new QScrollArea;
        Sheet.pageAreas[index]->setWidgetResizable(true);
        Sheet.pageAreas[index]->setFrameShape(QFrame::NoFrame);
        Sheet.pageAreas[index]->setFocusPolicy(Qt::NoFocus);  // Tab goes to the page's controls
        Sheet.tabs->addTab(Sheet.pageAreas[index], Text(SheetPages[index].title));
    }
    layout->addWidget(Sheet.tabs, 1);

    // The menu bar's place at the bottom holds the sheet's two commands.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->setMinimumHeight(GetSystemMetrics(SM_CYMENU));
    QObject::connect(buttons, &QDialogButtonBox::accepted, buttons,
                     [window] { SendMessageW(window, WM_COMMAND, IDOK, 0); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, buttons,
                     [window] { SendMessageW(window, WM_COMMAND, IDCANCEL, 0); });
    layout->addWidget(buttons);

    OpenPage(SlidingPage);
    QObject::connect(Sheet.tabs, &QTabWidget::currentChanged, Sheet.tabs, OpenPage);
    ShowWindow(window, SW_SHOW);
    return window;
}

void RunOptionsSheet() {
    if (CreateOptionsSheet()) QApplication::exec();
}
