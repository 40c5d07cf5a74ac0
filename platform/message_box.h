// Message boxes. The process that shows windows installs a presenter; without
// one a box is written to standard error and takes its default answer.
#pragma once
#include "platform/win_types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_SETFOREGROUND = 0x00010000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer of a box dismissed with nobody there to choose: IDOK for an
// OK-only box, IDNO for Yes/No, IDCANCEL for boxes that have Cancel.
int DefaultMessageBoxAnswer(UINT type);

using MessageBoxPresenter = int (*)(void* owner, const WCHAR* text, const WCHAR* caption, UINT type);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

int MessageBoxW(void* owner, const WCHAR* text, const WCHAR* caption, UINT type);
