// The class factory and the input-method object through the library's exports:
// identifiers, aggregation, reference, object and lock counts.
#include "tests/input_method/input_method_fixture.h"
#include "platform/input_methods.h"

namespace {

// An outer object that aggregates the input method and counts its references.
struct OuterObject : IUnknown {
    // The first reference stands for the test itself, which holds the object on its stack.
    ULONG references = 1;
    // The aggregated object's own unknown, filled by CreateInstance. Nothing here releases it, so
    // the test has to.
    IUnknown* inner = nullptr;
    // Answers for IUnknown alone and passes nothing on to the inner object.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = IsEqualGUID(iid, IID_IUnknown) ? this : nullptr;
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // Never deletes, so the count can still be read after any release.
    ULONG Release() override { return --references; }
};

class ComObjectsTest : public InputMethodTest {
protected:
    // The caller owns one reference and must release it, or the library stays in use for later
    // checks. EXPECT is used because ASSERT cannot return from a function with a result; callers
    // check for null.
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(TaporaInput().getClassObject(KeyboardClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        return factory;
    }
    // S_OK once neither objects nor locks are left, S_FALSE until then.
    HRESULT CanUnloadNow() { return TaporaInput().canUnloadNow(); }
};

}  // namespace

TEST_F(ComObjectsTest, TheClassObjectIsOnlyOfferedForTheKeyboardsClass) {
    ASSERT_NE(TaporaInput().getClassObject, nullptr);
    // Any address that is not null will do: it shows whether the call wrote to the pointer. An
    // unknown class leaves it alone, a missing interface sets it to null.
    void* untouched = &callback_;
    EXPECT_EQ(TaporaInput().getClassObject(CLSID_StandardKeyboard, IID_IClassFactory, &untouched),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(untouched, &callback_);

    // The right class but an interface the factory lacks: nothing stays alive.
    void* object = &callback_;
    EXPECT_EQ(TaporaInput().getClassObject(KeyboardClassId, IID_IInputMethod, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CanUnloadNow(), S_OK);

    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // QueryInterface added a second reference to the same factory, so one is left.
    EXPECT_EQ(unknown->Release(), 1u);
    // A lock keeps the library loaded after the last object is gone.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // The lock is no reference to the factory, which goes away here while the library stays.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // A new factory can undo the lock because locks are counted for the library, not for the
    // factory that took them.
    factory = Factory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ComObjectsTest, TheInputMethodObjectAnswersOnlyItsOwnInterfaces) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    void* object = &callback_;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    IInputMethod* method = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&method)), S_OK);
    // The input method does not depend on the factory that made it.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);  // the object still lives

    object = &callback_;
    EXPECT_EQ(method->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(method->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_NE(static_cast<void*>(unknown), static_cast<void*>(method));  // the controlling unknown
    IInputMethod* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IInputMethod, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, method);
    // Three pointers share one count: method, unknown and again. Each release shows what is left,
    // down to 0 at the last one.
    EXPECT_EQ(again->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);

    BYTE data[4] = {};
    EXPECT_EQ(method->GetImData(sizeof data, data), E_NOTIMPL);
    EXPECT_EQ(method->SetImData(sizeof data, data), E_NOTIMPL);
    EXPECT_EQ(method->Showing(), S_OK);
    EXPECT_EQ(method->Hiding(), S_OK);
    EXPECT_EQ(method->ReceiveSipInfo(nullptr), S_OK);
    EXPECT_EQ(method->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ComObjectsTest, AnOuterObjectMayAggregateOnlyThroughTheInnerUnknown) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    OuterObject outer;
    void* object = &callback_;
    // Under COM's rules an outer object must ask for IUnknown, the one interface that does not
    // hand its calls back to the outer object.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IInputMethod, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(outer.references, 1u);  // the inner unknown counts for itself

    // The interface part's IUnknown methods are the outer object's.
    IInputMethod* method = nullptr;
    // Asked of the inner unknown, but the reference is counted on the outer object, from 1 to 2.
    ASSERT_EQ(outer.inner->QueryInterface(IID_IInputMethod, reinterpret_cast<void**>(&method)), S_OK);
    EXPECT_EQ(outer.references, 2u);
    IUnknown* viaPart = nullptr;
    ASSERT_EQ(method->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaPart)), S_OK);
    // The part leads back to the outer object, so the aggregate shows a single identity to its
    // callers.
    EXPECT_EQ(viaPart, &outer);
    EXPECT_EQ(outer.references, 3u);
    viaPart->Release();
    method->Release();
    EXPECT_EQ(outer.references, 1u);

    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // Last, after the part's references are given back: the inner unknown has its own count of 1,
    // and dropping it destroys the input method.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}
