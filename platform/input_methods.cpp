#include "platform/input_methods.h"

#include "platform/device_constants.h"
#include "platform/registry.h"
#include "platform/sqlite_database.h"
#include "platform/text.h"

const CLSID CLSID_StandardKeyboard = {0x42429667, 0xAE04, 0x11D0, {0xA4, 0xF8, 0x00, 0xAA, 0x00, 0xA7, 0x49, 0xB9}};
const WCHAR* const StandardKeyboardName = u"Keyboard";

namespace {

// Layout 1; the first releases wrote the same tables without a version (0).
const char* const InputPanelSchema =
    "CREATE TABLE IF NOT EXISTS input_methods("
    " clsid TEXT PRIMARY KEY,"  // braced upper-case text form
    " name TEXT NOT NULL,"
    " library TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS current_input_method("
    " only INTEGER PRIMARY KEY CHECK (only = 0),"
    " clsid TEXT NOT NULL);";

const LayoutMigration InputPanelMigrations[] = {{0, 1, nullptr}};

const StoreLayout InputPanelLayout = {1, InputPanelSchema, 1, 0, nullptr, InputPanelMigrations, 1, nullptr, nullptr};

sqlite3* InputPanelStore() { return DeviceDatabase("inputpanel.sqlite3", &InputPanelLayout); }

bool ParseClsid(const unsigned char* text, CLSID& clsid) {
    if (!text) return false;
    std::u16string wide = Utf8ToUtf16(reinterpret_cast<const char*>(text));
    return CLSIDFromString(wide.c_str(), &clsid) == S_OK;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass temporaries that are gone
// before the statement is stepped.
void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

InputMethodEntry StandardKeyboard() { return {CLSID_StandardKeyboard, StandardKeyboardName, std::string()}; }

}  // namespace

// StringFromCLSID allocates the text, which is released here once converted. The result is also
// the key under which rows are stored and matched, so its form must stay the same.
std::string ClsidText(const CLSID& clsid) {
    WCHAR* text = nullptr;
    if (StringFromCLSID(clsid, &text) != S_OK) return std::string();
    std::string narrow = Utf16ToUtf8(text);
    CoTaskMemFree(text);
    return narrow;
}

std::vector<InputMethodEntry> EnumerateInputMethods() {
    std::vector<InputMethodEntry> methods{StandardKeyboard()};
    sqlite3* db = InputPanelStore();
    if (!db) return methods;
    sqlite3_stmt* s = CachedStatement(db, "SELECT clsid, name, library FROM input_methods ORDER BY rowid");
    if (!s) return methods;
    StatementReset reset{s};
    while (StepStatement(s) == SQLITE_ROW) {
        InputMethodEntry entry;
        if (!ParseClsid(sqlite3_column_text(s, 0), entry.clsid)) continue;  // a damaged row is passed over
        entry.name = Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        entry.library = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        methods.push_back(entry);
    }
    return methods;
}

// Reads the store afresh on each call; `found` is left alone when nothing matches.
bool FindInputMethod(const CLSID& clsid, InputMethodEntry& found) {
    for (const InputMethodEntry& entry : EnumerateInputMethods()) {
        if (IsEqualGUID(entry.clsid, clsid)) {
            found = entry;
            return true;
        }
    }
    return false;
}

bool RegisterInputMethod(const CLSID& clsid, const std::u16string& name, const std::string& library) {
    if (IsEqualGUID(clsid, CLSID_StandardKeyboard)) return false;
    sqlite3* db = InputPanelStore();
    if (!db) return false;
    WriteTransaction write(db);
    sqlite3_stmt* s = CachedStatement(db,
        "INSERT INTO input_methods(clsid, name, library) VALUES(?1, ?2, ?3)"
        " ON CONFLICT(clsid) DO UPDATE SET name = excluded.name, library = excluded.library");
    if (!write.Started() || !s) return false;
    {
        StatementReset reset{s};
        BindText(s, 1, ClsidText(clsid));
        BindText(s, 2, Utf16ToUtf8(name));
        BindText(s, 3, library);
        if (StepStatement(s) != SQLITE_DONE) return false;
    }
    return write.Commit();
}

bool UnregisterInputMethod(const CLSID& clsid) {
    sqlite3* db = InputPanelStore();
    if (!db) return false;
    WriteTransaction write(db);
    sqlite3_stmt* s = CachedStatement(db, "DELETE FROM input_methods WHERE clsid = ?1");
    if (!write.Started() || !s) return false;
    {
        StatementReset reset{s};
        BindText(s, 1, ClsidText(clsid));
        if (StepStatement(s) != SQLITE_DONE) return false;
    }
    return write.Commit();
}

CLSID CurrentInputMethod() {
    CLSID current = CLSID_StandardKeyboard;
    return RecordedInputMethod(current) ? current : CLSID_StandardKeyboard;
}

bool RecordedInputMethod(CLSID& clsid) {
    sqlite3* db = InputPanelStore();
    if (!db) return false;
    CLSID recorded = {};
    {
        sqlite3_stmt* s = CachedStatement(db, "SELECT clsid FROM current_input_method WHERE only = 0");
        if (!s) return false;
        StatementReset reset{s};
        if (StepStatement(s) != SQLITE_ROW || !ParseClsid(sqlite3_column_text(s, 0), recorded)) return false;
    }
    InputMethodEntry found;
    if (!FindInputMethod(recorded, found)) return false;
    clsid = recorded;
    return true;
}

bool DefaultInputMethod(CLSID& clsid) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SipSettingsKeyPath, &key) != ERROR_SUCCESS) return false;
    WCHAR text[DefaultImBytes / sizeof(WCHAR) + 1] = {};  // one unit more keeps a full value terminated
    DWORD size = DefaultImBytes;
    const LONG read = RegQueryValueExW(key, DefaultImValueName, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && CLSIDFromString(text, &clsid) == S_OK;
}

bool SetCurrentInputMethod(const CLSID& clsid) {
    InputMethodEntry found;
    if (!FindInputMethod(clsid, found)) return false;
    sqlite3* db = InputPanelStore();
    if (!db) return false;
    WriteTransaction write(db);
    sqlite3_stmt* s = CachedStatement(db, "INSERT OR REPLACE INTO current_input_method(only, clsid) VALUES(0, ?1)");
    if (!write.Started() || !s) return false;
    {
        StatementReset reset{s};
        BindText(s, 1, ClsidText(clsid));
        if (StepStatement(s) != SQLITE_DONE) return false;
    }
    return write.Commit();
}
