#include "platform/com.h"

#include <cstdio>
#include <cstdlib>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};


namespace {
constexpr int ClsidTextUnits = 39;  // braces, 32 digits, 4 dashes and the terminator

int HexValue(WCHAR unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}
}  // namespace

HRESULT StringFromCLSID(REFCLSID clsid, WCHAR** text) {
    if (!text) return E_INVALIDARG;
    char narrow[ClsidTextUnits];
    std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(clsid.Data1), clsid.Data2, clsid.Data3, clsid.Data4[0], clsid.Data4[1],
                  clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
    auto* wide = static_cast<WCHAR*>(std::malloc(ClsidTextUnits * sizeof(WCHAR)));
    if (!wide) return E_OUTOFMEMORY;
    for (int i = 0; i < ClsidTextUnits; ++i) wide[i] = static_cast<WCHAR>(narrow[i]);
    *text = wide;
    return S_OK;
}

HRESULT CLSIDFromString(const WCHAR* text, CLSID* clsid) {
    if (!text || !clsid) return E_INVALIDARG;
    // Positions of the 16 bytes' first hex digit in "{00000000-0000-0000-0000-000000000000}".
    static const int BytePositions[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < ClsidTextUnits - 1; ++i) {
        if (!text[i]) return E_INVALIDARG;
    }
    if (text[ClsidTextUnits - 1] != 0 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return E_INVALIDARG;
    }
    BYTE bytes[16];
    for (int i = 0; i < 16; ++i) {
        int high = HexValue(text[BytePositions[i]]), low = HexValue(text[BytePositions[i] + 1]);
        if (high < 0 || low < 0) return E_INVALIDARG;
        bytes[i] = static_cast<BYTE>(high << 4 | low);
    }
    clsid->Data1 = DWORD{bytes[0]} << 24 | DWORD{bytes[1]} << 16 | DWORD{bytes[2]} << 8 | bytes[3];
    clsid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    clsid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) clsid->Data4[i] = bytes[8 + i];
    return S_OK;
}

void CoTaskMemFree(void* memory) { std::free(memory); }
