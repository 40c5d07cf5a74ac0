/* A plain C program that loads libTaporaInput.so with dlopen and uses its COM
 * face without a window, as any process may. Prints what failed and exits 1;
 * exits 0 when every answer is the expected one. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef struct { uint32_t Data1; uint16_t Data2, Data3; uint8_t Data4[8]; } GUID;

/* The interfaces as tables of functions in their slot order. */
typedef struct Unknown { const struct UnknownTable* table; } Unknown;
struct UnknownTable {
    HRESULT (*QueryInterface)(Unknown*, const GUID*, void**);
    ULONG (*AddRef)(Unknown*);
    ULONG (*Release)(Unknown*);
};
typedef struct ClassFactory { const struct ClassFactoryTable* table; } ClassFactory;
struct ClassFactoryTable {
    struct UnknownTable unknown;
    HRESULT (*CreateInstance)(ClassFactory*, Unknown*, const GUID*, void**);
    HRESULT (*LockServer)(ClassFactory*, int32_t);
};
typedef struct InputMethod { const struct InputMethodTable* table; } InputMethod;
struct InputMethodTable {
    struct UnknownTable unknown;
    void* Select;
    void* Deselect;
    void* Showing;
    void* Hiding;
    void* GetInfo;
    void* ReceiveSipInfo;
    void* RegisterCallback;
    HRESULT (*GetImData)(InputMethod*, uint32_t, void*);
    HRESULT (*SetImData)(InputMethod*, uint32_t, void*);
    void* UserOptionsDlg;
};

static const GUID TaporaKeyboard = {0x7C4E2A91, 0x3B6D, 0x4E58, {0xA1, 0xF2, 0x9D, 0x0B, 0x46, 0xC3, 0xE7, 0x18}};
static const GUID StandardKeyboard = {0x42429667, 0xAE04, 0x11D0, {0xA4, 0xF8, 0x00, 0xAA, 0x00, 0xA7, 0x49, 0xB9}};
static const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_IInputMethod = {0x42429666, 0xAE04, 0x11D0, {0xA4, 0xF8, 0x00, 0xAA, 0x00, 0xA7, 0x49, 0xB9}};

#define S_OK 0
#define S_FALSE 1
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)

static int failures = 0;
static void Expect(const char* what, long got, long wanted) {
    if (got == wanted) return;
    fprintf(stderr, "%s: got 0x%lx, wanted 0x%lx\n", what, (unsigned long)got, (unsigned long)wanted);
    ++failures;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: plain_c_host LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    HRESULT (*getClassObject)(const GUID*, const GUID*, void**) =
        (HRESULT(*)(const GUID*, const GUID*, void**))dlsym(library, "DllGetClassObject");
    HRESULT (*canUnloadNow)(void) = (HRESULT(*)(void))dlsym(library, "DllCanUnloadNow");
    if (getClassObject == NULL || canUnloadNow == NULL) {
        fprintf(stderr, "the library lacks its exports\n");
        return 1;
    }

    void* other = (void*)1;
    Expect("another class", getClassObject(&StandardKeyboard, &IID_IClassFactory, &other), CLASS_E_CLASSNOTAVAILABLE);
    Expect("can unload with nothing alive", canUnloadNow(), S_OK);

    ClassFactory* factory = NULL;
    Expect("the keyboard's class object", getClassObject(&TaporaKeyboard, &IID_IClassFactory, (void**)&factory), S_OK);
    if (factory == NULL) return 1;
    Expect("can unload with a factory alive", canUnloadNow(), S_FALSE);

    Unknown* unknown = NULL;
    Expect("factory's IUnknown", factory->table->unknown.QueryInterface((Unknown*)factory, &IID_IUnknown, (void**)&unknown), S_OK);
    Expect("AddRef counts", factory->table->unknown.AddRef((Unknown*)factory), 3);
    Expect("Release counts", unknown->table->Release(unknown), 2);
    Expect("Release counts", unknown->table->Release(unknown), 1);

    InputMethod* method = NULL;
    Expect("CreateInstance", factory->table->CreateInstance(factory, NULL, &IID_IInputMethod, (void**)&method), S_OK);
    if (method == NULL) return 1;
    char data[16];
    Expect("GetImData", method->table->GetImData(method, sizeof data, data), E_NOTIMPL);
    Expect("SetImData", method->table->SetImData(method, sizeof data, data), E_NOTIMPL);

    Expect("LockServer on", factory->table->LockServer(factory, 1), S_OK);
    Expect("last factory release", factory->table->unknown.Release((Unknown*)factory), 0);
    Expect("last method release", method->table->unknown.Release((Unknown*)method), 0);
    Expect("can unload while locked", canUnloadNow(), S_FALSE);

    Expect("the class object again", getClassObject(&TaporaKeyboard, &IID_IClassFactory, (void**)&factory), S_OK);
    Expect("LockServer off", factory->table->LockServer(factory, 0), S_OK);
    Expect("factory release", factory->table->unknown.Release((Unknown*)factory), 0);
    Expect("can unload when all is gone", canUnloadNow(), S_OK);

    dlclose(library);
    if (failures == 0) printf("the keyboard library answered as a COM server\n");
    return failures == 0 ? 0 : 1;
}
