#include "device/input-panel-host/x11_accessibility_focus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/host-script/trace_text.h"
#include "device/input-panel-host/field_echo.h"
#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/panel_state.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/text_field.h"
#include "settings/parameters.h"

// Last: GLib's TRUE and FALSE macros would rename the window layer's constants.
#include <atspi/atspi.h>

namespace {

// Under the keyboard's own key: auto-show when the command line does not say.
const WCHAR* const AutoShowValue = u"Auto show";

// How long the panel stays once the focus left the fields: the focus passes
// through other objects on its way (a popup, a window's frame, a dialog that
// closes), and comes back.
constexpr int LeavingMilliseconds = 500;
// The characters before the caret that are read: enough for the word there.
constexpr int TailCharacters = 128;
// How long a question to an application may block the panel; one that takes
// longer leaves the field's text unknown.
constexpr int AnswerMilliseconds = 800;

// What the bus says: a field took or lost the focus, its caret moved or its text changed.
const char* const Events[] = {"object:state-changed:focused", "object:text-caret-moved", "object:text-changed"};

struct Following {
    bool autoShow = false;
    bool trace = false;
    AtspiEventListener* listener = nullptr;
    AtspiAccessible* field = nullptr;  // the focused field, referenced; null when none
    TextPurpose purpose = TextPurpose::Normal;
    QTimer* leaving = nullptr;  // the grace before the panel hides
    QTimer* reading = nullptr;  // one read of the field for a burst of caret and text events
};
Following Follow;

// A field is what the user can type into: editable text, or a terminal
// (whose text is read-only to the toolkit but takes keys). A password
// field's role says what it is.
bool IsTextField(AtspiAccessible* object, TextPurpose& purpose) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool editable = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE) &&
                          !atspi_state_set_contains(states, ATSPI_STATE_READ_ONLY);
    if (states != nullptr) g_object_unref(states);
    purpose = role == ATSPI_ROLE_PASSWORD_TEXT ? TextPurpose::Password
              : role == ATSPI_ROLE_SPIN_BUTTON  ? TextPurpose::Digits
                                                : TextPurpose::Normal;
    return editable || role == ATSPI_ROLE_TERMINAL;
}

// The field's tail before the caret, in UTF-8, and whether the field holds
// more before it (`cut`); false when it cannot be read.
bool ReadTextBeforeCaret(AtspiAccessible* object, std::string& text, bool& cut) {
    AtspiText* field = atspi_accessible_get_text_iface(object);
    if (field == nullptr) return false;
    GError* error = nullptr;
    const gint caret = atspi_text_get_caret_offset(field, &error);
    gchar* before = nullptr;
    if (error == nullptr && caret >= 0)
        before = atspi_text_get_text(field, std::max(0, caret - TailCharacters), caret, &error);
    g_object_unref(field);
    if (error != nullptr) g_error_free(error);
    if (before == nullptr) return false;
    text = before;
    cut = caret > TailCharacters;
    g_free(before);
    return true;
}

const char* PurposeName(TextPurpose purpose) {
    switch (purpose) {
        case TextPurpose::Normal: return "normal";
        case TextPurpose::Password: return "password";
        case TextPurpose::Digits: return "digits";
        case TextPurpose::Address: return "address";
    }
    return "normal";
}

void Trace(const std::string& line) {
    if (!Follow.trace) return;
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool SameKind(const TextField& one, const TextField& other) {
    return one.known == other.known && one.purpose == other.purpose &&
           one.surroundingKnown == other.surroundingKnown;
}

// Tells the keyboard the field as it is now; `again` only when it changed by
// other means than the host's own typing (a field that takes the focus is
// told in any case: it may be another one that holds the same). A password
// field's text is never read, so that none of it passes through this process.
void ReportField(bool again = true) {
    TextField field;
    std::string before;
    bool cut = false;
    AtspiAccessible* read = Follow.field != nullptr ? static_cast<AtspiAccessible*>(g_object_ref(Follow.field)) : nullptr;
    if (read != nullptr) {
        field.known = true;
        field.purpose = Follow.purpose;
        if (Follow.purpose != TextPurpose::Password)
            field.surroundingKnown = ReadTextBeforeCaret(read, before, cut);
    }
    // libatspi hands out the events that came while it waited for an answer
    // (outside its own event handling): one that moved the focus has told
    // the newer field already.
    const bool overtaken = read != Follow.field;
    if (read != nullptr) g_object_unref(read);
    if (overtaken) return;
    // The field's echo of what the host typed is no news; the text it
    // reports otherwise is what the host's typing goes after.
    if (!again && SameKind(field, FocusedTextField()) &&
        (!field.surroundingKnown || EchoOfOwnTyping(before, cut, false)))
        return;
    if (field.surroundingKnown)
        ExpectFieldText(before);
    else
        ForgetFieldText();
    field.textBeforeCaret = Utf8ToUtf16(before);
    SetFocusedTextField(field);
    if (!field.known)
        Trace("field none");
    else
        Trace(std::string("field ") + PurposeName(field.purpose) +
              (field.surroundingKnown ? " " + QuoteTraceText(field.textBeforeCaret) : std::string()));
}

void ShowPanel(bool shown) {
    // Before the host has its panel (a message box at its start) there is nothing to show.
    if (!Follow.autoShow || InputPanelWindow() == nullptr || PanelShown() == shown) return;
    ShowInputPanel(shown);
    Trace(shown ? "panel shown" : "panel hidden");
}

void ForgetField() {
    if (Follow.field != nullptr) g_object_unref(Follow.field);
    Follow.field = nullptr;
}

// The focus went where nothing can be typed: no field now, and no panel
// unless a field takes the focus within the grace.
void LeaveField() {
    ForgetField();
    Follow.reading->stop();
    ReportField(false);
    if (Follow.autoShow) Follow.leaving->start();
}

// The grace is over with no field focused. The host's own menus, message
// boxes and dialogs take the focus from the field while they are open: the
// panel they belong to stays.
void HideAfterLeaving() {
    if (Follow.field != nullptr) return;
    if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr ||
        QApplication::activeWindow() != nullptr) {
        Trace("panel kept for the host's own window");
        return;
    }
    ShowPanel(false);
}

void FocusGained(AtspiAccessible* object) {
    // The host's own windows (its menus, when Qt's accessibility is on) are not where the user types.
    GError* error = nullptr;
    const guint process = atspi_accessible_get_process_id(object, &error);
    if (error != nullptr) {
        g_error_free(error);
        return;
    }
    if (process == static_cast<guint>(getpid())) return;
    TextPurpose purpose = TextPurpose::Normal;
    if (!IsTextField(object, purpose)) {
        LeaveField();
        return;
    }
    ForgetField();
    Follow.field = static_cast<AtspiAccessible*>(g_object_ref(object));
    Follow.purpose = purpose;
    Follow.leaving->stop();
    Follow.reading->stop();
    ReportField();
    ShowPanel(true);
}

void Heard(AtspiEvent* event, void*) {
    const std::string type = event->type != nullptr ? event->type : "";
    if (event->source != nullptr) {
        if (type.starts_with("object:state-changed:focused")) {
            if (event->detail1 != 0)
                FocusGained(event->source);
            else if (event->source == Follow.field)
                LeaveField();
        } else if (event->source == Follow.field && Follow.purpose != TextPurpose::Password) {
            // The caret moves with every key typed: the field is read once the burst is over.
            Follow.reading->start();
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// libatspi would start a session bus of its own (D-Bus's autolaunch) where
// the session has none: it is asked only when one is there to answer.
bool SessionBusKnown() {
    for (const char* variable : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat socket = {};
    return runtime != nullptr && *runtime != '\0' && stat((std::string(runtime) + "/bus").c_str(), &socket) == 0 &&
           S_ISSOCK(socket.st_mode);
}

// libatspi's own warnings while it connects become the one line the host prints.
void KeepFirstMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer kept) {
    auto* first = static_cast<std::string*>(kept);
    if (first->empty() && message != nullptr) *first = message;
}

bool Connect(std::string& why) {
    if (!SessionBusKnown()) {
        why = "the session has no D-Bus session bus";
        return false;
    }
    // Qt runs GLib's main context (the one libatspi attaches its connections
    // to) unless QT_NO_GLIB took it away.
    const QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (loop == nullptr || !loop->inherits("QEventDispatcherGlib")) {
        why = "Qt's event loop does not run GLib's";
        return false;
    }
    std::string warning;
    const GLogFunc previous = g_log_set_default_handler(KeepFirstMessage, &warning);
    atspi_set_timeout(AnswerMilliseconds, 0);
    const bool connected = atspi_init() == 0;
    Follow.listener = connected ? atspi_event_listener_new(Heard, nullptr, nullptr) : nullptr;
    bool listening = Follow.listener != nullptr;
    for (const char* event : Events) {
        GError* error = nullptr;
        if (listening && !atspi_event_listener_register(Follow.listener, event, &error)) {
            if (warning.empty() && error != nullptr) warning = error->message;
            listening = false;
        }
        if (error != nullptr) g_error_free(error);
    }
    g_log_set_default_handler(previous, nullptr);
    if (!listening) why = warning.empty() ? "the accessibility bus cannot be reached" : warning;
    return listening;
}

}  // namespace

bool FollowAccessibleFocus(bool autoShow, bool trace) {
    Follow.autoShow = autoShow;
    Follow.trace = trace;
    // The timers are there before the first event, which may come while the listener registers.
    Follow.leaving = new QTimer(QCoreApplication::instance());
    Follow.leaving->setSingleShot(true);
    Follow.leaving->setInterval(LeavingMilliseconds);
    QObject::connect(Follow.leaving, &QTimer::timeout, HideAfterLeaving);
    Follow.reading = new QTimer(QCoreApplication::instance());
    Follow.reading->setSingleShot(true);
    Follow.reading->setInterval(0);
    QObject::connect(Follow.reading, &QTimer::timeout, [] {
        if (Follow.field != nullptr) ReportField(false);
    });
    std::string why;
    if (!Connect(why)) {
        if (autoShow || trace)
            std::fprintf(stderr, "input-panel-host: text fields are not followed: %s\n", why.c_str());
        StopFollowingAccessibleFocus();
        return false;
    }
    return true;
}

bool StoredAutoShow() {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG read = opened == ERROR_SUCCESS
                          ? RegQueryValueExW(key, AutoShowValue, &type, reinterpret_cast<BYTE*>(&value), &size)
                          : opened;
    if (opened == ERROR_SUCCESS) RegCloseKey(key);
    if (read == ERROR_FILE_NOT_FOUND) return false;
    if (read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value <= 1) return value == 1;
    std::fprintf(stderr, "input-panel-host: %s: auto-show stays off\n",
                 read == ERROR_SUCCESS || read == ERROR_MORE_DATA
                     ? "the value \"Auto show\" under Software\\Norvane\\Tapora is not the number 0 or 1"
                     : "the registry cannot be read");
    return false;
}

void StopFollowingAccessibleFocus() {
    if (Follow.listener != nullptr) {
        for (const char* event : Events) atspi_event_listener_deregister(Follow.listener, event, nullptr);
        g_object_unref(Follow.listener);
        Follow.listener = nullptr;
    }
    ForgetField();
    ForgetFieldText();
    delete Follow.leaving;
    delete Follow.reading;
    Follow.leaving = Follow.reading = nullptr;
    if (atspi_is_initialized()) atspi_exit();
    if (FocusedTextField().known) SetFocusedTextField(TextField{});
}
