#include "keyboard/input_method_object.h"

#include <atomic>
#include <new>

#include "keyboard/advisory_boxes.h"
#include "keyboard/companion_launch.h"
#include "glossary/glossary_store.h"
#include "platform/export_boundary.h"
#include "platform/input_method_interface.h"
#include "keyboard/key_output.h"
#include "keyboard/keyboard_window.h"
#include "keyboard/modal_interface.h"
#include "keyboard/panel_fonts.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/panel_icons.h"
#include "settings/parameters.h"
#include "platform/shell.h"
#include "keyboard/word_tracking.h"

#define TAPORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Live class factories and input-method objects, and LockServer locks: the
// only state the library changes from any thread, hence atomic.
std::atomic<LONG> ObjectCount{0};
std::atomic<LONG> LockCount{0};

// The host's callback, used (never AddRef'd or released) from RegisterCallback to Deselect.
IIMCallback* Callback = nullptr;
// The panel information the host gave at Select, handed back at Deselect.
SIPINFO CapturedPanel = {};
// What GetInfo reports and SetImInfo passes.
IMINFO Information = {};

bool Failed(HRESULT result) { return result < 0; }

// The controlling QueryInterface of both objects: IID_IUnknown gives the
// controlling unknown, the object's own interface id its interface part, each
// with one AddRef through its own table; the out pointer is null otherwise.
HRESULT AnswerQuery(REFIID iid, IUnknown* unknown, REFIID partId, IUnknown* part, void** object) {
    *object = nullptr;
    IUnknown* found = IsEqualGUID(iid, IID_IUnknown) ? unknown : IsEqualGUID(iid, partId) ? part : nullptr;
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    *object = found;
    return S_OK;
}

// The panel's scale on the screen when its rectangle was last computed.
WindowScale ReportedScale;

void RecomputePanelRect() {
    ReportedScale = PanelScale();
    Information.rcSipRect = InputPanelRect(GetSystemMetrics(SM_CXSCREEN), CapturedPanel.rcSipRect.bottom, ReportedScale);
}

void StartInputMethod(HWND inputPanelWindow) {
    SetInputPanelWindow(inputPanelWindow);
    ReadAllOptions();
    CapturedPanel = SIPINFO{};
    CapturedPanel.cbSize = sizeof(SIPINFO);
    SipGetInfo(&CapturedPanel);
    Information = IMINFO{};
    Information.cbSize = sizeof(IMINFO);
    CreatePanelIcons(Information);
    Information.fdwFlags = CapturedPanel.fdwFlags;
    // Nothing here is reported: without a window there is nothing to draw or size.
    RegisterKeyboardWindowClass();
    HWND keyboard = CreateKeyboardWindow(inputPanelWindow);
    CreateFonts(keyboard);
    CreateAdvisoryLines(keyboard);
    // The only box the open may show is the glossary's lack-of-memory message.
    SetNoModalInterface(0);
    const bool opened = OpenGlossary();
    SetNoModalInterface(1);
    // The word starts from the focused field's, when the host knows one.
    if (opened) RestartWordFromField();
}

void StopInputMethod() {
    CloseGlossary();
    DestroyAdvisoryLines();
    DeleteFonts();
    DestroyWindow(KeyboardWindow());
    UnregisterKeyboardWindowClass();
    SipSetInfo(&CapturedPanel);
    DestroyPanelIcons(Information);
    SetInputPanelWindow(nullptr);
    // The host may free its callback once the keyboard is deselected; the next
    // Select must not type into it before RegisterCallback hands over a new one.
    Callback = nullptr;
    SetKeyCallback(nullptr);
}

void RegisterHostCallback(IIMCallback* callback) {
    Callback = callback;
    SetKeyCallback(callback);
    RecomputePanelRect();
    if (Callback != nullptr) Callback->SetImInfo(&Information);
    ReleaseAllModifiers();
}

// The controlling unknown of both objects: counts the object's references,
// frees it at the last release, and answers queries for the object's one
// interface part.
template <typename Object, const IID& PartId>
struct ControllingUnknown final : IUnknown {
    Object* self;
    explicit ControllingUnknown(Object* object) : self(object) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return AnswerQuery(iid, this, PartId, &self->part_, object);
    }
    ULONG AddRef() override { return ++self->references_; }
    ULONG Release() override {
        const ULONG left = --self->references_;
        if (left == 0) {
            --ObjectCount;
            delete self;
        }
        return left;
    }
};

// Builds an object, counts it and answers the query on its controlling
// unknown; a failed query frees it again. `outOfMemory` is what a failed
// allocation gives.
template <typename Object, typename... Arguments>
HRESULT CreateObject(REFIID iid, void** object, HRESULT outOfMemory, Arguments... arguments) {
    auto* made = new (std::nothrow) Object(arguments...);
    if (made == nullptr) return outOfMemory;
    ++ObjectCount;
    const HRESULT result = made->unknown_.QueryInterface(iid, object);
    if (Failed(result)) {
        --ObjectCount;
        delete made;
    }
    return result;
}

// The input-method object: a controlling unknown and the IInputMethod part.
// Aggregated, the part's IUnknown methods go to the outer object.
class InputMethodObject {
public:
    static HRESULT Create(IUnknown* outer, REFIID iid, void** object) {
        return CreateObject<InputMethodObject>(iid, object, E_OUTOFMEMORY, outer);
    }

private:
    friend struct ControllingUnknown<InputMethodObject, IID_IInputMethod>;
    template <typename Object, typename... Arguments>
    friend HRESULT CreateObject(REFIID, void**, HRESULT, Arguments...);

    struct InputMethodPart final : IInputMethod {
        IUnknown* controlling;
        explicit InputMethodPart(IUnknown* unknown) : controlling(unknown) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return controlling->QueryInterface(iid, object); }
        ULONG AddRef() override { return controlling->AddRef(); }
        ULONG Release() override { return controlling->Release(); }
        HRESULT Select(HWND inputPanelWindow) override {
            StartInputMethod(inputPanelWindow);
            return S_OK;
        }
        HRESULT Deselect() override {
            StopInputMethod();
            return S_OK;
        }
        HRESULT Showing() override { return S_OK; }
        HRESULT Hiding() override { return S_OK; }
        HRESULT GetInfo(IMINFO* info) override {
            RecomputePanelRect();
            *info = Information;
            return S_OK;
        }
        HRESULT ReceiveSipInfo(SIPINFO*) override { return S_OK; }
        HRESULT RegisterCallback(IIMCallback* callback) override {
            RegisterHostCallback(callback);
            return S_OK;
        }
        HRESULT GetImData(DWORD, void*) override { return E_NOTIMPL; }
        HRESULT SetImData(DWORD, void*) override { return E_NOTIMPL; }
        HRESULT UserOptionsDlg(HWND) override {
            StartOptions();
            return S_OK;
        }
    };

    explicit InputMethodObject(IUnknown* outer) : unknown_(this), part_(outer != nullptr ? outer : &unknown_) {}

    ULONG references_ = 0;
    ControllingUnknown<InputMethodObject, IID_IInputMethod> unknown_;
    InputMethodPart part_;  // its controlling unknown is the outer object when there is one
};

// The class factory: a controlling unknown and the IClassFactory part. It is
// never aggregated, so the part forwards to its own unknown.
class ClassFactory {
public:
    static HRESULT Create(REFIID iid, void** object) {
        return CreateObject<ClassFactory>(iid, object, CLASS_E_CLASSNOTAVAILABLE);
    }

private:
    friend struct ControllingUnknown<ClassFactory, IID_IClassFactory>;
    template <typename Object, typename... Arguments>
    friend HRESULT CreateObject(REFIID, void**, HRESULT, Arguments...);

    struct FactoryPart final : IClassFactory {
        IUnknown* controlling;
        explicit FactoryPart(IUnknown* unknown) : controlling(unknown) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return controlling->QueryInterface(iid, object); }
        ULONG AddRef() override { return controlling->AddRef(); }
        ULONG Release() override { return controlling->Release(); }
        HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
            *object = nullptr;
            // An outer object may only ask for the inner unknown.
            if (outer != nullptr && !IsEqualGUID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
            return InputMethodObject::Create(outer, iid, object);
        }
        HRESULT LockServer(BOOL lock) override {
            if (lock)
                ++LockCount;
            else
                --LockCount;
            return S_OK;
        }
    };

    ClassFactory() : unknown_(this), part_(&unknown_) {}

    ULONG references_ = 0;
    ControllingUnknown<ClassFactory, IID_IClassFactory> unknown_;
    FactoryPart part_;
};

}  // namespace

void ChangeAdvisoryLines(int lines) {
    SetAdvisoryLines(lines);
    ResizeAndRestartKeyboard();
    Information.fdwFlags = SIPF_ON | SIPF_DOCKED;
    // Only the top moves: the panel keeps its bottom and its sides.
    Information.rcSipRect.top = CapturedPanel.rcSipRect.bottom - PanelHeightOnScreen(ReportedScale) + 1;
    if (Callback != nullptr) Callback->SetImInfo(&Information);
}

void ReportPanelSize() {
    if (Callback == nullptr || SameScale(PanelScale(), ReportedScale)) return;
    RecomputePanelRect();
    // The panel stays shown or hidden as it is.
    SIPINFO now = {};
    now.cbSize = sizeof now;
    if (SipGetInfo(&now)) Information.fdwFlags = now.fdwFlags;
    Callback->SetImInfo(&Information);
}

TAPORA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return WithoutExceptions("DllGetClassObject", E_FAIL, [&] {
        if (!IsEqualGUID(clsid, CLSID_TaporaKeyboard)) return CLASS_E_CLASSNOTAVAILABLE;
        return ClassFactory::Create(iid, object);
    });
}

// When in doubt the library stays loaded.
TAPORA_EXPORT HRESULT DllCanUnloadNow() {
    return WithoutExceptions("DllCanUnloadNow", S_FALSE, [] {
        return NoModalInterface() == 0 || ObjectCount != 0 || LockCount != 0 ? S_FALSE : S_OK;
    });
}
